// The BIOS data area at segment 0x40: the words the BIOS left there at
// start-up, of which the program reads the base I/O addresses of COM1 to COM4
// (offsets 0, 2, 4 and 6; 0 for a port the BIOS did not find).
#pragma once

#include <cstdint>

namespace miralux::platform {

inline constexpr uint16_t kBiosComAddresses = 0x0000;  // four words, COM1 first

// The 16-bit word at 0x40:offset (little-endian, as in memory).
uint16_t ReadBiosDataWord(uint16_t offset);

// Stores a word at 0x40:offset.
void WriteBiosDataWord(uint16_t offset, uint16_t value);

}  // namespace miralux::platform
