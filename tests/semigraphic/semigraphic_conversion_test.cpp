// The semigraphic page at unit level: the opening and roll codes of a
// conversion, PutMosaicCell with its two-level pictures and run-sharing
// swaps, whole conversions of tiny pictures (blank cells, the window cut at
// 40 columns, rows below 24 in roll mode, the progress display), and the
// saving with its report line. Every expected byte is worked out by hand from
// the encoder's rules; the comments give the reasoning.
#include "semigraphic/semigraphic_conversion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "picture/geometry.h"
#include "picture/pcx_reader.h"
#include "roundtrip/screen_match.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "semigraphic/level_bar.h"
#include "support/byte_text.h"
#include "support/grey_pcx.h"
#include "support/run_program.h"
#include "videotex/encoder.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::Hex;
using testing::ScratchDir;
using Adjust = std::function<void(Settings&)>;

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string StreamBytes(CodeStream& stream) {
  RewindStream(stream);
  std::string bytes;
  uint8_t piece[1000];
  for (uint16_t got; (got = ReadStream(stream, piece, sizeof piece)) > 0;) {
    bytes.append(reinterpret_cast<const char*>(piece), got);
  }
  return bytes;
}

// Codes of the page.
const std::string kFf = "\x0C";
const std::string kEnterRoll = Bytes({0x1B, 0x3A, 0x69, 0x43});
const std::string kLeaveRoll = Bytes({0x1B, 0x3A, 0x6A, 0x43});
const std::string kModemPrefix = Bytes({0x1B, 0x3A, 0x66, 0x04});
const std::string kClearRow0 = Bytes({0x1F, 0x40, 0x41, 0x18});

// Luminances and their grey levels: 0 black (0), 100 magenta (3), 150 green
// (4), 170 cyan (5), 255 white (7).
constexpr uint8_t K = 0, M = 100, G = 150, C = 170, W = 255;

struct Page {
  std::string file;     // PictureCodes when the conversion has ended
  std::string live;     // what the live terminal received
  std::string console;  // console output, UTF-8
  ScreenModel model{};  // what the encoder believes the terminal shows at the end
};

// Converts a PCX picture through the calls of a run, from OpenPcx to the
// end of the conversion, with a live terminal attached.
Page ConvertPcx(const std::string& pcx, const Adjust& adjust) {
  ScratchDir dir;
  dir.Write("P.PCX", pcx);
  Settings settings;
  adjust(settings);
  Page page;
  platform::ConsoleCapture console;
  PcxReader reader;
  if (!OpenPcx(dir.File("P.PCX"), reader)) {
    ADD_FAILURE() << "the picture does not open: " << console.Text();
    return page;
  }
  Sampling sampling;
  PrepareGeometry(settings, reader.image, sampling);
  SemigraphicState state;
  SetupSemigraphic(settings, sampling, state);
  SkipToFirstRow(reader, sampling);
  Conversion conversion;
  conversion.live = [&page](std::string_view codes) { page.live += codes; };
  EXPECT_TRUE(ConvertSemigraphicPicture(conversion, settings, reader, sampling, state));
  ClosePcx(reader);
  page.file = StreamBytes(conversion.picture_codes);
  page.console = console.Text();
  page.model = conversion.model;
  return page;
}

// Converts a grey picture of `columns` from top to bottom.
Page Convert(const std::vector<uint8_t>& columns, int height, const Adjust& adjust) {
  return ConvertPcx(testing::GreyColumnsPcx(columns, height), adjust);
}

// ---------------------------------------------------------------------------
// Opening and closing codes

