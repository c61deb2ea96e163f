/*
 * Builds a ZIP archive in memory in a single pass over the files. ZipArchive appends each header,
 * name and content to one string while the matching central directory entries gather in a second,
 * which goes in after the last file and before the end record. Both headers of a file must agree
 * on name, CRC and size, so these are worked out once, before either is written.
 */
#include "miralux-studio/zip_archive.h"

#include <array>
#include <set>

namespace miralux::studio {
namespace {

constexpr uint16_t kVersion = 20;        // 2.0: stored entries
constexpr uint16_t kUtf8Names = 0x0800;  // general purpose flag bit 11
// DOS time and date of 2027-01-01 00:00: ((2027 - 1980) << 9) | (1 << 5) | 1.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = ((2027 - 1980) << 9) | (1 << 5) | 1;

// Low byte first, as ZIP wants every number: through Put32, 0x04034B50 goes out as 50 4B 03 04.
void Put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, uint32_t value) {
  Put16(out, static_cast<uint16_t>(value & 0xFFFF));
  Put16(out, static_cast<uint16_t>(value >> 16));
}

// "COFFEE.VDT", "COFFEE-2.VDT"...: each name once.
std::string UniqueName(const std::string& name, std::set<std::string>& taken) {
  std::string unique = name;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  // The suffixed name is tested too: after two COFFEE.VDT, a file itself called COFFEE-2.VDT
  // becomes COFFEE-2-2.VDT.
  for (int n = 2; taken.count(unique) != 0; ++n) unique = stem + "-" + std::to_string(n) + extension;
  taken.insert(unique);
  return unique;
}

}  // namespace

uint32_t Crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  // Starting from all ones and inverting at the end cancel out on empty input, whose CRC is 0.
  uint32_t crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = kTable[(crc ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string ZipArchive(const std::vector<ArchivedFile>& files) {
  std::string archive;
  std::string directory;
  std::set<std::string> taken;
  for (const ArchivedFile& file : files) {
    const std::string name = UniqueName(file.name, taken);
    const uint32_t crc = Crc32(file.bytes);
    const auto size = static_cast<uint32_t>(file.bytes.size());
    // Taken before the header is appended, since the directory must point at the header's first
    // byte. A first file named A.VDT with 100 bytes puts the second at 30 + 5 + 100 = 135.
    const auto offset = static_cast<uint32_t>(archive.size());
    // The local header, then the file.
    Put32(archive, 0x04034B50);
    Put16(archive, kVersion);
    Put16(archive, kUtf8Names);
    Put16(archive, 0);  // stored
    Put16(archive, kDosTime);
    Put16(archive, kDosDate);
    Put32(archive, crc);
    // Compressed and uncompressed size, equal because the entry is stored.
    Put32(archive, size);
    Put32(archive, size);
    Put16(archive, static_cast<uint16_t>(name.size()));
    Put16(archive, 0);
    archive += name;
    archive += file.bytes;
    // Its entry in the central directory.
    Put32(directory, 0x02014B50);
    Put16(directory, kVersion);
    Put16(directory, kVersion);
    Put16(directory, kUtf8Names);
    Put16(directory, 0);
    Put16(directory, kDosTime);
    Put16(directory, kDosDate);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, static_cast<uint16_t>(name.size()));
    Put16(directory, 0);  // extra field
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += name;
  }
  // Read before the directory is appended, so it marks where the directory starts. With no files
  // it is 0 and the archive is the 22-byte end record alone.
  const auto directory_offset = static_cast<uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054B50);
  Put16(archive, 0);
  Put16(archive, 0);
  Put16(archive, static_cast<uint16_t>(files.size()));
  Put16(archive, static_cast<uint16_t>(files.size()));
  Put32(archive, static_cast<uint32_t>(directory.size()));
  Put32(archive, directory_offset);
  Put16(archive, 0);
  return archive;
}

}  // namespace miralux::studio
