// The gzip decoder of response bodies, fed in pieces of every size: whole and
// multi-member streams decode, cut-off and corrupt ones fail.
#include "gzip.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include "http_server.h"

namespace {

// Decodes input fed in pieces of size step; gives the output and the error.
std::pair<std::string, std::string> decode(std::string_view input, size_t step) {
  GzipDecoder d;
  std::string out;
  auto sink = [&out](std::string_view piece) -> Status {
    out += piece;
    return std::nullopt;
  };
  for (size_t at = 0; at < input.size(); at += step) {
    if (Status err = d.feed(input.substr(at, step), sink)) return {out, err->message};
  }
  Status err = d.finish();
  return {out, err ? err->message : ""};
}

}  // namespace

TEST(GzipDecoder, DecodesInPiecesOfAnySize) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + (i * 7919L) % 26);
  std::string zipped = gzipBytes(big);
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string error;
  } cases[] = {
      {"empty input", "", "", ""},
      {"one member", gzipBytes("solid cube"), "solid cube", ""},
      {"empty member", gzipBytes(""), "", ""},
      {"large member", zipped, big, ""},
      {"three members", gzipBytes("a") + gzipBytes("") + gzipBytes("bc"), "abc", ""},
      {"cut inside a member", zipped.substr(0, zipped.size() - 4), "", "unexpected EOF"},
      {"cut inside the header", zipped.substr(0, 5), "", "unexpected EOF"},
      {"not gzip", "plain text, not gzip", "", "gzip: invalid header"},
      {"junk after a member", gzipBytes("a") + "zz", "a", "gzip: invalid header"},
  };
  std::string badCrc = gzipBytes("checked");
  badCrc[badCrc.size() - 6] ^= 1;
  for (const auto& c : cases) {
    for (size_t step : {size_t{1}, size_t{7}, size_t{4096}, size_t{1} << 20}) {
      auto [out, err] = decode(c.input, step);
      EXPECT_EQ(err, c.error) << c.name << " step " << step;
      if (c.error.empty() || std::string(c.name) == "junk after a member") {
        EXPECT_TRUE(out == c.output) << c.name << " step " << step;
      } else {
        EXPECT_TRUE(c.output.empty() || big.rfind(out, 0) == 0) << c.name;
      }
    }
  }
  EXPECT_EQ(decode(badCrc, 3).second, "gzip: invalid checksum");
}

TEST(GzipDecoder, SinkErrorStopsDecoding) {
  GzipDecoder d;
  int calls = 0;
  Status err = d.feed(gzipBytes(std::string(1 << 20, 'x')), [&calls](std::string_view) -> Status {
    ++calls;
    return makeError("write /x: No space left on device");
  });
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "write /x: No space left on device");
  EXPECT_EQ(calls, 1);
}

// The optional header fields are skipped wherever the pieces cut them, and the
// header is checked as zlib checks it, whichever library inflates.
TEST(GzipDecoder, ReadsEveryHeaderField) {
  std::string body = gzipBytes("vertex 1 2 3").substr(10);
  auto member = [&body](unsigned char flags, std::string fields, bool goodCrc) {
    std::string header = std::string("\x1f\x8b\x08", 3) + static_cast<char>(flags) +
                         std::string("\0\0\0\0\0\xff", 6) + fields;
    if (flags & 0x02) {
      uLong crc =
          crc32(0, reinterpret_cast<const Bytef*>(header.data()), static_cast<uInt>(header.size()));
      if (!goodCrc) crc ^= 1;
      header += static_cast<char>(crc & 0xff);
      header += static_cast<char>((crc >> 8) & 0xff);
    }
    return header + body;
  };
  std::string extra = std::string("\x05\0", 2) + std::string("AB\x01\0z", 5);
  std::string all = extra + std::string("cube.stl\0", 9) + std::string("a comment\0", 10);
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string error;
  } cases[] = {
      {"every field", member(0x1e, all, true), "vertex 1 2 3", ""},
      {"empty extra field", member(0x04, std::string("\0\0", 2), false), "vertex 1 2 3", ""},
      {"name only", member(0x08, std::string("a\0", 2), false), "vertex 1 2 3", ""},
      {"wrong header crc", member(0x1e, all, false), "", "gzip: header crc mismatch"},
      {"reserved flag", member(0x20, "", false), "", "gzip: unknown header flags set"},
      {"not deflate", std::string("\x1f\x8b\x07\0", 4) + body, "", "gzip: invalid header"},
      {"cut inside the name", member(0x08, "cube", false).substr(0, 13), "", "unexpected EOF"},
      {"method not yet known", std::string("\x1f\x8b\x07", 3), "", "unexpected EOF"},
      {"second member's magic cut", gzipBytes("a") + "\x1f", "a", "unexpected EOF"},
  };
  for (const auto& c : cases) {
    for (size_t step : {size_t{1}, size_t{2}, size_t{5}, size_t{4096}}) {
      auto [out, err] = decode(c.input, step);
      EXPECT_EQ(err, c.error) << c.name << " step " << step;
      EXPECT_EQ(out, c.output) << c.name << " step " << step;
    }
  }
}
