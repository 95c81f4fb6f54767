#include "request.h"

#include <string>
#include <string_view>
#include <vector>

#include "download.h"
#include "file_paths.h"
#include "launcher.h"
#include "log.h"
#include "naming.h"
#include "redact.h"
#include "settings.h"
#include "slicers.h"
#include "text.h"
#include "url.h"

namespace {

// The action sits in the host, or in the path when the host is empty; a link
// with neither (an opaque one too) asks for "open".
std::string actionOf(const URL& link) {
  auto trimSlashes = [](std::string_view s) {
    size_t b = s.find_first_not_of('/');
    if (b == std::string_view::npos) return std::string();
    size_t e = s.find_last_not_of('/');
    return std::string(s.substr(b, e - b + 1));
  };
  std::string action = trimSlashes(link.Host);
  if (action.empty()) action = trimSlashes(link.Path);
  if (action.empty()) action = "open";
  return action;
}

std::string firstTrimmed(const Query& q, const std::string& key) {
  const std::string* v = firstValue(q, key);
  return v ? trimSpace(*v) : std::string();
}

// The last element of the download URL's decoded path: "." for an empty path,
// "/" for a path of slashes only, "" when the URL does not parse.
std::string nameFromURL(const Result<URL>& downloadURL) {
  if (!downloadURL.ok()) return "";
  return std::string(baseName(downloadURL.value.Path));
}

// The formats a slicer or a print host reads. The default application is the
// desktop's choice for a type, and for a .jar, .desktop, .command or .exe it
// may run the file: a link can name any URL and any file name, so nothing else
// reaches it.
constexpr std::string_view kModelExtensions[] = {"stl",  "3mf", "obj",   "amf",    "ply",
                                                 "step", "stp", "gcode", "bgcode", "zip"};

// Whether the file's name ends in "." and a model extension or one of the
// user's (written with or without its "."), in any letter case.
bool isModelFile(std::string_view path, const std::vector<std::string>& more) {
  const std::string name = toLower(baseName(path));
  auto endsIn = [&](std::string_view ext) {
    if (hasPrefix(ext, ".")) ext.remove_prefix(1);
    // "" or "." alone would let every name that ends in a dot through.
    return !ext.empty() && hasSuffix(name, "." + toLower(ext));
  };
  for (std::string_view ext : kModelExtensions) {
    if (endsIn(ext)) return true;
  }
  for (const std::string& ext : more) {
    if (endsIn(ext)) return true;
  }
  return false;
}

// The slicer for the link's id, else for the default_slicer setting; an empty
// Command when neither names one that is found. "other" asks for the default
// application whatever the settings say.
SlicerConfig chooseSlicer(const std::string& slicerID, const Config& cfg) {
  if (slicerID == "other") return {};
  SlicerConfig slicer;
  if (!slicerID.empty()) slicer = resolveSlicerCommand(slicerID, cfg);
  if (slicer.Command.empty() && !cfg.DefaultSlicer.empty()) {
    slicer = resolveSlicerCommand(cfg.DefaultSlicer, cfg);
  }
  return slicer;
}

}  // namespace

Status handleProtocol(std::string_view raw, const Config& cfg, const DownloadOptions& download,
                      RequestTrace* trace) {
  RequestTrace unused;
  if (!trace) trace = &unused;
  Result<URL> parsed = parseURL(raw);
  if (!parsed.ok()) return wrapError("parse url", *parsed.error);
  const URL& link = parsed.value;

  if (link.Scheme != "corvalith") return makeError("unexpected scheme: " + link.Scheme);
  std::string action = actionOf(link);
  if (action != "open") return makeError("unsupported action: " + action);

  Query q = parseQuery(link.RawQuery);
  std::string downloadText = firstTrimmed(q, "url");
  if (downloadText.empty()) return makeError("missing url parameter");
  // Parsed once, here; a text that does not parse still names the file and
  // reaches the log, and fails only where the download would start.
  const Result<URL> downloadURL = parseURL(downloadText);
  const std::string shownURL = redactURL(downloadURL);
  if (downloadURL.ok() && !downloadURL.value.Host.empty()) {
    trace->Subject =
        std::string(splitHostPort(downloadURL.value.Host, HostPortForm::Authority).Host);
  }
  if (!hasPrefix(downloadText, "http://") && !hasPrefix(downloadText, "https://")) {
    return makeError("unsupported url: " + shownURL);
  }

  std::string requested = firstTrimmed(q, "filename");
  if (requested.empty()) requested = nameFromURL(downloadURL);
  std::string filename = sanitizeFilename(requested);
  std::string slicerID = toLower(firstTrimmed(q, "slicer"));
  trace->Subject = filename;

  logLine("open request slicer=%s url=%s filename=%s", {slicerID, shownURL, filename});

  std::string downloadDir = resolveDownloadDir(cfg);
  if (Status err = mkdirAll(downloadDir, 0755)) return wrapError("create download dir", *err);

  if (!downloadURL.ok()) return wrapError("request", *downloadURL.error);
  // The name is chosen once the server has answered, the next free one for
  // filename; the file made is the one opened below.
  Result<std::string> stored =
      downloadFile(downloadURL.value, {downloadDir, filename}, download, &trace->KeptFile);
  if (const Feedback* shown = download.Shown) {
    // Asked before the progress goes away, which also ends the question.
    trace->Cancelled = !stored.ok() && shown->Cancelled && shown->Cancelled();
    if (shown->ProgressDone) shown->ProgressDone();
  }
  if (!stored.ok()) return stored.error;
  const std::string targetPath = stored.value;
  logLine("saved %s", {targetPath});
  // Stored, whatever the hand-off makes of it.
  trace->KeptFile = targetPath;

  SlicerConfig slicer = chooseSlicer(slicerID, cfg);
  const bool modelFile = isModelFile(targetPath, cfg.OpenExtensions);
  if (slicer.Command.empty()) {
    if (!modelFile) return makeError("open: not a model file: " + targetPath);
    return openWithDefault(targetPath);
  }
  logLine("launch slicer command=%s args=%v", {slicer.Command, formatList(slicer.Args)});
  return launchCommand(slicer.Command, slicer.Args, targetPath, modelFile);
}
