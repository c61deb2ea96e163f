// Hand-made pages played on the viewer's Minitel, with the cells expected
// from the terminal's documented behaviour (the comments give the
// reasoning): cursor moves and wrapping in page and roll modes, US and the
// status row, CSI, REP, CAN, zone attributes and delimiters, mosaics,
// double size, G2, the protocol sequences, DRCS loading and designations.
#include "viewer/videotex_decoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "viewer/character_font.h"
#include "viewer/screen_image.h"

namespace miralux::viewer {
namespace {

std::string C(std::initializer_list<int> values) {
  std::string bytes;
  for (int v : values) bytes += static_cast<char>(v);
  return bytes;
}

const std::string kFf = C({0x0C});
const std::string kSo = C({0x0E});
const std::string kSi = C({0x0F});
const std::string kCan = C({0x18});
const std::string kRollOn = C({0x1B, 0x3A, 0x69, 0x43});
std::string Us(int row, int col) { return C({0x1F, 0x40 + row, 0x41 + col}); }
std::string Esc(int code) { return C({0x1B, code}); }
std::string Rep(int n) { return C({0x12, 0x40 + n}); }

// One expected cell, as it shows.
// The cases below name only the fields that differ from a blank cell; every
// other field keeps its default member initialiser. GCC still warns of the
// fields left out, which are initialised all the same (clang does not warn
// where a default is given): the warning is off for this table.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

struct Want {
  int col = 0;
  int row = 0;
  uint8_t code = ' ';
  CharacterSet set = CharacterSet::kG0;
  Colour ink = Colour::kWhite;
  Colour paper = Colour::kBlack;
  uint8_t size = kNormalSize;
  bool upper = false;
  bool right = false;
  bool underlined = false;
  bool concealed = false;
  uint8_t accent = 0;
  bool flashing = false;
  std::optional<CellBitmap> pixels;  // the pixels the cell lights, when given
};

struct Case {
  const char* what;
  std::string codes;
  std::vector<Want> cells;
  std::optional<std::pair<int, int>> cursor;  // (col, row) at the end
};

std::string Where(int col, int row) {
  return "cell (" + std::to_string(col) + ", " + std::to_string(row) + ")";
}

void ExpectCells(const MinitelTerminal& t, const std::vector<Want>& cells) {
  for (const Want& w : cells) {
    const ShownCell s = ShowCell(t.screen, w.col, w.row);
    const std::string where = Where(w.col, w.row);
    EXPECT_EQ(int{s.cell.code}, int{w.code}) << where;
    EXPECT_EQ(s.cell.set, w.set) << where;
    EXPECT_EQ(s.ink, w.ink) << where;
    EXPECT_EQ(s.paper, w.paper) << where;
    EXPECT_EQ(int{s.cell.size}, int{w.size}) << where;
    EXPECT_EQ(s.cell.upper, w.upper) << where;
    EXPECT_EQ(s.cell.right, w.right) << where;
    EXPECT_EQ(s.underlined, w.underlined) << where;
    EXPECT_EQ(s.concealed, w.concealed) << where;
    EXPECT_EQ(int{s.cell.accent}, int{w.accent}) << where;
    EXPECT_EQ(s.cell.flashing, w.flashing) << where;
    if (w.pixels) {
      EXPECT_EQ(CellInk(t.screen, s), *w.pixels) << where;
    }
  }
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = std::make_unique<MinitelTerminal>();
    Feed(*t, c.codes);
    ExpectCells(*t, c.cells);
    if (c.cursor) {
      EXPECT_EQ(t->col, c.cursor->first);
      EXPECT_EQ(t->row, c.cursor->second);
    }
  }
}

using enum Colour;

// Cleared cells are mosaic spaces.
constexpr CharacterSet kCleared = CharacterSet::kG1;

TEST(VideotexDecoder, CursorMovesAndWrapping) {
  RunCases({
      {"characters move the cursor right", kFf + "AB", {{.col = 0, .row = 1, .code = 'A'}, {.col = 1, .row = 1, .code = 'B'}},
       std::pair{2, 1}},
      // A at 0; BS back to 0, B over it; HT to 2, C; LF to (3, 2); CR; D;
      // VT up to (1, 1), E.
      {"BS HT LF CR VT", kFf + "A" + C({0x08}) + "B" + C({0x09}) + "C" + C({0x0A, 0x0D}) + "D" + C({0x0B}) + "E",
       {{.col = 0, .row = 1, .code = 'B'}, {.col = 1, .row = 1, .code = 'E'}, {.col = 2, .row = 1, .code = 'C'},
        {.col = 0, .row = 2, .code = 'D'}},
       std::pair{2, 1}},
      // Page mode: the character after column 39 of row 24 goes to row 1.
      {"page mode wraps from row 24 to row 1", kFf + Us(24, 39) + "XY",
       {{.col = 39, .row = 24, .code = 'X'}, {.col = 0, .row = 1, .code = 'Y'}}, std::pair{1, 1}},
      {"page mode: LF from row 24, VT from row 1, BS from column 0, HT from column 39",
       kFf + Us(24, 5) + C({0x0A}) + "L" + C({0x0B}) + "V" + Us(1, 0) + C({0x08}) + "B" + Us(24, 39) +
           C({0x09}) + "H",
       {{.col = 5, .row = 1, .code = 'L'}, {.col = 6, .row = 24, .code = 'V'}, {.col = 39, .row = 24, .code = 'B'},
        {.col = 0, .row = 1, .code = 'H'}}},
      // Roll mode: the wrap below row 24 scrolls rows 1..24 up; row 0 stays.
      {"roll mode scrolls", kFf + Us(0, 0) + "S" + C({0x0A}) + "T" + kRollOn + Us(24, 39) + "XY",
       {{.col = 0, .row = 0, .code = 'S'}, {.col = 0, .row = 1, .code = ' ', .set = kCleared}, {.col = 39, .row = 23, .code = 'X'},
        {.col = 0, .row = 24, .code = 'Y'}},
       std::pair{1, 24}},
      // A goes up to row 1 with the LF and back to row 2 with the VT, which
      // pushes B off the bottom.
      {"roll mode: LF at row 24 scrolls up, VT at row 1 down",
       kFf + kRollOn + Us(2, 0) + "A" + Us(24, 0) + C({0x0A}) + "B" + Us(1, 3) + C({0x0B}) + "C",
       {{.col = 0, .row = 1, .code = ' ', .set = kCleared}, {.col = 0, .row = 2, .code = 'A'}, {.col = 3, .row = 1, .code = 'C'},
        {.col = 0, .row = 24, .code = ' ', .set = kCleared}}},
  });
}

TEST(VideotexDecoder, PositioningAndTheStatusRow) {
  RunCases({
      // US resets the attributes: A is white although red was asked.
      {"US row column, attributes reset", kFf + Esc(0x41) + Us(5, 10) + "A",
       {{.col = 10, .row = 5, .code = 'A'}}, std::pair{11, 5}},
      // Two digits are the row; the column is the first, and "12B" is text.
      {"US with the row in decimal", kFf + C({0x1F, 0x30, 0x37, 0x31, 0x32}) + "B",
       {{.col = 0, .row = 7, .code = '1'}, {.col = 2, .row = 7, .code = 'B'}}, std::pair{3, 7}},
      {"RS homes and resets", kFf + Us(9, 9) + Esc(0x42) + C({0x1E}) + "R", {{.col = 0, .row = 1, .code = 'R'}}},
      // US into row 0 keeps where the cursor was and the green foreground;
      // the LF that leaves row 0 brings both back.
      {"LF leaves row 0 for where the cursor was", kFf + Us(3, 4) + Esc(0x42) + Us(0, 0) + "S" + C({0x0A}) + "T",
       {{.col = 0, .row = 0, .code = 'S'}, {.col = 4, .row = 3, .code = 'T', .ink = kGreen}}},
      // Columns 36 to 38 keep nothing; the cursor stays at 39, which shows
      // the last character.
      {"row 0 does not wrap", kFf + Us(0, 34) + "ABCDEFG",
       {{.col = 34, .row = 0, .code = 'A'}, {.col = 35, .row = 0, .code = 'B'}, {.col = 39, .row = 0, .code = 'G'},
        {.col = 0, .row = 1, .code = ' ', .set = kCleared}},
       std::pair{39, 0}},
      {"FF clears rows 1..24 only", Us(0, 0) + "S" + Us(4, 4) + "P" + kFf,
       {{.col = 0, .row = 0, .code = 'S'}, {.col = 4, .row = 4, .code = ' ', .set = kCleared}}, std::pair{0, 1}},
      // CSI: absolute position (row;column), relative moves that stop at
      // the edges; the attributes stay.
      {"CSI positions and moves", kFf + Esc(0x41) + C({0x1B, 0x5B}) + "5;10H" + "A" + C({0x1B, 0x5B}) + "3B" + "B" +
                                      C({0x1B, 0x5B}) + "50C" + "C" + C({0x1B, 0x5B}) + "H" + "D",
       {{.col = 9, .row = 5, .code = 'A', .ink = kRed}, {.col = 10, .row = 8, .code = 'B', .ink = kRed},
        {.col = 39, .row = 8, .code = 'C', .ink = kRed}, {.col = 0, .row = 1, .code = 'D', .ink = kRed}}},
      {"CSI erases to the end of the row", kFf + "ABCDE" + C({0x0D, 0x09, 0x09, 0x1B, 0x5B, 0x4B}),
       {{.col = 1, .row = 1, .code = 'B'}, {.col = 2, .row = 1, .code = ' ', .set = kCleared}, {.col = 4, .row = 1, .code = ' ', .set = kCleared}},
       std::pair{2, 1}},
      // Deleting one character at B pulls C D E left and blanks column 0;
      // inserting at column 0 does nothing.
      {"CSI deletes characters, and inserts none", kFf + "ABCDE" + C({0x0D, 0x09, 0x1B, 0x5B}) + "1P" + C({0x0D, 0x1B, 0x5B}) + "2@",
       {{.col = 0, .row = 1, .code = ' ', .set = kCleared}, {.col = 1, .row = 1, .code = 'C'}, {.col = 3, .row = 1, .code = 'E'},
        {.col = 4, .row = 1, .code = ' ', .set = kCleared}}},
      // Deleting three from column 5 of ABCDEFGHIJ leaves column 0 alone.
      {"CSI deletes three characters", kFf + "ABCDEFGHIJ" + C({0x1B, 0x5B}) + "1;6H" + C({0x1B, 0x5B}) + "3P",
       {{.col = 0, .row = 1, .code = 'A'}, {.col = 5, .row = 1, .code = 'I'}, {.col = 7, .row = 1, .code = ' ', .set = kCleared}}},
      {"CSI 2J clears rows 1..24, not row 0, and leaves the cursor", kFf + Us(0, 0) + "S" + C({0x0A}) + Us(3, 3) + "XY" + C({0x1B, 0x5B}) + "2J",
       {{.col = 0, .row = 0, .code = 'S'}, {.col = 3, .row = 3, .code = ' ', .set = kCleared}}, std::pair{5, 3}},
  });
}

TEST(VideotexDecoder, RepetitionAndCancel) {
  RunCases({
      {"REP repeats the last character", kFf + "A" + Rep(3),
       {{.col = 0, .row = 1, .code = 'A'}, {.col = 3, .row = 1, .code = 'A'}, {.col = 4, .row = 1, .code = ' ', .set = kCleared}},
       std::pair{4, 1}},
      // x at column 38, then four more: 39, then 0, 1, 2 of the next row.
      {"REP across a row end", kFf + Us(2, 38) + "x" + Rep(4),
       {{.col = 38, .row = 2, .code = 'x'}, {.col = 39, .row = 2, .code = 'x'}, {.col = 0, .row = 3, .code = 'x'},
        {.col = 2, .row = 3, .code = 'x'}, {.col = 3, .row = 3, .code = ' ', .set = kCleared}},
       std::pair{3, 3}},
      {"REP after a positioning repeats the character sent before it", kFf + "Q" + Us(6, 0) + Rep(2),
       {{.col = 0, .row = 6, .code = 'Q'}, {.col = 1, .row = 6, .code = 'Q'}}},
      {"CAN clears from the cursor, which stays", kFf + "ABCDEF" + C({0x08, 0x08, 0x08}) + kCan,
       {{.col = 2, .row = 1, .code = 'C'}, {.col = 3, .row = 1, .code = ' '}, {.col = 5, .row = 1, .code = ' '}},
       std::pair{3, 1}},
      // The blue background waits for a delimiter; CAN's spaces are none,
      // and the space after them is the one.
      {"CAN after a zone attribute", kFf + "AB" + Esc(0x54) + kCan + " C",
       {{.col = 1, .row = 1, .code = 'B'}, {.col = 2, .row = 1, .paper = kBlue}, {.col = 3, .row = 1, .code = 'C', .paper = kBlue},
        {.col = 4, .row = 1, .paper = kBlue}, {.col = 39, .row = 1, .paper = kBlue}},
       std::pair{4, 1}},
      {"CAN in mosaic mode: mosaic spaces on the background in force", kFf + kSo + Esc(0x51) + C({0x21}) + kCan,
       {{.col = 0, .row = 1, .code = 0x21, .set = CharacterSet::kG1, .paper = kRed},
        {.col = 1, .row = 1, .code = ' ', .set = CharacterSet::kG1, .paper = kRed},
        {.col = 39, .row = 1, .code = ' ', .set = CharacterSet::kG1, .paper = kRed}}},
  });
}

TEST(VideotexDecoder, ZoneAttributesAndDelimiters) {
  RunCases({
      // B comes after the blue code but before any space: it keeps the
      // zone on its left. The space after it is the delimiter, so C is on
      // blue; the black code and a space close the zone for D.
      {"a space after a zone attribute is a delimiter",
       kFf + "A" + Esc(0x54) + "B C" + Esc(0x50) + " D",
       {{.col = 1, .row = 1, .code = 'B'}, {.col = 2, .row = 1, .paper = kBlue},
        {.col = 3, .row = 1, .code = 'C', .paper = kBlue}, {.col = 5, .row = 1, .code = 'D'}}},
      // A delimiter written later in front of B changes B (up to the next
      // delimiter), not C behind the blue one.
      {"a delimiter changes the characters to its right",
       kFf + "A" + Esc(0x54) + "B C" + Us(1, 0) + Esc(0x52) + " ",
       {{.col = 0, .row = 1, .paper = kGreen}, {.col = 1, .row = 1, .code = 'B', .paper = kGreen},
        {.col = 3, .row = 1, .code = 'C', .paper = kBlue}}},
      // After US (black in force) b still shows the blue zone (the spaces
      // after a continue it); resending the masking state in force makes
      // the next space a delimiter.
      {"repeating the value in force still makes a delimiter",
       kFf + Esc(0x54) + " a   " + Us(1, 5) + "b" + Esc(0x5F) + " c",
       {{.col = 1, .row = 1, .code = 'a', .paper = kBlue}, {.col = 5, .row = 1, .code = 'b', .paper = kBlue},
        {.col = 7, .row = 1, .code = 'c'}}},
      // The cells between a and b were cleared by FF: mosaic spaces, which
      // end the zone.
      {"a zone stops at cleared cells", kFf + Esc(0x54) + " a" + Us(1, 5) + "b",
       {{.col = 1, .row = 1, .code = 'a', .paper = kBlue}, {.col = 2, .row = 1, .code = ' ', .set = kCleared},
        {.col = 5, .row = 1, .code = 'b'}}},
      {"underline and masking", kFf + Esc(0x5A) + " U" + Esc(0x59) + Esc(0x58) + " M",
       {{.col = 1, .row = 1, .code = 'U', .underlined = true}, {.col = 3, .row = 1, .code = 'M', .concealed = true}}},
      {"flashing and steady", kFf + Esc(0x48) + "F" + Esc(0x49) + "S",
       {{.col = 0, .row = 1, .code = 'F', .flashing = true}, {.col = 1, .row = 1, .code = 'S'}}},
      {"inverse", kFf + Esc(0x5D) + "I" + Esc(0x5C) + "N",
       {{.col = 0, .row = 1, .code = 'I', .ink = kBlack, .paper = kWhite}, {.col = 1, .row = 1, .code = 'N'}}},
      // A mosaic has its own background and passes it to the text after it.
      {"mosaics: serial background, passed on to text",
       kFf + kSo + Esc(0x41) + Esc(0x54) + C({0x21}) + kSi + "T",
       {{.col = 0, .row = 1, .code = 0x21, .set = CharacterSet::kG1, .ink = kRed, .paper = kBlue},
        {.col = 1, .row = 1, .code = 'T', .ink = kRed, .paper = kBlue}}},
      {"mosaics never show inverse or size; SO resets the size",
       kFf + Esc(0x4F) + kSo + Esc(0x5D) + Esc(0x4E) + C({0x7F}) + kSi + "a" + Esc(0x4E) + "b",
       {{.col = 0, .row = 1, .code = 0x7F, .set = CharacterSet::kG1}, {.col = 1, .row = 1, .code = 'a'},
        {.col = 2, .row = 1, .code = 'b', .size = kDoubleWidth}, {.col = 3, .row = 1, .code = 'b', .size = kDoubleWidth, .right = true}}},
  });
}

TEST(VideotexDecoder, DoubleSize) {
  const uint8_t kTall = kDoubleHeight;
  RunCases({
      {"double height covers the row above", kFf + Us(5, 3) + Esc(0x4D) + "H",
       {{.col = 3, .row = 5, .code = 'H', .size = kTall}, {.col = 3, .row = 4, .code = 'H', .size = kTall, .upper = true}},
       std::pair{4, 5}},
      {"double size covers four cells and moves two columns", kFf + Us(5, 3) + Esc(0x4F) + "S",
       {{.col = 3, .row = 5, .code = 'S', .size = kDoubleSize}, {.col = 4, .row = 5, .code = 'S', .size = kDoubleSize, .right = true},
        {.col = 3, .row = 4, .code = 'S', .size = kDoubleSize, .upper = true},
        {.col = 4, .row = 4, .code = 'S', .size = kDoubleSize, .upper = true, .right = true}},
       std::pair{5, 5}},
      {"no double height in row 1", kFf + Us(0, 0) + "S" + Us(1, 0) + Esc(0x4D) + "H",
       {{.col = 0, .row = 1, .code = 'H'}, {.col = 0, .row = 0, .code = 'S'}}},
      {"no double height in row 1 in roll mode either", kFf + kRollOn + Us(0, 0) + "S" + Us(1, 0) + Esc(0x4D) + "H",
       {{.col = 0, .row = 1, .code = 'H'}, {.col = 0, .row = 0, .code = 'S'}}},
      // The firmware: in page mode the character after a double-height one
      // that ends row 23 or 24 goes to row 2.
      {"page mode: double height ending row 23", kFf + Us(23, 39) + Esc(0x4D) + "HI",
       {{.col = 39, .row = 23, .code = 'H', .size = kTall}, {.col = 0, .row = 2, .code = 'I', .size = kTall},
        {.col = 0, .row = 1, .code = 'I', .size = kTall, .upper = true}},
       std::pair{1, 2}},
      {"page mode: double height ending row 24", kFf + Us(24, 39) + Esc(0x4D) + "HI",
       {{.col = 39, .row = 24, .code = 'H', .size = kTall}, {.col = 39, .row = 23, .code = 'H', .size = kTall, .upper = true},
        {.col = 0, .row = 2, .code = 'I', .size = kTall}},
       std::pair{1, 2}},
      // Roll mode: ending row 23 scrolls once, ending row 24 twice.
      {"roll mode: double height ending row 23", kFf + kRollOn + Us(23, 39) + Esc(0x4D) + "HI",
       {{.col = 39, .row = 22, .code = 'H', .size = kTall}, {.col = 39, .row = 21, .code = 'H', .size = kTall, .upper = true},
        {.col = 39, .row = 23, .code = ' ', .set = kCleared}, {.col = 0, .row = 24, .code = 'I', .size = kTall},
        {.col = 0, .row = 23, .code = 'I', .size = kTall, .upper = true}},
       std::pair{1, 24}},
      {"roll mode: double height ending row 24", kFf + kRollOn + Us(24, 39) + Esc(0x4D) + "H",
       {{.col = 39, .row = 22, .code = 'H', .size = kTall}, {.col = 39, .row = 21, .code = 'H', .size = kTall, .upper = true},
        {.col = 39, .row = 24, .code = ' ', .set = kCleared}},
       std::pair{0, 24}},
      {"double width in column 39 shows at normal width", kFf + Us(3, 39) + Esc(0x4E) + "W",
       {{.col = 39, .row = 3, .code = 'W'}, {.col = 0, .row = 4, .code = ' ', .set = kCleared}}, std::pair{0, 4}},
  });
}

TEST(VideotexDecoder, SupplementarySetAndProtocolSequences) {
  RunCases({
      {"SS2: a diacritic over the letter after it, REP repeats both", kFf + C({0x19, 0x42}) + "e" + Rep(1),
       {{.col = 0, .row = 1, .code = 'e', .accent = 0x42}, {.col = 1, .row = 1, .code = 'e', .accent = 0x42}},
       std::pair{2, 1}},
      {"SS2: a symbol", kFf + C({0x19, 0x23}) + "1", {{.col = 0, .row = 1, .code = 0x23, .set = CharacterSet::kG2},
                                                     {.col = 1, .row = 1, .code = '1'}}},
      // Status probe, speed command, a PRO3 sequence, reset and the roll
      // codes: nothing shows.
      {"protocol sequences show nothing",
       kFf + "A" + C({0x1B, 0x39, 0x70, 0x1B, 0x3A, 0x6B, 0x64, 0x1B, 0x3B, 0x60, 0x58, 0x52, 0x1B, 0x39, 0x7F}) +
           kRollOn + C({0x1B, 0x3A, 0x6A, 0x43}) + "B",
       {{.col = 0, .row = 1, .code = 'A'}, {.col = 1, .row = 1, .code = 'B'}, {.col = 2, .row = 1, .code = ' ', .set = kCleared}},
       std::pair{2, 1}},
      {"the bytes after the transparency prefix are passed by",
       kFf + C({0x1B, 0x3A, 0x66, 0x02}) + "XYZ", {{.col = 0, .row = 1, .code = 'Z'}}, std::pair{1, 1}},
      {"the parity bit is dropped", kFf + C({0xC1}), {{.col = 0, .row = 1, .code = 'A'}}},
  });
}

TEST(VideotexDecoder, RollModeCodesAndReset) {
  auto t = std::make_unique<MinitelTerminal>();
  Feed(*t, kRollOn);
  EXPECT_TRUE(t->roll);
  Feed(*t, C({0x1B, 0x39, 0x7F}));  // reset
  EXPECT_FALSE(t->roll);
  Feed(*t, kRollOn + C({0x1B, 0x3A, 0x6A, 0x43}));
  EXPECT_FALSE(t->roll);
}

// The pixels of a mosaic by the rule of its blocks (bit 0 top left ... bit
// 5 bottom right; rows of 3, 4 and 3 pixels, columns of 4): separated
// blocks lose their left column and their bottom row.
CellBitmap MosaicPixels(int blocks, bool separated) {
  constexpr int kBandEnd[3] = {3, 7, 10};
  CellBitmap pixels{};
  for (int y = 0, band = 0; y < 10; ++y) {
    if (y == kBandEnd[band]) ++band;
    if (separated && y == kBandEnd[band] - 1) continue;
    const uint8_t left = separated ? 0x70 : 0xF0;
    const uint8_t right = separated ? 0x07 : 0x0F;
    if (blocks & (1 << (band * 2))) pixels[y] |= left;
    if (blocks & (2 << (band * 2))) pixels[y] |= right;
  }
  return pixels;
}

// Streams a Minitel 1B plays otherwise than a simple reading of videotex
// would have it, each from power-up (page mode, cursor at row 1, column 0).
TEST(VideotexDecoder, WhatAMinitel1BDoesWithAwkwardStreams) {
  const CellBitmap kLowLine = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  constexpr CharacterSet kG1 = CharacterSet::kG1;
  constexpr CharacterSet kG2 = CharacterSet::kG2;
  RunCases({
      // 0x40..0x5E are the mosaics of 0x60..0x7E: 0x40 the bottom right
      // block alone, 0x41 with the top left, 0x4E blocks 1, 2, 3 and 5,
      // 0x5E blocks 1 to 5.
      {"mosaic codes 0x40..0x5E", C({0x0E, 0x40, 0x41, 0x4E, 0x5E}),
       {{.col = 0, .row = 1, .code = 0x40, .set = kG1, .pixels = MosaicPixels(0x20, false)},
        {.col = 1, .row = 1, .code = 0x41, .set = kG1, .pixels = MosaicPixels(0x21, false)},
        {.col = 2, .row = 1, .code = 0x4E, .set = kG1, .pixels = MosaicPixels(0x2E, false)},
        {.col = 3, .row = 1, .code = 0x5E, .set = kG1, .pixels = MosaicPixels(0x3E, false)}}},
      {"a separated mosaic", C({0x0E, 0x1B, 0x5A, 0x7F}),
       {{.col = 0, .row = 1, .code = 0x7F, .set = kG1, .pixels = MosaicPixels(0x3F, true)}}},
      {"double size on row 1 shows normal", C({0x1B, 0x4F, 0x41}),
       {{.col = 0, .row = 1, .code = 'A'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"double height on row 1 shows normal", C({0x1B, 0x4D, 0x41}), {{.col = 0, .row = 1, .code = 'A'}},
       std::pair{1, 1}},
      {"the space that starts lining is not underlined", C({0x1B, 0x5A, 0x20, 0x41}),
       {{.col = 0, .row = 1}, {.col = 1, .row = 1, .code = 'A', .underlined = true}}},
      // The blue code waits; the mosaic takes it, so that it waits no more:
      // the space on row 2 is no delimiter and shows the black of the
      // cleared cell before it.
      {"a background a mosaic took waits no more", C({0x1B, 0x54, 0x0E, 0x39, 0x0F, 0x0A, 0x20}),
       {{.col = 0, .row = 1, .code = 0x39, .set = kG1, .paper = kBlue}, {.col = 1, .row = 2}}, std::pair{2, 2}},
      {"US and two digits: row 14", C({0x1F, 0x31, 0x34, 0x32}), {{.col = 0, .row = 14, .code = '2'}},
       std::pair{1, 14}},
      {"US to row 30 in decimal is ignored", C({0x1F, 0x33, 0x30, 0x46}),
       {{.col = 0, .row = 1, .code = 'F'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"US, a digit and a letter is ignored", C({0x1F, 0x31, 0x46, 0x60}),
       {{.col = 0, .row = 1, .code = 0x60}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"REP and a byte below 0x40", C({0x41, 0x12, 0x29}),
       {{.col = 0, .row = 1, .code = 'A'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"SS2 and a code without a G2 character", C({0x19, 0x49}),
       {{.col = 0, .row = 1, .code = 0x49, .set = kG2, .pixels = kLowLine}}, std::pair{1, 1}},
      // A diacritic over a capital, a digit, a sign or a space shows the
      // bare character; over a lower-case vowel it shows.
      {"acute E", C({0x19, 0x42, 0x45}), {{.col = 0, .row = 1, .code = 'E', .accent = 0x42, .pixels = TextShape('E')}}},
      {"cedilla C", C({0x19, 0x4B, 0x43}), {{.col = 0, .row = 1, .code = 'C', .accent = 0x4B, .pixels = TextShape('C')}}},
      {"grave -", C({0x19, 0x41, 0x2D}), {{.col = 0, .row = 1, .code = '-', .accent = 0x41, .pixels = TextShape('-')}}},
      {"grave space", C({0x19, 0x41, 0x20}), {{.col = 0, .row = 1, .code = ' ', .accent = 0x41, .pixels = CellBitmap{}}},
       std::pair{1, 1}},
      {"CSI M leaves the cursor in column 0", C({0x41, 0x1B, 0x5B, 0x4D, 0x44}),
       {{.col = 0, .row = 1, .code = 'D'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"CSI L leaves the cursor in column 0", C({0x4D, 0x1B, 0x5B, 0x4C, 0x45}),
       {{.col = 0, .row = 1, .code = 'E'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}, {.col = 0, .row = 2, .code = 'M'}},
       std::pair{1, 1}},
      {"CAN with a background waiting", C({0x1B, 0x51, 0x18}), {{.col = 0, .row = 1}, {.col = 39, .row = 1}},
       std::pair{0, 1}},
      {"CAN with lining waiting", C({0x1B, 0x5A, 0x18}), {{.col = 0, .row = 1}, {.col = 39, .row = 1}}, std::pair{0, 1}},
      {"ESC 0x2D 0x2D 0x41 is one sequence", C({0x1B, 0x2D, 0x2D, 0x41, 0x42}), {{.col = 0, .row = 1, .code = 'B'}},
       std::pair{1, 1}},
      {"ESC 0x20 0x49", C({0x1B, 0x20, 0x49, 0x41}), {{.col = 0, .row = 1, .code = 'A'}}, std::pair{1, 1}},
      {"ESC 0x24 0x75", C({0x1B, 0x24, 0x75, 0x41}), {{.col = 0, .row = 1, .code = 'A'}}, std::pair{1, 1}},
      {"SS3 takes the byte after it", C({0x1D, 0x33}), {{.col = 0, .row = 1, .code = ' ', .set = kCleared}},
       std::pair{0, 1}},
      // US 0x5E 0x41 names row 30: it moves nothing, and Z is written
      // where the cursor was.
      {"US after SEP", C({0x13, 0x1F, 0x5E, 0x41, 0x5A}),
       {{.col = 0, .row = 1, .code = 'Z'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"US after SEP positions", C({0x13, 0x1F, 0x45, 0x42, 0x5A}), {{.col = 1, .row = 5, .code = 'Z'}}},
      // US 0x40 0x5F: row 0, column 30; R would be the 37th column.
      {"the last four columns of the status row", C({0x1F, 0x40, 0x5F, 0x6A, 0x4A, 0x4B, 0x7A, 0x33, 0x51, 0x52}),
       {{.col = 30, .row = 0, .code = 'j'}, {.col = 35, .row = 0, .code = 'Q'},
        {.col = 36, .row = 0, .code = ' ', .ink = kBlack}}},
      {"double width in the last column", C({0x1F, 0x41, 0x68, 0x1B, 0x4E, 0x72}),
       {{.col = 39, .row = 1, .code = 'r'}}, std::pair{0, 2}},
  });
}

// The 1B's ways where the measured streams do not go: other sets, colours,
// counts and neighbours; and a page for a Minitel 2 played without them.
TEST(VideotexDecoder, The1BsWaysBeyondTheirSmallestStreams) {
  const uint8_t kTall = kDoubleHeight;
  constexpr CharacterSet kG1 = CharacterSet::kG1;
  constexpr CharacterSet kG2 = CharacterSet::kG2;
  const CellBitmap kFull = [] {
    CellBitmap full;
    full.fill(0xFF);
    return full;
  }();
  // The right half of a double-width character at single width: the
  // shape's right four pixel columns in the cell's left four.
  const auto narrow_right = [](uint8_t code) {
    CellBitmap bitmap{};
    for (int y = 0; y < kCellHeight; ++y) bitmap[y] = static_cast<uint8_t>((TextShape(code)[y] << 4) & 0xF0);
    return bitmap;
  };
  const std::string csi = C({0x1B, 0x5B});
  RunCases({
      {"SUB in mosaic mode: the full mosaic, red", C({0x0E, 0x1B, 0x41, 0x1A}),
       {{.col = 0, .row = 1, .code = 0x7F, .set = kG1, .ink = kRed, .pixels = kFull}}, std::pair{1, 1}},
      {"SUB ends a CSI sequence", csi + "2" + C({0x1A}) + "A",
       {{.col = 0, .row = 1, .code = 0x7F, .pixels = kFull}, {.col = 1, .row = 1, .code = 'A'}}},
      {"SYN and a diacritic wait for the letter", C({0x16, 0x42}) + "e", {{.col = 0, .row = 1, .code = 'e', .accent = 0x42}},
       std::pair{1, 1}},
      {"ESC 0x36 and a control: the control acts", C({0x1B, 0x36, 0x0A}) + "A", {{.col = 0, .row = 2, .code = 'A'}}},
      // FF, LF and the colour code inside do nothing.
      {"ESC 0x25 holds back controls until ESC 0x2F 0x3F",
       C({0x1B, 0x25, 0x41}) + "B" + C({0x0C, 0x0A, 0x1B, 0x41, 0x1B, 0x2F, 0x3F}) + "C",
       {{.col = 0, .row = 1, .code = 'C'}, {.col = 1, .row = 1, .code = ' ', .set = kCleared}}, std::pair{1, 1}},
      {"ESC 0x25 and at once its ending", C({0x1B, 0x25, 0x1B, 0x25, 0x40}) + "D", {{.col = 0, .row = 1, .code = 'D'}}},
      {"SS2 0x4D and a letter: the letter alone", C({0x19, 0x4D}) + "eZ",
       {{.col = 0, .row = 1, .code = 'e'}, {.col = 1, .row = 1, .code = 'Z'}}, std::pair{2, 1}},
      {"SS2 waits across ESC 0x61", C({0x19, 0x1B, 0x61, 0x23}), {{.col = 0, .row = 1, .code = 0x23, .set = kG2}},
       std::pair{1, 1}},
      {"ESC, intermediates and NUL up to the final byte", C({0x1B, 0x20, 0x21, 0x00, 0x22, 0x41}) + "B",
       {{.col = 0, .row = 1, .code = 'B'}}, std::pair{1, 1}},
      {"a control ends ESC and its intermediates, and acts", C({0x1B, 0x21, 0x0A}) + "B", {{.col = 0, .row = 2, .code = 'B'}}},
      {"REP after FF repeats the last character", "A" + kFf + Rep(1), {{.col = 0, .row = 1, .code = 'A'}},
       std::pair{1, 1}},
      // A double-width B written over the right half of a double-width A:
      // column 1 still shows A's right half; B's left half moves to column 2
      // and its right half, at single width, into the cleared column 3.
      {"double-width halves pair up from the left", C({0x1B, 0x4E}) + "A" + C({0x08}) + "B",
       {{.col = 0, .row = 1, .code = 'A', .size = kDoubleWidth},
        {.col = 1, .row = 1, .code = 'A', .size = kDoubleWidth, .right = true},
        {.col = 2, .row = 1, .code = 'B', .size = kDoubleWidth},
        {.col = 3, .row = 1, .code = 'B', .size = kDoubleWidth, .right = true, .pixels = narrow_right('B')}},
       std::pair{3, 1}},
      // A double-height B one row under a double-height A: row 5 shows B's
      // lower half, row 6 its upper half.
      {"double-height halves pair up from the top", Us(5, 3) + Esc(0x4D) + "A" + Us(6, 3) + Esc(0x4D) + "B",
       {{.col = 3, .row = 4, .code = 'A', .size = kTall, .upper = true},
        {.col = 3, .row = 5, .code = 'B', .size = kTall},
        {.col = 3, .row = 6, .code = 'B', .size = kTall, .upper = true}}},
      {"double size at column 39 shows double height", Us(6, 39) + Esc(0x4F) + "K",
       {{.col = 39, .row = 5, .code = 'K', .size = kTall, .upper = true}, {.col = 39, .row = 6, .code = 'K', .size = kTall}}},
      {"row 0: REP stays at column 39", Us(0, 38) + "X" + Rep(3), {{.col = 39, .row = 0, .code = 'X'}}, std::pair{39, 0}},
      {"CAN at column 39 in mosaic mode on blue", Us(2, 0) + "L" + Us(2, 39) + C({0x0E, 0x1B, 0x54, 0x18}),
       {{.col = 0, .row = 2, .code = ' ', .set = kG1, .paper = kBlue}, {.col = 39, .row = 2, .code = ' ', .set = kG1, .paper = kBlue}},
       std::pair{39, 2}},
      {"CAN with double height in text mode clears the row above from the cursor",
       Us(4, 0) + "ABCD" + Us(5, 2) + Esc(0x4D) + kCan,
       {{.col = 1, .row = 4, .code = 'B'}, {.col = 2, .row = 4, .code = ' '}, {.col = 3, .row = 4, .code = ' '}}},
      {"CAN with double height on row 1 leaves row 0", Us(0, 0) + "S" + C({0x0A}) + Esc(0x4D) + kCan,
       {{.col = 0, .row = 0, .code = 'S'}, {.col = 0, .row = 1, .code = ' '}}},
      // Rows 2, 3 and 4 move down three rows; rows 3 and 4 keep theirs.
      {"CSI 3 L blanks only the cursor's row", Us(3, 0) + "X" + Us(4, 0) + "Y" + Us(2, 0) + csi + "3L",
       {{.col = 0, .row = 2, .code = ' ', .set = kCleared}, {.col = 0, .row = 3, .code = 'X'}, {.col = 0, .row = 4, .code = 'Y'},
        {.col = 0, .row = 6, .code = 'X'}, {.col = 0, .row = 7, .code = 'Y'}},
       std::pair{0, 2}},
      {"CSI 5 P at column 39 deletes one character", "A" + csi + "1;40H" + csi + "5P",
       {{.col = 0, .row = 1, .code = ' ', .set = kCleared}}},
      {"flashing inverse red: a red cell", C({0x1B, 0x41, 0x1B, 0x48, 0x1B, 0x5D}) + "M",
       {{.col = 0, .row = 1, .code = 'M', .ink = kRed, .paper = kRed, .flashing = true}}},
      // The space at column 34 opens a green zone, which columns 36 to 38
      // hand on to the E at column 39 (B, C and D are not kept).
      {"row 0: columns 36 and 37 in the zone's background of column 35", Us(0, 34) + Esc(0x52) + " ABCDE",
       {{.col = 35, .row = 0, .code = 'A', .paper = kGreen}, {.col = 36, .row = 0, .ink = kGreen, .paper = kGreen},
        {.col = 37, .row = 0, .ink = kGreen, .paper = kGreen}, {.col = 39, .row = 0, .code = 'E', .paper = kGreen}}},
      // A designation of G'0 makes the page one for a Minitel 2.
      {"a page for a Minitel 2: SUB does nothing, CAN at column 39 leaves column 0",
       C({0x1B, 0x28, 0x20, 0x42, 0x1B, 0x28, 0x40}) + "L" + Us(1, 39) + kCan + C({0x1A}),
       {{.col = 0, .row = 1, .code = 'L'}, {.col = 39, .row = 1, .code = ' '}}, std::pair{39, 1}},
  });
}

TEST(VideotexDecoder, TheShapesAreTheTerminalsAndDoubleSizeEnlargesThem) {
  // 'A' at normal size, then at double size on row 3: its upper left cell
  // shows the left half of the upper five pixel rows, each pixel doubled.
  auto t = std::make_unique<MinitelTerminal>();
  Feed(*t, C({0x41, 0x1F, 0x43, 0x41, 0x1B, 0x4F, 0x41}));
  const CellBitmap a = TextShape('A');
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 0, 1)), a);
  CellBitmap upper_left{};
  for (int y = 0; y < 10; ++y) {
    const uint8_t source = a[y / 2];
    for (int x = 0; x < 8; ++x) {
      if (source & (0x80 >> (x / 2))) upper_left[y] |= static_cast<uint8_t>(0x80 >> x);
    }
  }
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 0, 2)), upper_left);
  EXPECT_NE(a, CellBitmap{});
}

TEST(VideotexDecoder, JpegDataIsReadToItsEndAndNothingElseIsTakenForIt) {
  RunCases({
      // A comment segment holding 0xFF 0xD9 is passed by whole: the picture
      // ends at the marker after it, and A is text again. (The data holds
      // no picture: nothing is drawn.)
      {"a photo's segments", C({0x0C, 0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 0xFF, 0xD9, 0xFF, 0xD9}) + "A",
       {{.col = 0, .row = 1, .code = 'A'}}, std::pair{1, 1}},
      // 0xFF 0xD8 and no marker after it: DEL (the full block) and X, as
      // seven bits; then DEL and A.
      {"not a photo", C({0x0C, 0xFF, 0xD8, 0x41, 0xFF}) + "A",
       {{.col = 0, .row = 1, .code = 0x7F}, {.col = 1, .row = 1, .code = 'X'}, {.col = 2, .row = 1, .code = 'A'},
        {.col = 3, .row = 1, .code = 0x7F}, {.col = 4, .row = 1, .code = 'A'}},
       std::pair{5, 1}},
  });
  auto t = std::make_unique<MinitelTerminal>();
  Feed(*t, C({0x0C, 0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 0xFF, 0xD9, 0xFF, 0xD9}));
  EXPECT_TRUE(t->screen.photos.empty());
  EXPECT_EQ(t->undrawn, kUndrawnPhoto);
  // Bytes that might start a photo and are the end of the stream are played.
  Feed(*t, C({0xFF}));
  EndOfStream(*t);
  EXPECT_EQ(ShowCell(t->screen, 0, 1).cell.code, 0x7F);
  // 0xFF 0xD8 0xFF at the end: DEL, X, and the last DEL, which could itself
  // have started a photo, all played.
  ResetTerminal(*t);
  Feed(*t, C({0x0C, 0x41, 0xFF, 0xD8, 0xFF}));
  EndOfStream(*t);
  EXPECT_EQ(ShowCell(t->screen, 0, 1).cell.code, 'A');
  EXPECT_EQ(ShowCell(t->screen, 1, 1).cell.code, 0x7F);
  EXPECT_EQ(ShowCell(t->screen, 2, 1).cell.code, 'X');
  EXPECT_EQ(ShowCell(t->screen, 3, 1).cell.code, 0x7F);
}

// ---------------------------------------------------------------------------
// DRCS

const std::string kHeaderG0 = C({0x1F, 0x23, 0x20, 0x20, 0x20, 0x42, 0x49});
const std::string kHeaderG1 = C({0x1F, 0x23, 0x20, 0x20, 0x20, 0x43, 0x49});
const std::string kEndLoading = C({0x1F, 0x5A, 0x5A});
const std::string kDesignateG0Drcs = C({0x1B, 0x28, 0x20, 0x42});
const std::string kDesignateG0 = C({0x1B, 0x28, 0x40});
const std::string kDesignateG1Drcs = C({0x1B, 0x29, 0x20, 0x43});
std::string Define(int code) { return C({0x1F, 0x23, code}); }

// 0x7F 0x70: 6 + 2 lit bits, the whole first pixel row. 14 bytes of 0x7F
// light all 80 pixels (the last byte's two upper bits).
const std::string kTopRow = C({0x30, 0x7F, 0x70});
const std::string kFull = C({0x30}) + std::string(14, '\x7F');

TEST(VideotexDecoder, DrcsDefinitionsFillTheSetNamedByTheHeader) {
  auto t = std::make_unique<MinitelTerminal>();
  // G'0 0x21 the top row, 0x22 blank (0x30 alone), 0x23 full; G'1 0x7E:
  // row 9 = 0x03, the last two bits (byte 14 = 0x40 + 0x03 x 16 = 0x70).
  Feed(*t, kHeaderG0 + Define(0x21) + kTopRow + C({0x30}) + kFull + kHeaderG1 + Define(0x7E) + C({0x30}) +
               std::string(13, '\x40') + C({0x70}) + kEndLoading);
  EXPECT_EQ(t->screen.drcs[0][0], (DrcsPattern{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t->screen.drcs[0][1], DrcsPattern{});
  EXPECT_EQ(t->screen.drcs[0][2], (DrcsPattern{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(t->screen.drcs[1][0x7E - 0x21], (DrcsPattern{0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03}));
  EXPECT_EQ(t->screen.drcs[1][0], DrcsPattern{});
  // Nothing of the loading shows, and the cursor has not moved.
  EXPECT_EQ(ShowCell(t->screen, 0, 1).cell.code, ' ');
  EXPECT_EQ(t->col, 0);
  EXPECT_EQ(t->row, 1);
}

TEST(VideotexDecoder, DrcsCharactersShowTheirSetAndRedefinitionChangesTheScreen) {
  auto t = std::make_unique<MinitelTerminal>();
  Feed(*t, kFf + kHeaderG0 + Define(0x21) + kTopRow + kEndLoading + kDesignateG0Drcs + "!" + kDesignateG0 + "!" +
               kSo + kDesignateG1Drcs + "!" + C({0x1B, 0x29, 0x63}) + "!");
  const ShownCell drcs = ShowCell(t->screen, 0, 1);
  EXPECT_EQ(drcs.cell.set, CharacterSet::kDrcsG0);
  EXPECT_EQ(ShowCell(t->screen, 1, 1).cell.set, CharacterSet::kG0);
  EXPECT_EQ(ShowCell(t->screen, 2, 1).cell.set, CharacterSet::kDrcsG1);
  EXPECT_EQ(ShowCell(t->screen, 3, 1).cell.set, CharacterSet::kG1);
  EXPECT_EQ(CellInk(t->screen, drcs), (CellBitmap{0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // Redefined after it was drawn: the cell on screen takes the new shape.
  Feed(*t, kHeaderG0 + Define(0x21) + kFull + kEndLoading);
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 0, 1)),
            (CellBitmap{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  // A G'1 character never loaded shows nothing.
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 2, 1)), CellBitmap{});
  // The status row has the standard sets.
  Feed(*t, Us(0, 0) + "!");
  EXPECT_EQ(ShowCell(t->screen, 0, 0).cell.set, CharacterSet::kG0);
}

TEST(VideotexDecoder, CellInkOfMosaicsAndDoubleSize) {
  auto t = std::make_unique<MinitelTerminal>();
  // 0x21: top left block (rows 0..2, columns 0..3); 0x7F separated: every
  // block loses its left column and its bottom row.
  Feed(*t, kFf + kSo + C({0x21}) + Esc(0x5A) + C({0x7F}));
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 0, 1)), (CellBitmap{0xF0, 0xF0, 0xF0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 1, 1)),
            (CellBitmap{0x77, 0x77, 0, 0x77, 0x77, 0x77, 0, 0x77, 0x77, 0}));
  // A double-size DRCS character whose pattern lights the top-left pixel:
  // its upper-left cell shows a 2 x 2 square, the others nothing.
  Feed(*t, kHeaderG0 + Define(0x21) + C({0x30, 0x60}) + kEndLoading + kSi + Us(5, 0) + Esc(0x4F) + kDesignateG0Drcs + "!");
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 0, 4)), (CellBitmap{0xC0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 1, 4)), CellBitmap{});
  EXPECT_EQ(CellInk(t->screen, ShowCell(t->screen, 0, 5)), CellBitmap{});
}

}  // namespace
}  // namespace miralux::viewer
