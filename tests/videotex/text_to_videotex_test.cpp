/*
 * Checks the translation of PC characters to videotex bytes, first one character at a time, then
 * over whole strings. The string cases build on the single ones: an accented letter grows from one
 * byte to three in both, but control characters are treated differently. The last case covers the
 * length limit.
 */
#include "videotex/text_to_videotex.h"

#include <gtest/gtest.h>

#include <string>

namespace miralux {
namespace {

struct TranslateCase {
  uint8_t pc;
  // Empty when the character sends nothing.
  std::string bytes;
};

TEST(TranslateChar, GivesTheVideotexBytesOfOnePcCharacter) {
  const TranslateCase cases[] = {
      {'A', "A"},
      {0x20, " "},
      {0x7F, "\x7F"},
      {0x82, "\x19\x42\x65"},  // é: SS2, acute, e
      {0x80, "\x19\x4B\x43"},  // Ç: SS2, cedilla, C
      {0x97, "\x19\x41\x75"},  // ù
      {0x8F, "\x19\x43\x41"},  // Å, sent as Â
      {0x8E, "\x41"},          // Ä: the letter alone
      {0xA4, "n"},             // ñ
      {0x9C, "\x19\x23"},      // £: SS2 and a G2 code
      {0xF8, "\x19\x30"},      // °
      {0xDB, "\x7F"},          // █
      {0xB3, "\x7C"},          // │
      {0xCD, "\x60"},          // ═
      {0xDC, "\x5F"},          // ▄
      {0x15, "\x19\x27"},      // §
      {0x1B, "\x19\x2C"},      // ←
      {0x18, "\x19\x2D"},      // ↑
      {0x07, ""},              // bell: nothing
      {0x00, ""},
      {0xFE, ""},              // ■ has no form
      {0x86, ""},              // å neither
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TranslateChar(c.pc), c.bytes) << "PC character " << int(c.pc);
  }
}

TEST(TranslateChar, EveryTableEntryAboveTheAsciiRangeHasAtMostThreeBytes) {
  int with_bytes = 0;
  // An int counter, since a uint8_t would wrap from 0xFF to 0 and never end the loop.
  for (int c = 0x80; c <= 0xFF; ++c) {
    const std::string bytes = TranslateChar(static_cast<uint8_t>(c));
    EXPECT_LE(bytes.size(), 3u);
    if (!bytes.empty()) ++with_bytes;
  }
  // 18 accented letters, 12 bare letters, 10 symbols, 12 drawing characters.
  EXPECT_EQ(with_bytes, 52);
}

TEST(TextToVideotex, TheDefaultRowZeroMessage) {
  // The literal is split after \x82 because the c of "chargement" would be read as another hex
  // digit.
  const std::string m0 = "T\x82l\x82" "chargement DRCS en cours\x1B\x48...";
  const std::string expected =
      "T\x19\x42\x65l\x19\x42\x65" "chargement DRCS en cours\x1B\x48...";
  EXPECT_EQ(TextToVideotex(m0), expected);
  // 33 bytes in, and each of the two é adds two.
  EXPECT_EQ(TextToVideotex(m0).size(), 37u);
}

TEST(TextToVideotex, KeepsControlCharactersThatTranslateCharWouldChange) {
  EXPECT_EQ(TextToVideotex("\x1B\x15\x07"), "\x1B\x15\x07");
  EXPECT_EQ(TranslateChar(0x1B), "\x19\x2C");
  EXPECT_EQ(TextToVideotex("\x80"), "\x19\x4B\x43");
}

TEST(TextToVideotex, IsCutAt255Bytes) {
  const std::string text(100, '\x82');  // 100 × é = 300 bytes
  const std::string result = TextToVideotex(text);
  // Fatal on a mismatch, as substr(252) throws on a string shorter than that.
  ASSERT_EQ(result.size(), 255u);
  EXPECT_EQ(result.substr(0, 6), "\x19\x42\x65\x19\x42\x65");
  EXPECT_EQ(result.substr(252), "\x19\x42\x65");  // 85 whole letters
}

}  // namespace
}  // namespace miralux
