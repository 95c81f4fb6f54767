// Streaming gzip decoding of response bodies: a multi-member stream decodes
// whole, corrupt data or a stream cut off inside a member is an error, and an
// empty input is an empty output. Works through one fixed output buffer. The
// inflating library is the build's choice (gzip_zlib.cc or gzip_isal.cc); this
// header never names it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>

#include "errors.h"

// Receives each decoded piece; an error stops the decoding and is returned as is.
using GzipSink = std::function<Status(std::string_view)>;

// The inflating library's state, defined by the implementation that is built.
struct GzipState;

struct GzipDecoder {
  GzipDecoder();
  ~GzipDecoder();
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

  // Decodes the next input bytes into sink. Corrupt data gives "gzip: ...".
  Status feed(std::string_view input, const GzipSink& sink);
  // The input has ended: "unexpected EOF" when it ended inside a member.
  Status finish() const;

  std::unique_ptr<GzipState> state;  // none when the library could not be set up
  bool inMember = false;             // bytes of a member have been seen and it has not ended
  bool failed = false;               // an error was returned; further input is refused
};
