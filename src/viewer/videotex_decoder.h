// A Minitel playing a videotex byte stream: the C0 controls and cursor
// moves, page and roll modes, US positioning and the status row, CSI
// sequences, REP, CAN, SO/SI, SS2 and the G2 set, serial and zone
// attributes, double height, width and size, DRCS loading into G'0 and G'1
// and their designations, and the protocol sequences (ESC 0x39, 0x3A, 0x3B),
// which change nothing on the screen.
//
// It follows a Minitel 1B wherever terminals differ, and a Minitel 2 for what
// a 1B lacks (the downloadable sets): a page that loads or designates
// downloadable characters is one for a Minitel 2, played from then on
// without the ways of the 1B's firmware marked (1B) below, as written. The
// rules it plays by:
// - a character that ends a row moves the cursor at once to the next row (two
//   rows for a double-height character): in roll mode the screen scrolls
//   once, or twice for a double-height character ending row 24 (once when it
//   ends row 23); in page mode the cursor goes to row 1, or to row 2 after a
//   double-height character ending row 23 or 24;
// - rows 0 and 1 have no double height: a double-height or double-size
//   character shows normal size there, and on row 1 (1B) puts the size back
//   to normal for the characters after it; a double-width character in the
//   last column shows at normal width there (1B; else not at all); the cells
//   of a double-size character show the halves the character generator pairs
//   up (character_halves.h, 1B);
// - the status row: columns 36 to 38 belong to the terminal and keep nothing
//   sent there; the cursor stays at column 39, which shows the last
//   character written at or beyond it (1B; else nothing shows from 36 on);
// - SO and SI put the size back to normal and switch inverse off, and lining
//   too unless (after SI, 1B) an underline start waits for its delimiter;
//   mosaics never show double size; size codes in mosaic mode are kept for
//   CAN (1B); inverse codes do nothing to mosaics;
// - a text space written after a zone attribute code (background, lining,
//   masking; also a code repeating the value in force) is a delimiter: it
//   opens a zone, which holds for the characters to its right up to the next
//   delimiter. In mosaic mode background and separation are serial and only
//   masking is a zone attribute; a mosaic character also sets the background
//   of the text after it (and no underline), and takes a background colour
//   still waiting for its delimiter, which then waits no more (1B). The
//   delimiter itself is not underlined. SI keeps a waiting background (1B;
//   else SI drops it);
// - cleared cells (FF, a row scrolled in, CSI erasures, power-up) are mosaic
//   spaces on black, which end a zone as any mosaic does;
// - US and RS reset the attributes (text, white on black, normal size,
//   steady, no lining or inverse) but keep the masking and the designations.
//   A US into row 0 from another row remembers where the cursor was and the
//   attributes, which the LF that leaves row 0 brings back, and designates
//   the standard sets (a US within row 0 does not). US and two digits name a
//   row in decimal, at column 0; a row out of range, or a second byte that is
//   no digit, makes the sequence change nothing. FF clears rows 1..24 and
//   homes the cursor with the attributes reset; CSI L and M leave the cursor
//   at column 0; CSI n L blanks only the cursor's row (1B), CSI P deleting
//   one character blanks column 0 too (1B), CSI @ inserts nothing (1B);
// - CAN writes spaces from the cursor to the end of the row, in the set and
//   attributes in force (normal size; none of them a delimiter), and leaves
//   the cursor where it was; at column 39 it clears column 0 too, and with
//   double height selected the row above from the cursor's column (1B);
// - REP repeats the last character received, even after a positioning or FF,
//   its code read in the set in force when REP comes (a G2 character stays
//   one in text mode, 1B); before any character it repeats the small mark of
//   code 0 (1B; else nothing); a byte 0x20..0x3F after REP repeats nothing
//   and is not shown (1B; else it is read as it is);
// - ESC and bytes 0x20..0x2F are one sequence up to a final byte 0x30..0x7E
//   (1B; else the byte after the first intermediate is final); ESC 0x35 to
//   0x37 take the byte after them (1B); ESC 0x25 and the byte after it stop
//   everything, controls included, until ESC 0x25 0x40 or ESC 0x2F 0x3F (1B);
//   SS3 and SEP take the byte after them (a control there acts as usual);
//   REP, SS2 and SS3 wait for their byte across ESC 0x61 (1B); SS2 (and SYN,
//   1B) brings one G2 character, or one of the five drawn diacritics, which
//   waits for its character; after the eight diacritics the 1B does not draw
//   (1B) the character shows alone; SUB draws a block in the foreground
//   colour (1B);
// - a flashing character in inverse video is a cell of its foreground
//   colour (1B);
// - the bytes after the transparency prefix (PRO2 0x66 n) pass by unread;
//   CSI insert mode (4h) is not followed; flashing characters are kept as
//   flashing, for the drawing to show lit;
// - a photo (JPEG data, from 0xFF 0xD8 0xFF and a marker to 0xFF 0xD9) is
//   drawn in greys at the cell named by the last US (row 0x40 + r, column
//   0x40 + c; row 1, column 0 after FF or RS), over the cells, until FF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/minitel_screen.h"

