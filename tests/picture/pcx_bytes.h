// Test helpers: PCX files written byte by byte, and plain PPM pictures read
// back, so that each test states the exact bytes it feeds the reader.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "picture/pcx_reader.h"
#include "picture/sampling.h"

namespace miralux::testing {

struct PcxHeaderFields {
  uint8_t manufacturer = 10;
  uint8_t version = 5;
  uint8_t encoding = 1;
  uint8_t bits = 8;
  uint8_t planes = 1;
  uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  uint16_t bytes_per_line = 1;
  std::array<uint8_t, 48> palette16{};
};

inline void PutWord(std::string& bytes, std::size_t offset, uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

// The 128-byte header.
inline std::string PcxHeader(const PcxHeaderFields& f) {
  std::string bytes(128, '\0');
  bytes[0] = static_cast<char>(f.manufacturer);
  bytes[1] = static_cast<char>(f.version);
  bytes[2] = static_cast<char>(f.encoding);
  bytes[3] = static_cast<char>(f.bits);
  PutWord(bytes, 4, f.x_min);
  PutWord(bytes, 6, f.y_min);
  PutWord(bytes, 8, f.x_max);
  PutWord(bytes, 10, f.y_max);
  for (std::size_t i = 0; i < 48; ++i) bytes[16 + i] = static_cast<char>(f.palette16[i]);
  bytes[65] = static_cast<char>(f.planes);
  PutWord(bytes, 66, f.bytes_per_line);
  return bytes;
}

// A header for a width x height picture starting at (0, 0).
inline PcxHeaderFields Layout(uint8_t bits, uint8_t planes, uint16_t width, uint16_t height,
                              uint16_t bytes_per_line) {
  PcxHeaderFields f;
  f.bits = bits;
  f.planes = planes;
  f.x_max = static_cast<uint16_t>(width - 1);
  f.y_max = static_cast<uint16_t>(height - 1);
  f.bytes_per_line = bytes_per_line;
  return f;
}

inline std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

// The 256-colour palette block: marker 12, then red, green, blue of each entry.
inline std::string Palette256(const std::function<std::array<uint8_t, 3>(int)>& entry) {
  std::string bytes(1, '\x0C');
  for (int i = 0; i < 256; ++i) {
    for (uint8_t c : entry(i)) bytes.push_back(static_cast<char>(c));
  }
  return bytes;
}

inline std::string BlackPalette256() {
  return Palette256([](int) { return std::array<uint8_t, 3>{0, 0, 0}; });
}

// Makes ReadSourceLine deliver colour indices, for tests of the sample layout.
inline void UseIdentityLuminance(PcxReader& reader) {
  for (int i = 0; i < 256; ++i) reader.image.luminance_table[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
}

// A sampling record reading the whole picture.
inline Sampling WholePicture(const PcxImage& image) {
  Sampling sampling;
  sampling.source_rect = SourceRect{0, 0, image.width, image.height};
  return sampling;
}

inline std::vector<uint8_t> ReadLine(PcxReader& reader, Sampling& sampling) {
  ReadSourceLine(reader, sampling);
  return sampling.source_line;
}

// One picture line of 8-bit indices as PCX data: bytes of 0xC0 and up go as
// runs of one, the others as literals.
inline std::string Literal8(const std::vector<uint8_t>& line) {
  std::string bytes;
  for (uint8_t v : line) {
    if (v >= 0xC0) bytes.push_back(static_cast<char>(0xC1));
    bytes.push_back(static_cast<char>(v));
  }
  return bytes;
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// A plain PPM (P3) picture: width, height and its pixels row by row.
struct PlainPicture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  const Rgb& At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline PlainPicture ReadPlainPpm(const std::string& path) {
  std::ifstream in(path);
  std::string magic;
  int max_value = 0;
  PlainPicture picture;
  in >> magic >> picture.width >> picture.height >> max_value;
  for (int i = 0; i < picture.width * picture.height; ++i) {
    int r = 0, g = 0, b = 0;
    in >> r >> g >> b;
    picture.pixels.push_back(Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
  }
  return picture;
}

// A file of tests/picture/data. (Found next to this header: the build's data
// macro names the data folder of the whole test tree.)
inline std::string DataFile(const std::string& name) {
  return (std::filesystem::path(__FILE__).parent_path() / "data" / name).string();
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace miralux::testing
