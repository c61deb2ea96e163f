#include "roundtrip/screen_match.h"

#include <memory>
#include <sstream>
#include <string>

#include "videotex/cell_attributes.h"
#include "videotex/text_to_videotex.h"
#include "videotex/videotex_codes.h"
#include "viewer/screen_image.h"
#include "viewer/videotex_decoder.h"

namespace miralux::testing {

namespace {

using viewer::CharacterSet;
using viewer::Colour;

constexpr uint8_t kSs2 = videotex_code::kSs2;
constexpr uint8_t kSpace = videotex_code::kSpace;
constexpr uint8_t kDel = videotex_code::kDel;
using viewer::kFirstReservedStatusColumn;

// The terminal's colour number of a grey-level colour index.
Colour TerminalColour(ColourIndex index) {
  return static_cast<Colour>(videotex_code::kForegroundCode[index & 7] -
                             videotex_code::kEscForegroundBlack);
}

const char* ColourName(Colour c) {
  static const char* const kNames[8] = {"black", "red",     "green", "yellow",
                                        "blue",  "magenta", "cyan",  "white"};
  return kNames[static_cast<int>(c) & 7];
}

const char* SetName(CharacterSet set) {
  switch (set) {
    case CharacterSet::kG0: return "G0";
    case CharacterSet::kG1: return "G1";
    case CharacterSet::kG2: return "G2";
    case CharacterSet::kDrcsG0: return "G'0";
    case CharacterSet::kDrcsG1: return "G'1";
  }
  return "?";
}

// What the model's cell should show as a character.
struct Expected {
  CharacterSet set;
  uint8_t code;
  uint8_t accent;
};

Expected ExpectedCharacter(const ScreenCell& m) {
  const CellAttributes a = m.attributes;
  const bool drcs = attr::Has(a, attr::kDrcs);
  if (attr::IsMosaic(a)) {
    return {drcs ? CharacterSet::kDrcsG1 : CharacterSet::kG1, m.ch, 0};
  }
  if (drcs) return {CharacterSet::kDrcsG0, m.ch, 0};
  std::string bytes = TranslateChar(m.ch);
  if (bytes.empty()) bytes = " ";
  const auto b = [&bytes](std::size_t i) { return static_cast<uint8_t>(bytes[i]); };
  if (b(0) != kSs2) return {CharacterSet::kG0, b(0), 0};
  if (bytes.size() >= 3) return {CharacterSet::kG0, b(2), b(1)};  // diacritic and letter
  return {CharacterSet::kG2, bytes.size() > 1 ? b(1) : uint8_t{0}, 0};
}

// The space, DEL and (in mosaics) the full block look the same in the
// standard and the downloaded sets.
bool LooksTheSameInEitherSet(const Expected& e) {
  return e.code == kSpace || e.code == kDel ||
         (e.set == CharacterSet::kG1 && e.code == videotex_code::kMosaicFullBlock);
}

bool SameSetFamily(CharacterSet a, CharacterSet b) {
  return viewer::IsMosaicSet(a) == viewer::IsMosaicSet(b) &&
         (a == CharacterSet::kG2) == (b == CharacterSet::kG2);
}

class CellCheck {
 public:
  CellCheck(int col, int row) : col_(col), row_(row) {}
  template <typename T>
  void Same(const char* what, const T& shown, const T& believed) {
    if (!failed_ && !(shown == believed)) {
      std::ostringstream text;
      text << what << ": the terminal shows " << Describe(shown) << ", the model believes "
           << Describe(believed);
      Fail(text.str());
    }
  }
  void Fail(const std::string& what) {
    if (failed_) return;
    failed_ = true;
    message_ = "first differing cell: column " + std::to_string(col_) + ", row " +
               std::to_string(row_) + ": " + what;
  }
  bool failed() const { return failed_; }
  const std::string& message() const { return message_; }

