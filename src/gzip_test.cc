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