namespace miralux::viewer {

// The attributes in force for the next character.
struct SerialAttributes {
  Colour foreground = Colour::kWhite;
  Colour background = Colour::kBlack;
  uint8_t size = kNormalSize;
  bool flashing = false;
  bool inverse = false;
  bool lining = false;
  bool masked = false;
};

// Where the byte reader stands in a sequence.
enum class DecodeState : uint8_t {
  kText,          // ready for a character or a control
  kEscape,        // after ESC
  kEscIntermediate,  // ESC and a byte 0x20..0x2F, waiting for the final byte
  kCsi,           // ESC 0x5B, parameters up to the final byte
  kSkip,          // the byte after SEP or ESC 0x35..0x37, which changes nothing
  kSs3,           // after SS3 (GS), waiting for its byte, which changes nothing
  kStopFirst,     // after ESC 0x25, waiting for the byte it takes
  kStopped,       // nothing shown nor done until ESC 0x25 0x40 or ESC 0x2F 0x3F
  kProtocol,      // ESC 0x39/0x3A/0x3B and its argument bytes
  kTransparent,   // bytes after PRO2 0x66 n, passed by unread
  kRep,           // after REP, waiting for the count
  kSs2,           // after SS2, waiting for the G2 code
  kSs2Letter,     // after SS2 and a diacritic, waiting for the letter
  kUnitSeparator, // after US, waiting for the row (or 0x23, DRCS)
  kUsColumn,      // after US and the row
  kUsDecimal,     // US and the first digit of a row in decimal
  kDrcsHeader,    // US 0x23 0x20..., waiting for the set and the size byte
  kDrcsPatterns,  // US 0x23 c, character definitions
};

// Zone attribute codes of text waiting for their delimiter.
inline constexpr uint8_t kPendingBackground = 1;
inline constexpr uint8_t kPendingLining = 2;
inline constexpr uint8_t kPendingMasking = 4;

// One character as written, kept for REP; code 0 before any.
struct WrittenCharacter {
  uint8_t code = 0;
  uint8_t accent = 0;
  CharacterSet set = CharacterSet::kG0;
};

// Codes the viewer reads but does not draw.
inline constexpr uint8_t kUndrawnPhoto = 1;        // a photo whose JPEG data it cannot decode
inline constexpr uint8_t kUndrawnInsertMode = 2;   // CSI 4h, insert mode
inline constexpr uint8_t kUndrawnBackground = 4;   // incrustation and transparent background (ESC 0x4A, 0x4B, 0x5E)

// The JPEG data of a photo as it arrives: it starts with the bytes 0xFF 0xD8
// 0xFF and a marker code, and ends with the end-of-image marker (0xFF 0xD9)
// or with the stream.
struct PhotoReader {
  uint8_t opening[4] = {};   // bytes that may start a photo, held back until told
  uint8_t opening_length = 0;
  bool reading = false;      // inside the JPEG data
  std::string data;          // the JPEG data so far
  uint8_t stage = 0;         // where the segment walk stands
  uint8_t marker = 0;        // the segment's marker code
  uint16_t left = 0;         // bytes of the segment's header still to come
};

struct MinitelTerminal {
  MinitelScreen screen;
  int col = 0;  // cursor, 0..39
  int row = 1;  // cursor, 0..24
  bool roll = false;    // roll mode: the screen scrolls at the bottom instead of wrapping
  bool mosaic = false;  // SO in force (G1), else G0
  SerialAttributes attributes;
  uint8_t zone_pending = 0;   // kPending* bits: zone attribute codes waiting for their delimiter
  // The ways of a Minitel 1B's firmware, measured on one: on until the page
  // loads or designates downloadable characters, which makes it a page for a
  // Minitel 2, drawn without them (see firmware_1b in MinitelScreen).
  bool firmware_1b = true;
  Colour background_before = Colour::kBlack;  // without them: the background before a waiting background code
  bool received = false;      // without them: a character has come, for REP
  bool g0_drcs = false;       // G'0 designated as G0
  bool g1_drcs = false;       // G'1 designated as G1
  // Row 0: where the cursor came from and what was in force, for the LF
  // that leaves it.
  int saved_col = 0;
  int saved_row = 1;
  bool saved_mosaic = false;
  SerialAttributes saved_attributes;
  WrittenCharacter last;  // the character REP repeats
  // Where a photo goes: the cell named by the last US (row 0x40 + r, column
  // 0x40 + c), else row 1, column 0 after FF, RS or power-up.
  int photo_col = 0;
  int photo_row = 1;

