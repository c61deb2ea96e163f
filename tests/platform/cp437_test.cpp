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

}  // namespace
}  // namespace miralux::platform
