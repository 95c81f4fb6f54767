// Helpers of the download tests: a download into a fresh folder, an error's
// text, and the plain answers the cases build on.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "download.h"
#include "errors.h"
#include "http_server.h"
#include "support.h"
#include "url.h"

// A download of a URL given as text, parsed first as a request parses its
// link's; a text that does not parse gives "request: <cause>".
inline Result<std::string> downloadText(std::string_view url, const DownloadTarget& target,
                                        const DownloadOptions& options = {}) {
  Result<URL> parsed = parseURL(url);
  if (!parsed.ok()) return wrapError("request", *parsed.error);
  return downloadFile(parsed.value, target, options);
}

inline std::string errorText(const Status& s) {
  return s ? s->message : "ok";
}

// A download into a fresh folder; the target is dir/model.stl.
struct Fetch {
  TempDir dir;
  std::string target = dir / "model.stl";
  Status run(const std::string& url, const DownloadOptions& options = {}) const {
    return downloadText(url, {dir.path, "model.stl"}, options).error;
  }
};

// A 200 answer with body and, where given, header lines of its own.
inline ScriptedResponse ok(std::string body, std::vector<std::string> headers = {}) {
  ScriptedResponse r;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}
