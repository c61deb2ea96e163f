// A file the measures read back whole: a page, a prepared picture.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace miralux::measure {

// The file's bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace miralux::measure
