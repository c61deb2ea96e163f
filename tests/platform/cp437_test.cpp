#include "platform/cp437.h"

#include <gtest/gtest.h>

namespace miralux::platform {
namespace {

TEST(Cp437, RoundTripsTheMessagesLetters) {
  // é 0x82, è 0x8A, ° 0xF8, ± 0xF1, █ 0xDB, ░ 0xB0, · 0xFA, ─ 0xC4
  const std::string cp437 = "\x82\x8A\xF8\xF1\xDB\xB0\xFA\xC4";
  const std::string utf8 = "é" "è" "°" "±" "█" "░" "·" "─";
  EXPECT_EQ(Cp437ToUtf8(cp437), utf8);
  EXPECT_EQ(Utf8ToCp437(utf8), cp437);
}

TEST(Cp437, ControlBytesPassUnchanged) {
  EXPECT_EQ(Cp437ToUtf8("\b\r\n\x1B"), "\b\r\n\x1B");
}

TEST(Cp437, UnknownAndMalformedBecomeQuestionMarks) {
  EXPECT_EQ(Utf8ToCp437("a€b"), "a?b");     // the euro sign has no code page 437 form
  EXPECT_EQ(Utf8ToCp437("a\xC3"), "a?");    // cut sequence
  EXPECT_EQ(Utf8ToCp437("\xFF" "x"), "?x");  // invalid lead byte
}

TEST(Cp437, ANameKeepsTheCharactersTheCodePageHasNot) {
  using namespace std::string_literals;
  // "写真 é€.jpg": é has its code page 437 form, the others a NUL and their UTF-8 bytes.
  const std::string name = "\xe5\x86\x99\xe7\x9c\x9f \xc3\xa9\xe2\x82\xac.jpg";
  const std::string kept = "\0\xe5\x86\x99\0\xe7\x9c\x9f \x82\0\xe2\x82\xac.jpg"s;
  EXPECT_EQ(Utf8ToCp437Keeping(name), kept);
  EXPECT_EQ(Cp437ToUtf8(kept), name);
  EXPECT_EQ(Utf8ToCp437Keeping("a\xC3"), "a?");  // a malformed sequence is lost all the same
  // A NUL that keeps nothing passes unchanged, as every control byte.
  EXPECT_EQ(Cp437ToUtf8("\0A\0"s), "\0A\0"s);
  EXPECT_EQ(Cp437ToUtf8("\0\x82"s), "\0\xc3\xa9"s);
}

}  // namespace
}  // namespace miralux::platform
