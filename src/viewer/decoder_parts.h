// The parts of the videotex decoder, one concern each, and the codes they
// read: the C0 controls and the cursor (decoder_cursor.cpp), escape
// sequences, protocol and CSI (decoder_escapes.cpp), attributes and
// delimiters (decoder_attributes.cpp), writing characters and their sizes
// (decoder_writing.cpp), G2 and diacritics (decoder_g2.cpp), DRCS loading
// (decoder_drcs.cpp) and the photo (decoder_photo.cpp). The one reader of
// the stream, which hands each byte to its part, is videotex_decoder.cpp.
// For the decoder's own files only.
#pragma once

#include <cstdint>

#include "viewer/videotex_decoder.h"

namespace miralux::viewer::decoding {

inline constexpr uint8_t kNul = 0x00;
inline constexpr uint8_t kBs = 0x08;    // cursor left
inline constexpr uint8_t kHt = 0x09;    // cursor right
inline constexpr uint8_t kLf = 0x0A;    // cursor down; leaves row 0
inline constexpr uint8_t kVt = 0x0B;    // cursor up
inline constexpr uint8_t kFf = 0x0C;    // clear the page, cursor home
inline constexpr uint8_t kCr = 0x0D;    // column 0
inline constexpr uint8_t kSo = 0x0E;    // mosaic set (G1)
inline constexpr uint8_t kSi = 0x0F;    // text set (G0)
inline constexpr uint8_t kRep = 0x12;   // REP 0x40 + n: the last character n more times
inline constexpr uint8_t kRepCountBase = 0x40;
inline constexpr uint8_t kSep = 0x13;   // SEP x: a keyboard code, nothing to show
inline constexpr uint8_t kCan = 0x18;   // spaces to the end of the row, cursor unmoved
inline constexpr uint8_t kSyn = 0x16;   // read as SS2
inline constexpr uint8_t kSub = 0x1A;   // a block in the cell
inline constexpr uint8_t kSs2 = 0x19;   // one G2 character follows
inline constexpr uint8_t kSs3 = 0x1D;   // SS3 x: a G3 character, which the terminal does not have
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kRs = 0x1E;    // home: row 1, column 0, attributes reset
inline constexpr uint8_t kUs = 0x1F;    // US row column (0x40 + row, 0x41 + column)
inline constexpr uint8_t kSpace = 0x20;
inline constexpr uint8_t kFullBlock = 0x7F;  // in G0, G1 and the downloaded sets

// After ESC.
inline constexpr uint8_t kDesignateG0 = 0x28;   // ESC 0x28 0x40 standard, ESC 0x28 0x20 0x42 G'0
inline constexpr uint8_t kDesignateG3 = 0x2B;
inline constexpr uint8_t kDesignationDrcs = 0x20;  // intermediate byte of a DRCS designation
inline constexpr uint8_t kStandardG0 = 0x40;
inline constexpr uint8_t kDrcsG0 = 0x42;
inline constexpr uint8_t kStandardG1 = 0x63;
inline constexpr uint8_t kDrcsG1 = 0x43;
inline constexpr uint8_t kFirstIntermediate = 0x20;  // ESC, a byte 0x20..0x2F, then a final byte
inline constexpr uint8_t kScreenAttribute = 0x23;    // ESC 0x23 0x20 x: whole-screen attributes, not kept
inline constexpr uint8_t kLastIntermediate = 0x2F;
inline constexpr uint8_t kStopDisplay = 0x25;     // ESC 0x25 x: nothing shown until the ending
inline constexpr uint8_t kStopEndAfter25 = 0x40;  // ESC 0x25 0x40 ends it
inline constexpr uint8_t kStopEndAfter2F = 0x3F;  // ESC 0x2F 0x3F ends it
inline constexpr uint8_t kFirstTakingOne = 0x35;  // ESC 0x35..0x37 x: x is taken, not shown
inline constexpr uint8_t kLastTakingOne = 0x37;
inline constexpr uint8_t kCursorRequest = 0x61;   // ESC 0x61: the terminal tells where its cursor is
inline constexpr uint8_t kDel = 0x7F;
inline constexpr uint8_t kPro1 = 0x39;  // ESC 0x39 x
inline constexpr uint8_t kPro2 = 0x3A;  // ESC 0x3A x y
inline constexpr uint8_t kPro3 = 0x3B;  // ESC 0x3B x y z
inline constexpr uint8_t kCsi = 0x5B;   // ESC 0x5B: parameters and a final byte

// Protocol functions.
inline constexpr uint8_t kProReset = 0x7F;         // PRO1 reset: roll mode off
inline constexpr uint8_t kProStart = 0x69;         // PRO2 start function
inline constexpr uint8_t kProStop = 0x6A;          // PRO2 stop function
inline constexpr uint8_t kProTransparency = 0x66;  // PRO2 0x66 n: n bytes passed by unread
inline constexpr uint8_t kProRoll = 0x43;          // function: roll mode

// Serial attribute codes, ESC 0x40..0x5F.
inline constexpr uint8_t kForegroundFirst = 0x40;  // 0x40..0x47 colour numbers 0..7
inline constexpr uint8_t kFlashing = 0x48;
inline constexpr uint8_t kSteady = 0x49;
inline constexpr uint8_t kSizeFirst = 0x4C;        // 0x4C normal, 0x4D double height,
inline constexpr uint8_t kSizeLast = 0x4F;         // 0x4E double width, 0x4F double size
inline constexpr uint8_t kBackgroundFirst = 0x50;  // 0x50..0x57
inline constexpr uint8_t kMask = 0x58;
inline constexpr uint8_t kLiningOff = 0x59;
inline constexpr uint8_t kLiningOn = 0x5A;
inline constexpr uint8_t kInverseOff = 0x5C;
inline constexpr uint8_t kInverseOn = 0x5D;
inline constexpr uint8_t kUnmask = 0x5F;

// US addressing.
inline constexpr uint8_t kUsRowBase = 0x40;     // 0x40 + row 0..24
inline constexpr uint8_t kUsColumnBase = 0x41;  // 0x41 + column 0..39
inline constexpr uint8_t kUsDrcs = 0x23;        // US 0x23: DRCS loading
inline constexpr uint8_t kDigit0 = 0x30;        // US 0x3r 0x3r: the row in decimal, column 0

// DRCS loading: US 0x23 0x20 0x20 0x20 set size, then US 0x23 c, and per
// character 0x30 and up to 14 pattern bytes of 6 bits (0x40 + bits).
inline constexpr uint8_t kDrcsCharacterStart = 0x30;
inline constexpr uint8_t kPatternFirst = 0x40;
inline constexpr int kPatternBitsPerByte = 6;
inline constexpr int kPatternBits = kDrcsPatternBytes * 8;  // 80

// CSI final bytes.
inline constexpr uint8_t kCsiUp = 0x41;
inline constexpr uint8_t kCsiDown = 0x42;
inline constexpr uint8_t kCsiRight = 0x43;
inline constexpr uint8_t kCsiLeft = 0x44;
inline constexpr uint8_t kCsiPosition = 0x48;
inline constexpr uint8_t kCsiEraseScreen = 0x4A;
inline constexpr uint8_t kCsiEraseRow = 0x4B;
inline constexpr uint8_t kCsiInsertRows = 0x4C;
inline constexpr uint8_t kCsiDeleteRows = 0x4D;
inline constexpr uint8_t kCsiDeleteCharacters = 0x50;
inline constexpr uint8_t kCsiInsertCharacters = 0x40;
inline constexpr uint8_t kCsiSeparator = 0x3B;
inline constexpr uint16_t kCsiLargest = 999;

inline constexpr TerminalCell kBlank = kClearedCell;

// --- the screen and the cursor (decoder_cursor.cpp) ---
void ResetAttributes(MinitelTerminal& t);
void StoreCell(MinitelTerminal& t, int col, int row, const TerminalCell& cell);
void ClearRows(MinitelScreen& screen, int first, int last);
void AdvancePast(MinitelTerminal& t, uint8_t size);
void Control(MinitelTerminal& t, uint8_t byte);
// Downloadable characters make the page one for a Minitel 2: the 1B's
// firmware ways are left out from then on.
void LeaveFirmware1b(MinitelTerminal& t);
void UnitSeparator(MinitelTerminal& t, uint8_t byte);
void UsColumn(MinitelTerminal& t, uint8_t byte);
void UsDecimal(MinitelTerminal& t, uint8_t byte);

// --- escape sequences (decoder_escapes.cpp) ---
void Escape(MinitelTerminal& t, uint8_t byte);
void EscIntermediate(MinitelTerminal& t, uint8_t byte);
void ProtocolByte(MinitelTerminal& t, uint8_t byte);
void CsiByte(MinitelTerminal& t, uint8_t byte);
void StoppedByte(MinitelTerminal& t, uint8_t byte);

// --- attributes and delimiters (decoder_attributes.cpp) ---
void SerialAttribute(MinitelTerminal& t, uint8_t code);
CharacterSet CurrentSet(const MinitelTerminal& t);
// The cell a character writes, with the attributes in force; a space
// (unless `may_delimit` is false) consumes the zone attributes waiting for
// their delimiter.
TerminalCell MakeCell(MinitelTerminal& t, const WrittenCharacter& c, uint8_t size, bool may_delimit = true);

// --- writing characters (decoder_writing.cpp) ---
void WriteCharacter(MinitelTerminal& t, const WrittenCharacter& c);
void WriteCode(MinitelTerminal& t, uint8_t code, uint8_t accent);
void Repeat(MinitelTerminal& t, int count);
void ClearToEndOfRow(MinitelTerminal& t);
void WriteBlock(MinitelTerminal& t);

// --- G2 (decoder_g2.cpp) ---
void Ss2Byte(MinitelTerminal& t, uint8_t byte);

// --- DRCS loading (decoder_drcs.cpp) ---
void DrcsHeader(MinitelTerminal& t, uint8_t byte);
bool DrcsPatternsByte(MinitelTerminal& t, uint8_t byte);

// --- the photo (decoder_photo.cpp) ---
// True when the byte is taken as a possible start of a photo.
bool PhotoOpening(MinitelTerminal& t, uint8_t byte);
// One byte of the JPEG data. True when it ends the picture.
bool PhotoByte(PhotoReader& r, uint8_t byte);
void DrawPhoto(MinitelTerminal& t);
void ReleaseOpening(MinitelTerminal& t);

// --- the reader (videotex_decoder.cpp) ---
// A byte of videotex, seven bits, past the photo's watch.
void PlayByte(MinitelTerminal& t, uint8_t byte);

}  // namespace miralux::viewer::decoding
