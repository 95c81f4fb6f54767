// zlib's deflate for the compressed bodies that the tests, the benchmarks and
// the fuzz targets make: one member of gzip at once, or a raw deflate stream
// made piece by piece. Needs zlib alone, neither a test framework nor a TLS
// library, so that a benchmark or a fuzz target can link it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// The gzip form of data, one member.
std::string gzipBytes(std::string_view data);

// One deflate stream, written in pieces; each call gives all the bytes of its
// piece, flushed. zlib fails here only for want of memory, and the bytes then
// stop short, which whatever decodes them tells.
class Deflater {
 public:
  enum class Wrapper { None, Gzip };
  explicit Deflater(Wrapper wrapper);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // data compressed and ended with a full flush: bytes that refer to nothing
  // sent before them, so that a server may send them again and again.
  std::string fullFlush(std::string_view data);
  // data compressed, and the end of the stream (with the gzip trailer, if any).
  std::string finish(std::string_view data);

 private:
  struct Stream;
  std::string write(std::string_view data, int flush);
  std::unique_ptr<Stream> stream_;
};
