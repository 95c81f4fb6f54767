// The gzip decoder gives the same bytes and the same verdict however the body
// is cut into pieces, the same as zlib's inflate over the whole body (whichever
// library the build decodes with), and decodes what zlib encodes back to the
// original.
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "deflate.h"
#include "gzip.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Outcome {
  std::string out;
  bool ok = true;
};

Outcome decode(std::string_view in, size_t piece) {
  Outcome o;
  GzipDecoder d;
  GzipSink sink = [&](std::string_view s) -> Status {
    o.out.append(s);
    return std::nullopt;
  };
  for (size_t i = 0; i < in.size() && o.ok; i += piece) {
    if (d.feed(in.substr(i, piece), sink)) o.ok = false;
  }
  if (o.ok && d.finish()) o.ok = false;
  return o;
}

// zlib's inflate over the whole body at once, member after member: the
// reference the decoder must agree with on the verdict and, when it succeeds,
// on the bytes.
Outcome zlibDecode(std::string_view in) {
  Outcome o;
  z_stream zs{};
  check(inflateInit2(&zs, 16 + MAX_WBITS) == Z_OK);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  unsigned char buf[16384];
  for (;;) {
    zs.next_out = buf;
    zs.avail_out = sizeof buf;
    int rc = inflate(&zs, Z_NO_FLUSH);
    o.out.append(reinterpret_cast<char*>(buf), sizeof buf - zs.avail_out);
    if (rc == Z_STREAM_END) {
      inflateReset(&zs);
      if (zs.avail_in == 0) break;
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
      o.ok = false;
      break;
    } else if (zs.avail_out != 0) {
      // More input is needed and there is none: cut inside a member, unless
      // there was no input at all.
      o.ok = in.empty();
      break;
    }
  }
  inflateEnd(&zs);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Outcome whole = decode(in, in.size() + 1);
  Outcome split = decode(in, 1 + size % 7);
  check(whole.ok == split.ok);
  if (whole.ok) check(whole.out == split.out);
  Outcome reference = zlibDecode(in);
  check(whole.ok == reference.ok);
  if (whole.ok) check(whole.out == reference.out);

  Outcome back = decode(gzipBytes(in), 1 + size % 13);
  check(back.ok && back.out == in);
  return 0;
}
