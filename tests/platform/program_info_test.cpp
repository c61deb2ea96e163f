#include "platform/program_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace miralux::platform {
namespace {

TEST(ProgramInfo, BaseNameIsTheLastComponentWithoutExtensionInUpperCase) {
  struct Case {
    const char* start_name;
    const char* base_name;
  };
  const Case cases[] = {
      {"miralux", "MIRALUX"},
      {"/usr/local/bin/miralux", "MIRALUX"},
      {"./build/conv.exe", "CONV"},
      {"tools/picture-converter", "PICTURE-"},  // at most 8 characters
      {"x.y.z", "X"},                           // the extension begins at the first "."
      {"/opt/Mix2Vdt", "MIX2VDT"},
      {"/usr/bin/d\xC3\xA9mo", "D\x82MO"},       // UTF-8 "é" becomes code page 437 0x82
      {"", "MIRALUX"},
      {"/usr/bin/", "MIRALUX"},
      {"/usr/bin/.hidden", "MIRALUX"},          // an empty name part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramBaseName(c.start_name), c.base_name) << c.start_name;
  }
}

TEST(ProgramInfo, DirectoryIsThatOfTheRunningExecutable) {
  // This test program is the running executable: it lies in that directory.
  const std::string directory = ProgramDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_NE(directory.back(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(directory + "/platform_tests")) << directory;
}

TEST(ProgramInfo, EnvironmentValuesComeInCodePage437) {
  ::setenv("MIRALUX_TEST_VALUE", "C:\\caf\xC3\xA9", 1);
  EXPECT_EQ(GetEnvironment("MIRALUX_TEST_VALUE"), "C:\\caf\x82");
  ::unsetenv("MIRALUX_TEST_VALUE");
  EXPECT_EQ(GetEnvironment("MIRALUX_TEST_VALUE"), "");
}

}  // namespace
}  // namespace miralux::platform
