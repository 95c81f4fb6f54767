// The image formats of an ICNS icon file: PNG through zlib, the run-length form of
// the small ARGB elements, the "info" property list and the file's element frame.
// Used by the icon generator at build time; pure functions over bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Straight (not premultiplied) RGBA pixels, row by row from the top.
struct Image {
  int Size = 0;  // width and height
  std::vector<uint8_t> RGBA;
};

// One element of an ICNS file: a four-character type and its data.
struct IcnsElement {
  std::string Type;
  std::string Data;
};

// The icns run-length form: a byte n < 0x80 is followed by n + 1 bytes taken as
// they are; a byte n >= 0x80 by one byte that stands for n - 0x80 + 3 copies.
std::string encodeIcnsRun(const uint8_t* data, size_t size);

// "ARGB", then the alpha, red, green and blue planes, each in the run-length form.
std::string encodeArgb(const Image& image);

// An 8-bit RGBA PNG, deflated by zlib.
std::string encodePng(const Image& image);

// A binary property list holding one dictionary entry "name" -> name, the usual
// content of an icon file's "info" element.
std::string encodeInfoPlist(const std::string& name);

// "icns", the big-endian total length, then each element as its type, its
// big-endian length (including these eight bytes) and its data.
std::string assembleIcns(const std::vector<IcnsElement>& elements);
