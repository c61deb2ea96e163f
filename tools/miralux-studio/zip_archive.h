// A ZIP archive of a few small files, stored as they are (no compression:
// videotex pages are short, and any unzip reads stored entries), for the
// download of several pages at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miralux::studio {

struct ArchivedFile {
  std::string name;   // in the archive; names given twice get "-2", "-3"... before the extension
  std::string bytes;
};

// The archive's bytes, every file under the time 1 January 2027 00:00.
std::string ZipArchive(const std::vector<ArchivedFile>& files);

// The CRC-32 of ZIP (and PNG): polynomial 0xEDB88320, reflected.
uint32_t Crc32(const std::string& bytes);

}  // namespace miralux::studio
