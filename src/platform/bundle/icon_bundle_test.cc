// The bundle's embedded icon parsed as an ICNS file: its elements in order,
// each PNG's size and pixels, the run-length planes of the small ones, and the
// run-length form itself, decoded independently of the encoder.
#include "platform/bundle/icon_bundle.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "icon/icns.h"

namespace {

uint32_t be32(std::string_view s, size_t at) {
  return (uint32_t(uint8_t(s[at])) << 24) | (uint32_t(uint8_t(s[at + 1])) << 16) |
         (uint32_t(uint8_t(s[at + 2])) << 8) | uint32_t(uint8_t(s[at + 3]));
}

// The icns run-length form, decoded independently of the encoder. Gives false on
// a code that runs past the end of the data.
bool decodeIcnsRun(std::string_view in, std::string* out) {
  size_t i = 0;
  while (i < in.size()) {
    uint8_t code = uint8_t(in[i++]);
    if (code < 0x80) {
      if (i + code + 1 > in.size()) return false;
      out->append(in.substr(i, code + 1));
      i += code + 1;
    } else {
      if (i >= in.size()) return false;
      out->append(code - 0x80 + 3, in[i++]);
    }
  }
  return true;
}

}  // namespace

TEST(BundleIcon, EmbeddedFileIsAnIcnsWithTheElementsInOrder) {
  const std::string_view icns = bundleIcon();
  ASSERT_GE(icns.size(), 8u);
  EXPECT_EQ(icns.substr(0, 4), "icns");
  EXPECT_EQ(be32(icns, 4), icns.size());

  struct Want {
    const char* type;
    int size;  // pixels per side; 0 for the property list
    bool png;
  } want[] = {
      {"ic12", 64, true},   {"ic07", 128, true}, {"ic13", 256, true}, {"ic08", 256, true},
      {"ic04", 16, false},  {"ic14", 512, true}, {"ic09", 512, true}, {"ic05", 32, false},
      {"ic10", 1024, true}, {"ic11", 32, true},  {"info", 0, false},
  };
  size_t at = 8;
  for (const Want& w : want) {
    SCOPED_TRACE(w.type);
    ASSERT_LE(at + 8, icns.size());
    EXPECT_EQ(icns.substr(at, 4), w.type);
    const uint32_t length = be32(icns, at + 4);
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    const std::string_view data = icns.substr(at + 8, length - 8);
    at += length;

    if (w.size == 0) {
      EXPECT_EQ(data.substr(0, 8), "bplist00");
    } else if (w.png) {
      ASSERT_GT(data.size(), 33u);
      EXPECT_EQ(data.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
      EXPECT_EQ(data.substr(12, 4), "IHDR");
      EXPECT_EQ(be32(data, 16), uint32_t(w.size));
      EXPECT_EQ(be32(data, 20), uint32_t(w.size));
      EXPECT_EQ(data.substr(24, 2), std::string_view("\x08\x06", 2));  // 8-bit RGBA
      // The image data inflates to one filter byte and w.size RGBA pixels per row.
      const size_t idat = 33;
      ASSERT_EQ(data.substr(idat + 4, 4), "IDAT");
      const uint32_t packed = be32(data, idat);
      std::string raw(size_t(w.size) * (1 + 4 * w.size) + 1, '\0');
      uLongf rawSize = raw.size();
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                           reinterpret_cast<const Bytef*>(data.data() + idat + 8), packed),
                Z_OK);
      EXPECT_EQ(rawSize, raw.size() - 1);
      EXPECT_EQ(data.substr(data.size() - 8, 4), "IEND");
    } else {
      EXPECT_EQ(data.substr(0, 4), "ARGB");
      std::string planes;
      ASSERT_TRUE(decodeIcnsRun(data.substr(4), &planes));
      ASSERT_EQ(planes.size(), size_t(w.size) * w.size * 4);
      // The corner is transparent; the middle of the plate is opaque.
      const size_t pixels = size_t(w.size) * w.size;
      EXPECT_EQ(uint8_t(planes[0]), 0);
      EXPECT_EQ(uint8_t(planes[pixels / 2 + w.size / 2]), 255);
    }
  }
  EXPECT_EQ(at, icns.size());
}

TEST(BundleIcon, RunLengthForm) {
  std::string mixed;  // no two neighbours alike: literals only
  for (int i = 0; i < 129; ++i) mixed += char(i % 2 ? 'x' : 'y');
  struct Case {
    const char* name;
    std::string input, encoded;
  } cases[] = {
      {"empty", "", ""},
      {"pairs stay literal, runs of three and more are codes",
       std::string("\x01\x02\x02\x03\x03\x03\x04\x04\x04\x04\x05\x05\x05\x05\x05", 15),
       std::string("\x02\x01\x02\x02\x80\x03\x81\x04\x82\x05", 10)},
      {"the longest run", std::string(130, 'a'),
       "\xff"
       "a"},
      {"a run one past the longest", std::string(131, 'a'),
       std::string("\xff"
                   "a\x00"
                   "a",
                   4)},
      {"literals split at 128", mixed,
       "\x7f" + mixed.substr(0, 128) + std::string(1, '\0') + mixed.substr(128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string got =
        encodeIcnsRun(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size());
    EXPECT_EQ(got, c.encoded);
    std::string back;
    ASSERT_TRUE(decodeIcnsRun(got, &back));
    EXPECT_EQ(back, c.input);
  }
}
