#include "app/value_syntax.h"

#include <gtest/gtest.h>

namespace miralux {
namespace {

struct NumberCase {
  const char* text;
  bool ok;
  int32_t value;
};

TEST(ParseNumber, PrefixSuffixAndDecimalForms) {
  const NumberCase cases[] = {
      {"10", true, 10},        {"$1F", true, 31},       {"H1F", true, 31},
      {"1FH", true, 31},       {"h1f", true, 31},       {"%101", true, 5},
      {"B101", true, 5},       {"101B", true, 5},       {"#12", true, 12},
      {"D12", true, 12},       {"12D", true, 12},       {"1B", true, 1},
      {"B", false, 0},         {"-5", true, -5},        {"+7", true, 7},
      {"  42", true, 42},      {"42 ", false, 0},       {"-$10", true, -16},
      {"#$1F", true, 31},      {"HFFFFFFFF", true, -1}, {"#$FFFFFFFF", false, 0},
      {"$100000000", false, 0}, {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
      {"", false, 0},          {"12B", false, 0},       {"1G", false, 0},
      {"-", false, 0},         {"#", false, 0},
      {"%11111111111111111111111111111111", false, 0},  // 33 characters: too long
      {"%1111111111111111111111111111111", true, 0x7FFFFFFF},
  };
  for (const NumberCase& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

struct FieldCase {
  const char* text;
  int n;
  bool space_mode;
  const char* field;
};

TEST(GetField, ValueAndSpaceModes) {
  const FieldCase cases[] = {
      {"'a,b',c", 1, false, "'a,b'"},
      {"'a,b',c", 2, false, "c"},
      {"1:2", 2, false, "2"},
      {"1,2", 5, false, ""},
      {"1,,3", 2, false, ""},
      {"1,,3", 3, false, "3"},
      {"1,", 2, false, ""},
      {"'it''s,x',y", 1, false, "'it''s,x'"},
      {"'open,end", 1, false, "'open,end"},
      {"/D+  /T+", 2, true, "/T+"},
      {"   /D+ /T+", 1, true, "/D+"},
      {"/M0='a b c' /T+", 1, true, "/M0='a b c'"},
      {"/M0='a b c' /T+", 2, true, "/T+"},
      {"/D+   ", 2, true, ""},
  };
  for (const FieldCase& c : cases) {
    EXPECT_EQ(GetField(c.text, c.n, c.space_mode), c.field) << c.text << " field " << c.n;
  }
}

TEST(FieldReaders, RangesDefaultsAndTheTwentyCharacterCut) {
  uint8_t byte = 9;
  EXPECT_TRUE(ReadByteField("255", 1, byte, 0));
  EXPECT_EQ(byte, 255);
  EXPECT_FALSE(ReadByteField("256", 1, byte, 0));
  EXPECT_FALSE(ReadByteField("-5", 1, byte, 0));
  EXPECT_EQ(byte, 255);  // unchanged on refusal
  EXPECT_TRUE(ReadByteField("1,,3", 2, byte, 77));
  EXPECT_EQ(byte, 77);

  uint16_t word = 0;
  EXPECT_FALSE(ReadWordField("-5", 1, word, 0));
  EXPECT_TRUE(ReadWordField("65535", 1, word, 0));
  EXPECT_EQ(word, 65535);

  int16_t value = 0;
  EXPECT_TRUE(ReadIntField("-32768", 1, value, 0));
  EXPECT_EQ(value, -32768);
  EXPECT_FALSE(ReadIntField("32768", 1, value, 0));

  // Only the first 20 characters of a field are read.
  int32_t wide = 0;
  EXPECT_TRUE(ReadInt32Field("00000000000000000012345", 1, wide, 0));
  EXPECT_EQ(wide, 12);
}

TEST(FieldReaders, SpeedCodes) {
  struct Case {
    const char* text;
    bool ok;
    uint8_t code;
  } cases[] = {
      {"1", true, 0},    {"12", true, 0},   {"120", true, 0},  {"1200", true, 0},
      {"4", true, 1},    {"48", true, 1},   {"480", true, 1},  {"4800", true, 1},
      {"9", true, 2},    {"96", true, 2},   {"960", true, 2},  {"9600", true, 2},
      {"", true, 200},   {"-1", true, 200}, {"2400", false, 0}, {"0", false, 0},
  };
  for (const Case& c : cases) {
    uint8_t code = 99;
    EXPECT_EQ(ReadSpeedField(c.text, 1, code, 200), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

TEST(ParseLiteral, PiecesAndRefusals) {
  struct Case {
    const char* text;
    bool ok;
    std::string decoded;
  } cases[] = {
      {"'Bonjour'#13#10", true, "Bonjour\r\n"},
      {"'l''image'", true, "l'image"},
      {"#27'H'", true, "\x1BH"},
      {"#$41", true, "A"},
      {"''", true, ""},
      {"", true, ""},
      {"#65#66", true, "AB"},
      {"'open", false, ""},
      {"word", false, ""},
      {"#256", false, ""},
      {"#", false, ""},
      {"'a' 'b'", false, ""},
  };
  for (const Case& c : cases) {
    std::string decoded = "unchanged";
    EXPECT_EQ(ParseLiteral(c.text, 255, decoded), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(decoded, c.decoded) << c.text;
    }
  }
  std::string cut;
  EXPECT_TRUE(ParseLiteral("'abcdef'", 3, cut));
  EXPECT_EQ(cut, "abc");
}

TEST(TextTable, LookupFindsTheNewestEntryOfANumber) {
  Settings settings;
  std::optional<std::string> text;
  ASSERT_TRUE(LookupText(settings.text_table, 1, text));
  EXPECT_EQ(text, BuiltInText1());
  EXPECT_EQ(BuiltInText1().size(), 17u);
  settings.text_table.entries.insert(settings.text_table.entries.begin(), TextEntry{1, "new"});
  ASSERT_TRUE(LookupText(settings.text_table, 1, text));
  EXPECT_EQ(text, "new");
  ASSERT_TRUE(LookupText(settings.text_table, 0, text));
  EXPECT_FALSE(text.has_value());
  EXPECT_FALSE(LookupText(settings.text_table, 7, text));
  ASSERT_TRUE(TextFromLiteral("'xy'", text));
  EXPECT_EQ(text, "xy");
  ASSERT_TRUE(TextFromLiteral("", text));
  EXPECT_FALSE(text.has_value());
  EXPECT_FALSE(TextFromLiteral("xy", text));
}

}  // namespace
}  // namespace miralux