 private:
  static std::string Describe(bool v) { return v ? "on" : "off"; }
  static std::string Describe(Colour c) { return ColourName(c); }
  static std::string Describe(CharacterSet s) { return SetName(s); }
  static std::string Describe(int v) { return std::to_string(v); }
  int col_;
  int row_;
  bool failed_ = false;
  std::string message_;
};

void CompareCell(const viewer::MinitelScreen& screen, const ScreenModel& model, int col, int row,
                 CellCheck& check) {
  const ScreenCell& m = CellAt(model, static_cast<uint8_t>(col), static_cast<uint8_t>(row));
  const viewer::ShownCell shown = viewer::ShowCell(screen, col, row);
  const viewer::TerminalCell& t = shown.cell;
  if (m.ch == kNeverWritten) {
    const viewer::CellBitmap ink = viewer::CellInk(screen, shown);
    check.Same("never written, so no lit pixel", ink == viewer::CellBitmap{}, true);
    check.Same("never written, so the background", shown.paper, Colour::kBlack);
    return;
  }
  // A Minitel 1B does not show a double-width character in the last column
  // at all (the conversions never put one there): its cells keep what they had.
  if (col == kLastColumn && attr::IsText(m.attributes) && attr::Has(m.attributes, attr::kDoubleWidth)) return;
  if (m.ch == kCoveredMarker) {
    check.Same("covered by a double-size character", t.upper || t.right, true);
    return;
  }
  const CellAttributes a = m.attributes;
  check.Same("covered by a double-size character", t.upper || t.right, false);
  const Expected e = ExpectedCharacter(m);
  const bool either = LooksTheSameInEitherSet(e);
  if (either) {
    check.Same("character set", SameSetFamily(t.set, e.set) ? e.set : t.set, e.set);
  } else {
    check.Same("character set", t.set, e.set);
  }
  check.Same("character code", int{t.code}, int{e.code});
  check.Same("diacritic", int{t.accent}, int{e.accent});

  const bool mosaic = attr::IsMosaic(a);
  const Colour foreground = TerminalColour(attr::Foreground(a));
  const Colour background = TerminalColour(attr::Background(a));
  check.Same("masking", shown.concealed, attr::Has(a, attr::kMasked));
  if (mosaic) {
    check.Same("background", t.background, background);
    if (e.code != kSpace) {
      check.Same("foreground", t.foreground, foreground);
      check.Same("flashing", t.flashing, !attr::Has(a, attr::kSteady));
      if (e.set == CharacterSet::kG1) check.Same("separated blocks", t.lining, attr::Has(a, attr::kLining));
    }
    return;
  }
  check.Same("background", shown.zone.background, background);
  // A delimiter opens its zone's lining for the characters after it.
  const bool underlined = attr::Has(a, attr::kLining) && !attr::Has(a, attr::kDelimiter);
  check.Same("underline", shown.underlined, underlined);
  check.Same("inverse", t.inverse, attr::Has(a, attr::kInverse));
  check.Same("double height", (t.size & viewer::kDoubleHeight) != 0, attr::Has(a, attr::kDoubleHeight));
  check.Same("double width", (t.size & viewer::kDoubleWidth) != 0, attr::Has(a, attr::kDoubleWidth));
  const bool ink_shows = e.code != kSpace || e.accent != 0 || e.set == CharacterSet::kG2 ||
                         shown.underlined || t.inverse;
  if (ink_shows) {
    check.Same("foreground", t.foreground, foreground);
    check.Same("flashing", t.flashing, !attr::Has(a, attr::kSteady));
  }
}

}  // namespace

::testing::AssertionResult ScreenShowsModel(const viewer::MinitelScreen& screen,
                                            const ScreenModel& model,
                                            const ScreenMatchOptions& options) {
  for (int row = 0; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      // The terminal keeps the status row's last four columns for itself.
      if (row == 0 && col >= kFirstReservedStatusColumn) continue;
      CellCheck check(col, row);
      CompareCell(screen, model, col, row, check);
      if (check.failed()) return ::testing::AssertionFailure() << check.message();
    }
  }
  if (const TerminalGlyphs* glyphs = options.glyphs) {
    for (int set = 0; set < 2; ++set) {
      for (int i = 0; i < kGlyphsPerSet; ++i) {
        const uint8_t* believed = &glyphs->bytes[set * kGlyphAreaBytes + i * kPatternBytes];
        bool loaded = false;
        for (int k = 0; k < kPatternBytes; ++k) loaded = loaded || believed[k] != 0;
        if (!loaded) continue;
        const viewer::DrcsPattern& held = screen.drcs[set][i];
        for (int k = 0; k < kPatternBytes; ++k) {
          if (held[k] != believed[k]) {
            return ::testing::AssertionFailure()
                   << "DRCS character 0x" << std::hex << (0x21 + i) << " of G'" << set
                   << ": pixel row " << std::dec << k << " is 0x" << std::hex << int{held[k]}
                   << " on the terminal, 0x" << int{believed[k]} << " in the model";
          }
        }
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult PageShowsModel(std::string_view codes, const ScreenModel& model,
                                          const ScreenMatchOptions& options) {
  auto terminal = std::make_unique<viewer::MinitelTerminal>();
  viewer::Feed(*terminal, codes);
  return ScreenShowsModel(terminal->screen, model, options);
}

}  // namespace miralux::testing