TEST(BeginConversion, ClearingAndRollCodesInTheFileAndOnTheLiveTerminal) {
  struct Case {
    const char* what;
    Adjust adjust;
    std::string file;
    std::string live;
    bool roll;
  };
  const std::string ff_roll = kFf + kEnterRoll + kLeaveRoll;
  const Case cases[] = {
      {"defaults: the screen is cleared", [](Settings&) {}, kFf, kFf, false},
      {"V0 and V", [](Settings& s) { s.V0 = 1; }, kClearRow0 + kFf, kClearRow0 + kFf, false},
      {"V0 alone", [](Settings& s) { s.V0 = 1, s.V = 0; }, kClearRow0, kClearRow0, false},
      {"neither V0 nor V", [](Settings& s) { s.V = 0; }, "", "", false},
      // vFactor x height + row: 24 + 1 = 25 stays on the page, 24 + 2 = 26 rolls.
      {"rows 1..24", [](Settings& s) { s.M = {0, 1, 40, 24}; }, kFf, kFf, false},
      {"rows 2..25", [](Settings& s) { s.M = {0, 2, 40, 24}; }, ff_roll, ff_roll, true},
      {"30 rows, R on", [](Settings& s) { s.M = {0, 1, 40, 30}; }, ff_roll, ff_roll, true},
      {"30 rows, R off: roll codes only live", [](Settings& s) { s.M = {0, 1, 40, 30}, s.R = 0; },
       kFf, ff_roll, true},
      {"30 rows, R and MM: the modem prefix only in the file",
       [](Settings& s) { s.M = {0, 1, 40, 30}, s.MM = 1; },
       kFf + kModemPrefix + kEnterRoll + kModemPrefix + kLeaveRoll, ff_roll, true},
      {"30 rows, MM without R", [](Settings& s) { s.M = {0, 1, 40, 30}, s.R = 0, s.MM = 1; }, kFf,
       ff_roll, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings;
    settings.DC = 1;  // roll mode must switch the wrap between rows 24 and 1 off
    c.adjust(settings);
    Conversion conversion;
    std::string live;
    conversion.live = [&live](std::string_view codes) { live += codes; };
    platform::ConsoleCapture console;
    BeginConversion(conversion, settings, false, 1, nullptr);
    EXPECT_EQ(console.Text(), "Conversion ...");
    EXPECT_EQ(conversion.roll_mode, c.roll);
    EXPECT_EQ(conversion.encoder.options.roll, c.roll);
    EXPECT_EQ(conversion.encoder.options.DC, !c.roll);
    EndRollMode(conversion, settings);
    EXPECT_EQ(Hex(StreamBytes(conversion.picture_codes)), Hex(c.file));
    EXPECT_EQ(Hex(live), Hex(c.live));
  }
}

TEST(BeginConversion, ResolvesCsiAndOvAndPlacesTheCursor) {
  struct Case {
    const char* what;
    Adjust adjust;
    bool drcs;
    uint8_t csi, ov;
    bool cursor_known;
    uint8_t cursor_row;
  };
  const Case cases[] = {
      {"defaults", [](Settings&) {}, false, 0, 1, true, 1},
      {"DRCS mode", [](Settings&) {}, true, 1, 1, true, 1},
      {"CSI given", [](Settings& s) { s.CSI = 1; }, false, 1, 1, true, 1},
      {"V off: OV follows", [](Settings& s) { s.V = 0; }, false, 0, 0, false, 0},
      {"V off, OV given", [](Settings& s) { s.V = 0, s.OV = 1; }, false, 0, 1, false, 0},
      {"V0 only: the cursor is home in row 0", [](Settings& s) { s.V = 0, s.V0 = 1; }, false, 0, 0,
       true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings settings;
    c.adjust(settings);
    Conversion conversion;
    platform::ConsoleCapture console;
    BeginConversion(conversion, settings, c.drcs, 1, nullptr);
    EXPECT_EQ(settings.CSI, c.csi);
    EXPECT_EQ(settings.OV, c.ov);
    EXPECT_EQ(conversion.encoder.options.CSI, c.csi != 0);
    EXPECT_EQ(conversion.encoder.cursor_known, c.cursor_known);
    EXPECT_EQ(conversion.encoder.cursor_row, c.cursor_row);
    EXPECT_EQ(conversion.encoder.cursor_col, 0);
  }
}

// ---------------------------------------------------------------------------
// PutMosaicCell

// A conversion opened with the default settings (the screen cleared, the
// cursor at column 0 of row 1) over a 320 x 200 picture, ready for cells.
struct CellBench {
  Settings settings;
  Sampling sampling;
  SemigraphicState state;
  Conversion conversion;
  platform::ConsoleCapture console;

  explicit CellBench(const Adjust& adjust = [](Settings&) {}) {
    adjust(settings);
    PcxImage image;
    image.width = 320;
    image.height = 200;
    PrepareGeometry(settings, image, sampling);
    SetupSemigraphic(settings, sampling, state);
    BeginConversion(conversion, settings, false, 1, nullptr);
  }
  // Writes cell k of row 1 with these (already adjusted) samples.
  void Put(int k, const CellSamples& samples) {
    state.cell_samples = samples;
    PutMosaicCell(conversion, settings, sampling, state, k, 1);
  }
  // The codes of the page once the pending run is sent.
  std::string Codes() {
    OutputSink(conversion, FlushPending(conversion.encoder));
    return StreamBytes(conversion.picture_codes);
  }
  const ScreenCell& Cell(uint8_t col) const { return CellAt(conversion.model, col, 1); }
};

TEST(PutMosaicCell, AUniformCellIsTheMosaicSpaceOnItsBackground) {
  // Level 3 everywhere: pattern 0x3F in 3 on 3 (with OG the pattern is 0 from
  // the start). The encoder writes the mosaic space on a magenta background:
  // SO, ESC 0x55, then the space when its run is sent.
  for (uint8_t og : {1, 0}) {
    SCOPED_TRACE(og ? "OG on" : "OG off");
    CellBench bench([og](Settings& s) { s.OG = og; });
    bench.Put(0, {M, M, M, M, M, M});
    EXPECT_EQ(Hex(bench.Codes()), Hex(kFf + Bytes({0x0E, 0x1B, 0x55, 0x20})));
    EXPECT_EQ(bench.Cell(0).ch, 0x20);
    EXPECT_EQ(attr::Background(bench.Cell(0).attributes), kMagenta);
    EXPECT_EQ(bench.state.grey_histogram, (GreyHistogram{0, 0, 0, 6, 0, 0, 0, 0}));
  }
}

TEST(PutMosaicCell, ChoosesTheFormThatSharesThePendingRun) {
  // The first cell, white on black with the left blocks set (pattern 0x15,
  // character 0x35), needs only SO from text white on black; its run is then
  // pending with foreground 7 and background 0.
  const CellSamples white_left = {W, K, W, K, W, K};
  struct Case {
    const char* what;
    std::vector<CellSamples> cells;
    std::string codes;
  };
  const Case cases[] = {
      // Black left on white: the run's foreground is the cell's background,
      // so the inverse form (0x2A, character 0x6A, white on black) is taken
      // and needs no attribute at all.
      {"run foreground = cell background", {white_left, {K, W, K, W, K, W}},
       Bytes({0x0E, 0x35, 0x6A})},
      // Black left on magenta: the run's background is the cell's
      // foreground; the inverse form is magenta on black, one code (ESC 0x45)
      // instead of two.
      {"run background = cell foreground", {white_left, {K, M, K, M, K, M}},
       Bytes({0x0E, 0x35, 0x1B, 0x45, 0x6A})},
      // After the swapped 0x6A, magenta left on cyan (pattern 0x15) shares no
      // colour with the run, but its inverse is the run's pattern 0x2A: it
      // becomes 0x6A in cyan on magenta (ESC 0x55, ESC 0x46).
      {"inverse pattern = run pattern", {white_left, {K, W, K, W, K, W}, {M, C, M, C, M, C}},
       Bytes({0x0E, 0x35, 0x6A, 0x1B, 0x55, 0x1B, 0x46, 0x6A})},
      // White left on magenta shares the foreground: nothing is swapped, only
      // the background changes (ESC 0x55) and 0x35 is sent again.
      {"a shared colour keeps the form", {white_left, {W, M, W, M, W, M}},
       Bytes({0x0E, 0x35, 0x1B, 0x55, 0x35})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CellBench bench;
    for (std::size_t k = 0; k < c.cells.size(); ++k) bench.Put(static_cast<int>(k), c.cells[k]);
    EXPECT_EQ(Hex(bench.Codes()), Hex(kFf + c.codes));
  }
}

TEST(PutMosaicCell, TwoLevelPicturesAreBlackAndWhiteWithWhiteInFront) {
  // L 50,50: levels 0..3 become black and 4..7 white, and the white level is
  // always the foreground (the pattern is inverted when it was behind).
  struct Case {
    const char* what;
    CellSamples samples;
    std::string codes;
    uint16_t black_blocks, white_blocks;
  };
  const Case cases[] = {
      // Levels 3 3 3 3 4 4: pattern 0x0F in black on white, inverted to 0x30
      // in white on black: character 0x70 after SO.
      {"lighter below", {M, M, M, M, G, G}, Bytes({0x0E, 0x70}), 4, 2},
      // Levels 4 4 4 4 3 3: pattern 0x0F already white on black: 0x2F.
      {"lighter above", {G, G, G, G, M, M}, Bytes({0x0E, 0x2F}), 2, 4},
      // Levels 7 7 0 0 7 7: pattern 0x33, character 0x73.
      {"black middle", {W, W, K, K, W, W}, Bytes({0x0E, 0x73}), 2, 4},
      // All level 4: white all over, the mosaic space on white.
      {"all light", {G, G, G, G, G, G}, Bytes({0x0E, 0x1B, 0x57, 0x20}), 0, 6},
      // All level 3: black all over, nothing written (OV).
      {"all dark", {M, M, M, M, M, M}, "", 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CellBench bench([](Settings& s) { s.L.black = 50, s.L.white = 50; });
    ASSERT_TRUE(bench.sampling.limits_close);
    bench.Put(0, c.samples);
    EXPECT_EQ(Hex(bench.Codes()), Hex(kFf + c.codes));
    EXPECT_EQ(bench.state.grey_histogram, (GreyHistogram{c.black_blocks, 0, 0, 0, 0, 0, 0, c.white_blocks}));
  }
}

// ---------------------------------------------------------------------------
// Whole conversions

TEST(ConvertSemigraphic, BlankCellsAndTheClearedScreen) {
  // A black cell, then a white one (M 0,1,2,1).
  struct Case {
    const char* what;
    Adjust adjust;
    std::string codes;
  };
  const Case cases[] = {
      // OV follows V: the black cell writes nothing, so the white one needs a
      // positioning: HT from column 0, then SO and the white background.
      {"defaults", [](Settings&) {}, Bytes({0x0C, 0x09, 0x0E, 0x1B, 0x57, 0x20})},
      // OV off: the black cell is the mosaic space after SO; it goes out
      // literally when the white background is needed, and the white space
      // after it too (two bytes are no gain for REP).
      {"OV off", [](Settings& s) { s.OV = 0; }, Bytes({0x0C, 0x0E, 0x20, 0x1B, 0x57, 0x20})},
      // V off: no FF and OV off; the cursor is unknown, so the first cell is
      // placed by RS (cost 1 + SO, below US's 3 + 1).
      {"V off", [](Settings& s) { s.V = 0; }, Bytes({0x1E, 0x0E, 0x20, 0x1B, 0x57, 0x20})},
      // V off, OV on: only the white cell, by RS and HT (5 bytes with its
      // attributes, US would be 6).
      {"V off, OV on", [](Settings& s) { s.V = 0, s.OV = 1; },
       Bytes({0x1E, 0x09, 0x0E, 0x1B, 0x57, 0x20})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Page page = Convert({0, 0, 255, 255}, 3, [&c](Settings& s) {
      s.M = {0, 1, 2, 1};
      c.adjust(s);
    });
    EXPECT_EQ(Hex(page.file), Hex(c.codes));
    EXPECT_EQ(Hex(page.live), Hex(c.codes));
  }
}

TEST(ConvertSemigraphic, LuminanceLimitsMakeATwoLevelPicture) {
  // Greys 100 and 200 (luminances 98 and 198) left and right of one cell.
  // Default limits: levels 3 and 6, pattern 0x15 in magenta on yellow: SO,
  // ESC 0x53, ESC 0x45, 0x35. L 50,50 (black 127, white 128): the samples
  // become 0 and 255, and the white right blocks come in front: 0x6A in
  // white on black, SO alone.
  const Page plain = Convert({100, 200}, 3, [](Settings& s) { s.M = {0, 1, 1, 1}; });
  EXPECT_EQ(Hex(plain.file), Hex(Bytes({0x0C, 0x0E, 0x1B, 0x53, 0x1B, 0x45, 0x35})));
  const Page two_level = Convert({100, 200}, 3, [](Settings& s) {
    s.M = {0, 1, 1, 1};
    s.L.black = 50, s.L.white = 50;
  });
  EXPECT_EQ(Hex(two_level.file), Hex(Bytes({0x0C, 0x0E, 0x6A})));
}

TEST(ConvertSemigraphic, AWindowPastColumn39IsCut) {
  // M 30,1,20,24 becomes 10 cells wide: a white picture fills columns 30..39
  // of every row. Row 1: US to (30, 1), SO, white background; its ten spaces
  // are held. Every next row: CAN (from the cursor at column 30, where the
  // spaces would start) and LF down to the next row's column 30 cost 2,
  // against the spaces and the US with its attributes. The last row's spaces
  // end the page as CAN.
  const Page page = Convert({255, 255}, 3, [](Settings& s) { s.M = {30, 1, 20, 24}; });
  const std::string expected = Bytes({0x0C, 0x1F, 0x41, 0x5F, 0x0E, 0x1B, 0x57}) +
                               Repeat(Bytes({0x18, 0x0A}), 23) + Bytes({0x18});
  EXPECT_EQ(Hex(page.file), Hex(expected));
}

TEST(ConvertSemigraphic, RowsBelow24AreDrawnOnRow24InRollMode) {
  // M 0,23,40,3: rows 23, 24 and 25, so the screen rolls. Row 23 is reached
  // by US 0x57 0x41 and gets SO and the white background. Every row is 39
  // white cells, then a last cell that decides how the next row is reached.
  struct Case {
    const char* what;
    std::vector<uint8_t> last_columns;  // the two pixel columns of cell 39
    std::string codes;                  // after FF, roll mode and the first cell's codes
  };
  const std::string rep38 = Bytes({0x12, 0x66});  // REP 38
  const Case cases[] = {
      // Black left and white right on cell 39 (0x35 with a black foreground,
      // ESC 0x40): its wrap brings the cursor to the next row, and below row
      // 24 the wrap scrolls, so no code places the next row. The 39 spaces
      // go out as a space and REP 38 (the character sent last was 0x35).
      {"the last character wraps", {0, 255},
       Bytes({0x20}) + rep38 + Bytes({0x1B, 0x40}) + Repeat(Bytes({0x35, 0x20}) + rep38, 2) +
           kLeaveRoll + Bytes({0x35})},
      // Cell 39 black (nothing written): row 24 is reached by HT from column
      // 39 of row 23; row 25 by LF after the spaces (REP 39, the last
      // character sent being a space) and CR.
      {"an empty last cell", {0, 0},
       Bytes({0x20}) + rep38 + Bytes({0x09, 0x12, 0x67, 0x0A, 0x0D}) + kLeaveRoll +
           Bytes({0x12, 0x67})},
      // All white: one run crosses rows 23 and 24 and is sent at 64 (space,
      // REP 63); the rest of row 24 is held, and at row 25 it becomes CAN,
      // which leaves the cursor in the row, so LF follows, then CR.
      {"a run of spaces to the row's end", {255, 255},
       Bytes({0x20, 0x12, 0x7F, 0x18, 0x0A, 0x0D}) + kLeaveRoll + Bytes({0x18})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> columns(78, 255);
    columns.insert(columns.end(), c.last_columns.begin(), c.last_columns.end());
    const Page page = Convert(columns, 3, [](Settings& s) { s.M = {0, 23, 40, 3}; });
    const std::string expected =
        kFf + kEnterRoll + Bytes({0x1F, 0x57, 0x41, 0x0E, 0x1B, 0x57}) + c.codes;
    EXPECT_EQ(Hex(page.file), Hex(expected));
    EXPECT_EQ(Hex(page.live), Hex(expected));
  }
}

TEST(ConvertSemigraphic, ShowsEachRowInPlaceAndClearsTheLine) {
  // Rows 9 and 10: each row's text is taken back with exactly as many
  // backspaces as it has characters (11, then 12); each character row turns
  // the spinner three times (top, middle, bottom), which goes on from row to
  // row; nine backspaces take " Ligne n°" back.
  const Page page = Convert({255, 255}, 6, [](Settings& s) { s.M = {0, 9, 1, 2}; });
  const std::string first = "9  (1/2)   ";
  const std::string second = "10  (2/2)   ";
  EXPECT_EQ(page.console, "Conversion ... Ligne n°" + first + "\b-\b\\\b|" +
                              std::string(first.size(), '\b') + second + "\b/\b-\b\\" +
                              std::string(second.size(), '\b') + std::string(9, '\b') + "\r" +
                              std::string(79, ' ') + "\r");
}

// ---------------------------------------------------------------------------
// Saving

// A page of `length` codes in all (FF and filler bytes). Its grey histogram
// over the default 40 x 24 window (5760 blocks) has shares of just 3, 11, 19
// and 29 percent (173, 634, 1095 and 1671 blocks) and 37 percent of white:
// the bar " ·░▒▓  █", which shows that the shares are taken of every block.
struct SavedPage {
  CellBench bench;
  std::string live;
  explicit SavedPage(std::size_t length, const Adjust& adjust) : bench(adjust) {
    bench.conversion.live = [this](std::string_view codes) { live += codes; };
    const std::string filler(length - 1, 'x');
    for (std::size_t done = 0; done < filler.size(); done += 200) {
      OutputSink(bench.conversion, std::string_view(filler).substr(done, 200));
    }
    bench.state.grey_histogram = {0, 173, 634, 1095, 1671, 0, 0, 2187};
  }
  bool Save(uint32_t rate) {
    bench.console.Clear();
    return SaveSemigraphic(bench.conversion, bench.settings, bench.sampling, bench.state, rate);
  }
};

TEST(SaveSemigraphic, ReportsTheCodesAndTheirTimeAtTheDisplayRate) {
  // 960 codes at 9600 baud (960 a second) take 1.0s. With T nothing is
  // written, even for a name in a directory that does not exist.
  ScratchDir dir;
  SavedPage page(960, [&dir](Settings& s) {
    s.T = 1;
    s.OutputBase = dir.File("missing/OUT");
  });
  EXPECT_TRUE(page.Save(960));
  EXPECT_EQ(page.bench.console.Text(),
            "960 codes (1.0s) [ ·░▒▓  █] dans '" + dir.File("missing/OUT") + ".VDT' ─── TEST ───\n");
  EXPECT_FALSE(dir.Exists("missing"));
}

TEST(SaveSemigraphic, WritesEveryCodeAndCountsThemAll) {
  // 70000 codes: more than the 16-bit length of the stream holds, and more
  // than eight pieces of 8192 bytes. The closing designation (here the
  // standard G1 set, ESC 0x29 0x63) goes into the file, not to the terminal.
  ScratchDir dir;
  SavedPage page(69997, [&dir](Settings& s) { s.OutputBase = dir.File("OUT"); });
  page.bench.conversion.encoder.g1_standard = false;
  const std::string before = page.live;
  const std::string codes = StreamBytes(page.bench.conversion.picture_codes);
  EXPECT_TRUE(page.Save(120));
  EXPECT_EQ(page.bench.console.Text(),
            "70000 codes (583.3s) [ ·░▒▓  █] dans '" + dir.File("OUT") + ".VDT'\n");
  const std::string file = dir.Read("OUT.VDT");
  EXPECT_EQ(file.size(), 70000u);
  EXPECT_TRUE(file == codes + Bytes({0x1B, 0x29, 0x63})) << "the file differs from the codes";
  EXPECT_EQ(page.live, before);
}

TEST(SaveSemigraphic, AFileThatCannotBeCreatedIsReportedAlone) {
  ScratchDir dir;
  SavedPage page(10, [&dir](Settings& s) { s.OutputBase = dir.File("missing/OUT"); });
  EXPECT_FALSE(page.Save(120));
  EXPECT_EQ(page.bench.console.Text(), "Sauvegarde impossible\n");
  EXPECT_FALSE(dir.Exists("missing"));
}

TEST(SaveSemigraphic, AFullDiskAfterTheReportLeavesTheOlderPageWhole) {
  // 20000 codes on a disk with room for 10000: the write fails after the
  // report line, which the message follows; the older page is untouched.
  ScratchDir dir;
  dir.Write("OUT.VDT", "older page");
  SavedPage page(20000, [&dir](Settings& s) { s.OutputBase = dir.File("OUT"); });
  platform::SimulateDiskSpace(10000);
  ::testing::internal::CaptureStderr();
  const bool saved = page.Save(120);
  const std::string err = ::testing::internal::GetCapturedStderr();
  platform::SimulateDiskSpace(-1);
  EXPECT_FALSE(saved);
  EXPECT_EQ(page.bench.console.Text(), "20000 codes (166.7s) [ ·░▒▓  █] dans '" + dir.File("OUT") +
                                           ".VDT'\nSauvegarde impossible\n");
  // The file and the system's reason, on a line of their own.
  EXPECT_EQ(err, "miralux: " + dir.File("OUT.VDT") + ": No space left on device\n");
  EXPECT_EQ(dir.Read("OUT.VDT"), "older page");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a file was left behind";
}

// ---------------------------------------------------------------------------
// Round trip: the page played on the viewer's Minitel shows the model

std::string SamplePicture() {
  std::ifstream file(std::string(MIRALUX_SAMPLES) + "/coffee.pcx", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(SemigraphicRoundTrip, TheDecodedPageShowsWhatTheEncoderBelieves) {
  const std::string coffee = SamplePicture();
  ASSERT_FALSE(coffee.empty()) << "samples/coffee.pcx is missing";
  std::vector<uint8_t> gradient;
  for (int level = 0; level < 8; ++level) {
    for (int i = 0; i < 10; ++i) gradient.push_back(static_cast<uint8_t>(level * 36));
  }
  // In roll mode the last row's last cell is held when the roll mode is
  // left; it goes out in page mode, where it scrolls nothing.
  struct Case {
    const char* what;
    std::string pcx;
    Adjust adjust;
    bool live;             // the codes the live terminal received instead of the file
  };
  const Case cases[] = {
      {"the sample picture", coffee, [](Settings&) {}, false},
      {"without repetitions", coffee, [](Settings& s) { s.OR = 0; }, false},
      {"repetitions in standard form, no CANCEL", coffee, [](Settings& s) { s.ORX = 1, s.ORC = 0; },
       false},
      {"CSI sequences, OV off, no special optimisations", coffee,
       [](Settings& s) { s.CSI = 1, s.OV = 0, s.OSG = 0; }, false},
      {"two levels", coffee, [](Settings& s) { s.L.black = 50, s.L.white = 50; }, false},
      {"a window in the middle", coffee, [](Settings& s) { s.M = {7, 5, 21, 11}; }, false},
      {"an eight-level gradient from left to right", testing::GreyColumnsPcx(gradient, 30), [](Settings&) {},
       false},
      {"30 rows: roll mode", coffee, [](Settings& s) { s.M = {0, 1, 40, 30}; }, false},
      {"rows 10..40 in roll mode, live without roll codes in the file", coffee,
       [](Settings& s) { s.M = {0, 10, 40, 31}, s.R = 0; }, true},
      {"a gradient down to row 25", testing::GreyColumnsPcx(gradient, 30),
       [](Settings& s) { s.M = {0, 2, 40, 24}; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Page page = ConvertPcx(c.pcx, c.adjust);
    EXPECT_TRUE(testing::PageShowsModel(c.live ? page.live : page.file, page.model));
  }
}

TEST(SemigraphicRoundTrip, RowsBelow24InRollMode) {
  // The pictures of RowsBelow24AreDrawnOnRow24InRollMode: the last cell of
  // each row wraps, is empty, or ends a run of spaces.
  const std::vector<uint8_t> last_columns[] = {{0, 255}, {0, 0}, {255, 255}};
  for (const std::vector<uint8_t>& last : last_columns) {
    std::vector<uint8_t> columns(78, 255);
    columns.insert(columns.end(), last.begin(), last.end());
    const Page page = Convert(columns, 3, [](Settings& s) { s.M = {0, 23, 40, 3}; });
    EXPECT_TRUE(testing::PageShowsModel(page.file, page.model));
  }
}

}  // namespace
}  // namespace miralux
