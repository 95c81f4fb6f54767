// Encoders for the parts of an ICNS file; see icns.h.
#include "icns.h"

#include <zlib.h>

#include <stdexcept>

namespace {

void putBE32(std::string& out, uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
  putBE32(out, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  putBE32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

}  // namespace

std::string encodeIcnsRun(const uint8_t* data, size_t size) {
  std::string out;
  size_t i = 0;
  while (i < size) {
    size_t run = 1;
    while (i + run < size && run < 130 && data[i + run] == data[i]) ++run;
    if (run >= 3) {
      out += static_cast<char>(0x80 + run - 3);
      out += static_cast<char>(data[i]);
      i += run;
      continue;
    }
    // Literal bytes up to the next run of three or the limit of 128.
    size_t start = i, count = 0;
    while (i < size && count < 128) {
      if (i + 2 < size && data[i] == data[i + 1] && data[i] == data[i + 2]) break;
      ++i;
      ++count;
    }
    out += static_cast<char>(count - 1);
    out.append(reinterpret_cast<const char*>(data + start), count);
  }
  return out;
}

std::string encodeArgb(const Image& image) {
  const size_t pixels = static_cast<size_t>(image.Size) * image.Size;
  std::string out = "ARGB";
  // Planes in the order A, R, G, B; RGBA puts alpha last.
  for (int channel : {3, 0, 1, 2}) {
    std::vector<uint8_t> plane(pixels);
    for (size_t p = 0; p < pixels; ++p) plane[p] = image.RGBA[p * 4 + channel];
    out += encodeIcnsRun(plane.data(), plane.size());
  }
  return out;
}

std::string encodePng(const Image& image) {
  const size_t stride = static_cast<size_t>(image.Size) * 4;
  std::string raw;
  raw.reserve((stride + 1) * image.Size);
  for (int y = 0; y < image.Size; ++y) {
    raw += '\0';  // filter type None: flat colours deflate well without one
    raw.append(reinterpret_cast<const char*>(image.RGBA.data() + y * stride), stride);
  }
  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9) != Z_OK) {
    throw std::runtime_error("zlib compress failed");
  }
  packed.resize(packedSize);

  std::string ihdr;
  putBE32(ihdr, static_cast<uint32_t>(image.Size));
  putBE32(ihdr, static_cast<uint32_t>(image.Size));
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  putChunk(out, "IHDR", ihdr);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", "");
  return out;
}

std::string encodeInfoPlist(const std::string& name) {
  // Objects: 0 the dictionary, 1 the key "name", 2 the value, as ASCII strings
  // whose length fits in their marker byte; offsets and references take one byte.
  if (name.size() >= 15 || name.empty()) throw std::runtime_error("icon name too long");
  std::string out = "bplist00";
  std::vector<uint8_t> offsets;
  offsets.push_back(static_cast<uint8_t>(out.size()));
  out += std::string("\xD1\x01\x02", 3);
  offsets.push_back(static_cast<uint8_t>(out.size()));
  out += "\x54name";
  offsets.push_back(static_cast<uint8_t>(out.size()));
  out += static_cast<char>(0x50 + name.size());
  out += name;
  const uint64_t tableOffset = out.size();
  for (uint8_t o : offsets) out += static_cast<char>(o);
  out += std::string(6, '\0');
  out += '\x01';  // size of an offset
  out += '\x01';  // size of an object reference
  auto put64 = [&](uint64_t v) {
    for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
  };
  put64(offsets.size());  // number of objects
  put64(0);               // the top object
  put64(tableOffset);
  return out;
}

std::string assembleIcns(const std::vector<IcnsElement>& elements) {
  std::string body;
  for (const IcnsElement& e : elements) {
    if (e.Type.size() != 4) throw std::runtime_error("icns type must have four characters");
    body += e.Type;
    putBE32(body, static_cast<uint32_t>(e.Data.size() + 8));
    body += e.Data;
  }
  std::string out = "icns";
  putBE32(out, static_cast<uint32_t>(body.size() + 8));
  return out + body;
}