  // The sequence being read.
  DecodeState state = DecodeState::kText;
  uint8_t sequence[4] = {};     // bytes of the sequence so far
  uint8_t sequence_length = 0;
  uint8_t sequence_wanted = 0;  // argument bytes a protocol sequence takes
  uint16_t skip_left = 0;       // bytes still to skip or pass by
  uint16_t csi_parameters[4] = {};
  uint8_t csi_count = 0;        // parameters started
  uint8_t accent = 0;           // diacritic waiting for its letter
  // REP, SS2 and SS3 wait for their byte across ESC 0x61: the state to go
  // back to after it.
  DecodeState across_escape = DecodeState::kText;
  uint8_t stop_matched = 0;     // bytes of the sequence that ends kStopped seen so far

  PhotoReader photo;
  uint8_t undrawn = 0;      // kUndrawn* bits: what the page holds that is not drawn
  std::string photo_error;  // why the last photo that failed could not be decoded

  // DRCS loading.
  int drcs_set = -1;            // set named by the last header: 0 G'0, 1 G'1, -1 none
  int drcs_code = 0;            // code of the character being defined
  bool drcs_started = false;    // a 0x30 opened the character drcs_code
  uint8_t drcs_bytes = 0;       // pattern bytes of that character so far
  DrcsPattern drcs_pattern{};   // its pattern so far
};

// A terminal as after power-up: the screen blank, the cursor at row 1,
// column 0, page mode, the standard sets designated.
void ResetTerminal(MinitelTerminal& terminal);

// Plays one byte (seven bits: the parity bit is dropped), except inside the
// JPEG data of a photo, which takes all eight.
void FeedByte(MinitelTerminal& terminal, uint8_t byte);

void Feed(MinitelTerminal& terminal, std::string_view bytes);

// The stream has ended: a photo whose data stopped short is drawn from what
// came, and bytes held back are played.
void EndOfStream(MinitelTerminal& terminal);

// What the page held that the screen does not show, one line each.
std::vector<std::string> UndrawnCodes(const MinitelTerminal& terminal);

}  // namespace miralux::viewer
