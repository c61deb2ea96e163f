#include "app/file_name.h"

#include <gtest/gtest.h>

namespace miralux {
namespace {

TEST(SplitFileName, DirectoryNameAndExtension) {
  struct Case {
    std::string file_name;
    const char* directory;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"IMAGE1", "", "IMAGE1", ""},
      {"IMAGE1.PCX", "", "IMAGE1", ".PCX"},
      {"C:\\OUT\\RES.TXT", "C:\\OUT\\", "RES", ".TXT"},
      {"C:IMAGE1", "C:", "IMAGE1", ""},               // ":" ends the directory part
      {"pictures/2024/photo.pcx", "pictures/2024/", "photo", ".pcx"},  // so does "/"
      {"OUT\\", "OUT\\", "", ""},
      {"out.d/picture", "out.d/", "picture", ""},     // a "." in the directory is not an extension
      {"holiday_photograph.pcx", "", "holiday_", ".pcx"},  // name cut to 8
      {"photo.jpeg", "", "photo", ".jpe"},            // extension cut to 4 with its "."
      {"archive.tar.gz", "", "archive", ".tar"},      // the extension begins at the first "."
      {".CFG", "", "", ".CFG"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    const FileNameParts parts = SplitFileName(c.file_name);
    EXPECT_EQ(parts.directory, c.directory) << c.file_name;
    EXPECT_EQ(parts.name, c.name) << c.file_name;
    EXPECT_EQ(parts.extension, c.extension) << c.file_name;
  }
}

TEST(SplitFileName, DirectoryIsCutTo67Characters) {
  const FileNameParts parts = SplitFileName(std::string(70, 'd') + "\\X.PCX");
  EXPECT_EQ(parts.directory, std::string(67, 'd'));
  EXPECT_EQ(parts.name, "X");
  EXPECT_EQ(parts.extension, ".PCX");
}

}  // namespace
}  // namespace miralux
