#include "platform/run_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/in_scratch_directory.h"
#include "support/scoped_environment.h"

namespace miralux::platform {
namespace {

namespace fs = std::filesystem;

class RunDirectoryTest : public testing::InScratchDirectory {};

TEST_F(RunDirectoryTest, IsMadeOnFirstUsePrivateAndRemovedWithItsFiles) {
  const fs::path root = fs::current_path() / "tmp";
  fs::create_directory(root);
  testing::ScopedEnvironment tmpdir("TMPDIR", root.string() + "/");
  RunDirectory directory;
  EXPECT_TRUE(directory.path.empty());
  const std::string file = RunDirectoryFile(directory, "MIRALUX.PCX");
  ASSERT_FALSE(directory.path.empty());
  EXPECT_EQ(fs::path(directory.path).parent_path(), root);
  EXPECT_EQ(file, directory.path + "/MIRALUX.PCX");
  struct stat info {};
  ASSERT_EQ(::stat(directory.path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A second use gives the same directory.
  EXPECT_EQ(RunDirectoryFile(directory, "X"), directory.path + "/X");

  std::ofstream(file) << "picture";
  fs::create_directory(directory.path + "/inner");
  std::ofstream(directory.path + "/inner/deep") << "x";
  // A link inside is removed, not what it points to.
  std::ofstream(root / "outside") << "keep";
  fs::create_symlink(root / "outside", directory.path + "/link");
  const std::string made = directory.path;
  RemoveRunDirectory(directory);
  EXPECT_FALSE(fs::exists(made));
  EXPECT_TRUE(directory.path.empty());
  EXPECT_TRUE(fs::exists(root / "outside"));
}

TEST_F(RunDirectoryTest, TheExitChainRemovesADirectoryLeftBehind) {
  RunDirectory directory;
  ASSERT_TRUE(MakeRunDirectory(directory));
  std::ofstream(directory.path + "/MIRALUX.JPG") << "jpeg";
  const std::string made = directory.path;
  RunExitChain();
  EXPECT_FALSE(fs::exists(made));
}

TEST_F(RunDirectoryTest, FailsCleanlyWhereNoDirectoryCanBeMade) {
  testing::ScopedEnvironment tmpdir("TMPDIR", (fs::current_path() / "missing").string());
  RunDirectory directory;
  EXPECT_FALSE(MakeRunDirectory(directory));
  EXPECT_TRUE(directory.path.empty());
  EXPECT_EQ(RunDirectoryFile(directory, "X"), "");
}

}  // namespace
}  // namespace miralux::platform
