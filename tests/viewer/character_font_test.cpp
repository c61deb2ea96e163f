// The viewer's character shapes against the capture of a Minitel 1B's
// screen (minitel/minitel-1b-font.txt of the shared data beside the
// repository): every G0, G1, separated G1 and G2 character and every
// diacritic with every character, pixel for pixel.
#include "viewer/character_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace miralux::viewer {
namespace {

std::filesystem::path CaptureFile() {
  const std::filesystem::path root =
      std::filesystem::path(MIRALUX_TEST_DATA).parent_path().parent_path().parent_path();
  return root.parent_path() / "shared" / "minitel" / "minitel-1b-font.txt";
}

// The shape the capture gives for `name` ("G0 41", "SS2 42 65"...).
const Glyph& ShapeOf(const std::string& name) {
  std::istringstream words(name);
  std::string kind;
  words >> kind;
  unsigned first = 0;
  unsigned second = 0;
  words >> std::hex >> first;
  if (kind == "SS2") words >> std::hex >> second;
  const auto a = static_cast<uint8_t>(first);
  const auto b = static_cast<uint8_t>(second);
  if (kind == "G0") return TextShape(a);
  if (kind == "G1") return MosaicShape(a, false);
  if (kind == "G1S") return MosaicShape(a, true);
  if (kind == "G2") return SymbolShape(a);
  EXPECT_EQ(kind, "SS2");
  return AccentedShape(a, b);
}

TEST(CharacterFont, EveryShapeIsTheOneTheTerminalDraws) {
  std::ifstream file(CaptureFile());
  if (!file) GTEST_SKIP() << "no capture at " << CaptureFile();
  std::string line;
  int shapes = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::string name = line;
    Glyph captured{};
    for (int y = 0; y < 10; ++y) {
      ASSERT_TRUE(std::getline(file, line)) << name;
      ASSERT_EQ(line.size(), 8u) << name;
      for (int x = 0; x < 8; ++x) {
        if (line[x] == '#') captured[y] |= static_cast<uint8_t>(0x80 >> x);
      }
    }
    EXPECT_EQ(ShapeOf(name), captured) << name;
    ++shapes;
  }
  // G0, G1, separated G1 and G2 from 0x20 to 0x7F, five diacritics before each.
  EXPECT_EQ(shapes, 4 * 96 + 5 * 96);
}

TEST(CharacterFont, OnlyTheFiveDiacriticsWaitForACharacter) {
  for (int code = 0x20; code <= 0x7F; ++code) {
    const bool diacritic = code == 0x41 || code == 0x42 || code == 0x43 || code == 0x48 || code == 0x4B;
    EXPECT_EQ(IsDiacritic(static_cast<uint8_t>(code)), diacritic) << code;
  }
  EXPECT_TRUE(ShowsAccent(0x42, 'e'));
  EXPECT_FALSE(ShowsAccent(0x42, 'E'));
}

}  // namespace
}  // namespace miralux::viewer
