#include "deflate.h"

#include <zlib.h>

struct Deflater::Stream {
  z_stream zs{};
  bool started = false;
};

Deflater::Deflater(Wrapper wrapper) : stream_(std::make_unique<Stream>()) {
  // 16 + MAX_WBITS asks zlib for the gzip header and trailer, -MAX_WBITS for
  // no wrapper at all.
  const int windowBits = wrapper == Wrapper::Gzip ? 16 + MAX_WBITS : -MAX_WBITS;
  stream_->started = deflateInit2(&stream_->zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8,
                                  Z_DEFAULT_STRATEGY) == Z_OK;
}

Deflater::~Deflater() {
  if (stream_->started) deflateEnd(&stream_->zs);
}

std::string Deflater::fullFlush(std::string_view data) {
  return write(data, Z_FULL_FLUSH);
}

std::string Deflater::finish(std::string_view data) {
  return write(data, Z_FINISH);
}

std::string Deflater::write(std::string_view data, int flush) {
  std::string out;
  if (!stream_->started) return out;
  z_stream& zs = stream_->zs;
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  unsigned char buf[16384];
  for (;;) {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    const int rc = deflate(&zs, flush);
    out.append(reinterpret_cast<const char*>(buf), sizeof buf - zs.avail_out);
    if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR)) break;
    // A flush is complete once zlib leaves room unused; the end of the stream
    // only once zlib says so, or when it can make no progress with room left.
    if (zs.avail_out != 0 && (flush != Z_FINISH || rc == Z_BUF_ERROR)) break;
  }
  return out;
}

std::string gzipBytes(std::string_view data) {
  return Deflater(Deflater::Wrapper::Gzip).finish(data);
}
