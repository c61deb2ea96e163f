// The Minitel's videotex codes (CEPT videotex profile 2 as the terminal
// implements it), named once. Every module that writes videotex bytes uses
// these names; the byte values sit beside them.
//
// Layout of the sequences used by the encoder:
//   cursor      BS HT LF VT CR RS, US row col (0x40 + row, 0x41 + col),
//               CSI = ESC 0x5B, then parameters and a final byte
//   attributes  ESC and one byte (colours, flashing, size, masking, lining,
//               inverse), SO/SI select the mosaic/text set
//   characters  G0 bytes 0x20..0x7F, SS2 and a G2 code (0x19 xx), REP n
//               (0x12, 0x40 + n) repeats the last character n times
//   sets        ESC 0x28/0x29 designations of G0/G1, standard or DRCS
//   DRCS        US 0x23 header, US 0x23 c then per character 0x30 and the
//               packed pattern, US 0x5A 0x5A ends the loading
#pragma once

#include <cstdint>
#include <string_view>

namespace miralux::videotex_code {

// --- C0 controls ----------------------------------------------------------
inline constexpr uint8_t kBs = 0x08;   // cursor left
inline constexpr uint8_t kHt = 0x09;   // cursor right
inline constexpr uint8_t kLf = 0x0A;   // cursor down (scrolls in roll mode)
inline constexpr uint8_t kVt = 0x0B;   // cursor up
inline constexpr uint8_t kFf = 0x0C;   // clear the page, cursor home
inline constexpr uint8_t kCr = 0x0D;   // column 0 of the same row
inline constexpr uint8_t kSo = 0x0E;   // shift out: the G1 (mosaic) set
inline constexpr uint8_t kSi = 0x0F;   // shift in: the G0 (text) set
inline constexpr uint8_t kRep = 0x12;  // repeat the last character, REP 0x40 + n
inline constexpr uint8_t kCan = 0x18;  // clear to the end of the row, cursor unmoved
inline constexpr uint8_t kSs2 = 0x19;  // single shift: one G2 character follows
inline constexpr uint8_t kEsc = 0x1B;  // escape
inline constexpr uint8_t kRs = 0x1E;   // home: row 1, column 0, attributes reset
inline constexpr uint8_t kUs = 0x1F;   // unit separator: US row column

// --- characters -------------------------------------------------------------
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kDel = 0x7F;              // full block in G0, in G'0 and G'1
inline constexpr uint8_t kMosaicFullBlock = 0x5F;  // full block of the standard G1 set
// Mosaic patterns handed over as 0x20 + pattern: those from 0x40 to 0x5E are
// the terminal's G1 codes 0x60..0x7E.
inline constexpr uint8_t kMosaicHighFirst = 0x40;
inline constexpr uint8_t kMosaicHighLast = 0x5E;
inline constexpr uint8_t kMosaicHighShift = 0x20;
inline constexpr uint8_t kFirstDrcsCode = 0x21;    // DRCS characters 0x21..0x7E
inline constexpr uint8_t kLastDrcsCode = 0x7E;

// --- repetition -------------------------------------------------------------
inline constexpr uint8_t kRepCountBase = 0x40;  // REP, 0x40 + n
inline constexpr uint8_t kMaxRepeat = 63;       // n is 1..63

// --- US addressing: US, 0x40 + row, 0x41 + column --------------------------
inline constexpr uint8_t kUsRowBase = 0x40;
inline constexpr uint8_t kUsColumnBase = 0x41;

// --- CSI sequences: ESC 0x5B, decimal parameters, final byte ---------------
inline constexpr uint8_t kCsiIntroducer = 0x5B;  // '[' after ESC
inline constexpr uint8_t kCsiSeparator = 0x3B;   // ';' between row and column
inline constexpr uint8_t kCsiUp = 0x41;          // 'A'
inline constexpr uint8_t kCsiDown = 0x42;        // 'B'
inline constexpr uint8_t kCsiRight = 0x43;       // 'C'
inline constexpr uint8_t kCsiLeft = 0x44;        // 'D'
inline constexpr uint8_t kCsiPosition = 0x48;    // 'H': row;column, or home

// --- ESC attribute bytes (serial attributes) --------------------------------
inline constexpr uint8_t kEscForegroundBlack = 0x40;  // 0x40..0x47, see kForegroundCode
inline constexpr uint8_t kEscFlashing = 0x48;
inline constexpr uint8_t kEscSteady = 0x49;
inline constexpr uint8_t kEscNormalSize = 0x4C;    // + 1 double height, + 2 double width,
                                                   // + 3 double size
inline constexpr uint8_t kEscBackgroundBlack = 0x50;  // 0x50..0x57, see kBackgroundCode
inline constexpr uint8_t kEscMask = 0x58;
inline constexpr uint8_t kEscLiningOff = 0x59;     // underline off / contiguous mosaics
inline constexpr uint8_t kEscLiningOn = 0x5A;      // underline on / separated mosaics
inline constexpr uint8_t kEscInverseOff = 0x5C;
inline constexpr uint8_t kEscInverseOn = 0x5D;
inline constexpr uint8_t kEscUnmask = 0x5F;

// Colour codes by ColourIndex (grey level order): black, blue, red, magenta,
// green, cyan, yellow, white. The background codes are the foreground codes
// + 0x10.
inline constexpr uint8_t kForegroundCode[8] = {
    // black blue  red   magenta green cyan  yellow white
    0x40, 0x44, 0x41, 0x45, 0x42, 0x46, 0x43, 0x47};
inline constexpr uint8_t kBackgroundCode[8] = {
    0x50, 0x54, 0x51, 0x55, 0x52, 0x56, 0x53, 0x57};

// --- G2 supplementary set, reached through SS2 -------------------------------
inline constexpr uint8_t kG2Grave = 0x41;
inline constexpr uint8_t kG2Acute = 0x42;
inline constexpr uint8_t kG2Circumflex = 0x43;
inline constexpr uint8_t kG2Diaeresis = 0x48;
inline constexpr uint8_t kG2Cedilla = 0x4B;

// --- character set designations ---------------------------------------------
inline constexpr std::string_view kDesignateG0Standard = "\x1B\x28\x40";     // ESC ( @
inline constexpr std::string_view kDesignateG0Drcs = "\x1B\x28\x20\x42";     // ESC ( SP B
inline constexpr std::string_view kDesignateG1Standard = "\x1B\x29\x63";     // ESC ) c
inline constexpr std::string_view kDesignateG1Drcs = "\x1B\x29\x20\x43";     // ESC ) SP C

// --- DRCS loading -----------------------------------------------------------
// Header of a definition run: US 0x23 SP SP SP, then the set (0x42 G'0,
// 0x43 G'1) and 0x49 (8 x 10 pixels).
inline constexpr std::string_view kDrcsHeaderG0 = "\x1F\x23\x20\x20\x20\x42\x49";
inline constexpr std::string_view kDrcsHeaderG1 = "\x1F\x23\x20\x20\x20\x43\x49";
inline constexpr uint8_t kDrcsDefine = 0x23;        // US 0x23 c: definitions from code c on
inline constexpr uint8_t kDrcsCharacterStart = 0x30;  // before each character's pattern
inline constexpr uint8_t kPatternByteBase = 0x40;   // packed pattern bytes 0x40 + 6 bits
inline constexpr std::string_view kDrcsEndLoading = "\x1F\x5A\x5A";  // US Z Z

// --- page control (sent by the conversion driver) --------------------------
inline constexpr std::string_view kClearStatusRow = "\x1F\x40\x41\x18";     // US @ A CAN
inline constexpr std::string_view kEnterRollMode = "\x1B\x3A\x69\x43";      // PRO2 start roll
inline constexpr std::string_view kLeaveRollMode = "\x1B\x3A\x6A\x43";      // PRO2 stop roll
inline constexpr std::string_view kModemRollPrefix = "\x1B\x3A\x66\x04";    // Minitel as modem
inline constexpr std::string_view kClearScreen = "\x0C";                    // FF, cursor home
// Clears the status row and returns (the DRCS message row).
inline constexpr std::string_view kClearStatusRowAndReturn = "\x1F\x40\x41\x18\x0A";

}  // namespace miralux::videotex_code
