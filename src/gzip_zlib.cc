// GzipDecoder with zlib's inflate: the decoder on macOS, whose system zlib it
// uses, and wherever ISA-L is not built in.
#include <zlib.h>

#include <memory>
#include <new>
#include <string>
#include <utility>

#include "gzip.h"

struct GzipState {
  z_stream zs{};
  ~GzipState() { inflateEnd(&zs); }
};

namespace {

// Large enough that one inflate call turns a whole network read into a few
// writes; small enough to stay in the cache.
constexpr size_t kOutSize = 128 * 1024;

Error gzipError(const z_stream& zs, int rc) {
  std::string reason = zs.msg ? zs.msg : "";
  if (reason == "incorrect header check" || reason == "unknown compression method") {
    return makeError("gzip: invalid header");
  }
  if (reason == "incorrect data check" || reason == "incorrect length check") {
    return makeError("gzip: invalid checksum");
  }
  if (reason.empty()) reason = rc == Z_MEM_ERROR ? "out of memory" : "corrupt input";
  return makeError("gzip: " + reason);
}

}  // namespace

GzipDecoder::GzipDecoder() {
  std::unique_ptr<GzipState> s(new (std::nothrow) GzipState);
  // 16 + MAX_WBITS: the gzip wrapper only, no zlib or raw deflate streams.
  if (s && inflateInit2(&s->zs, 16 + MAX_WBITS) == Z_OK) state = std::move(s);
}

GzipDecoder::~GzipDecoder() = default;

Status GzipDecoder::feed(std::string_view input, const GzipSink& sink) {
  if (!state) return makeError("gzip: out of memory");
  if (failed) return makeError("gzip: invalid state");
  if (input.empty()) return std::nullopt;
  z_stream& zs = state->zs;
  static thread_local unsigned char out[kOutSize];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  zs.avail_in = static_cast<uInt>(input.size());
  inMember = true;
  for (;;) {
    zs.next_out = out;
    zs.avail_out = kOutSize;
    int rc = inflate(&zs, Z_NO_FLUSH);
    size_t produced = kOutSize - zs.avail_out;
    if (produced > 0) {
      if (Status err = sink(std::string_view(reinterpret_cast<char*>(out), produced))) {
        failed = true;
        return err;
      }
    }
    if (rc == Z_STREAM_END) {
      // Another member may follow; its header is checked as its bytes come.
      inflateReset(&zs);
      inMember = zs.avail_in > 0;
      if (!inMember) return std::nullopt;
      continue;
    }
    // No progress is possible without more input.
    if (rc == Z_BUF_ERROR) return std::nullopt;
    if (rc != Z_OK) {
      failed = true;
      return gzipError(zs, rc);
    }
    // zlib stops short of a full output buffer only when the input is used up.
    if (zs.avail_out != 0) return std::nullopt;
  }
}

Status GzipDecoder::finish() const {
  if (failed) return makeError("gzip: invalid state");
  if (inMember) return makeError("unexpected EOF");
  return std::nullopt;
}
