// Child programs through the command interpreter: exit codes as DOS gives
// them, a start that fails as a DOS error number, the command text turned
// from code page 437 into UTF-8, and the errno values the messages name.
#include "platform/child_program.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/in_scratch_directory.h"
#include "support/scoped_environment.h"

namespace miralux::platform {
namespace {

class ChildProgramTest : public testing::InScratchDirectory {};

TEST_F(ChildProgramTest, ExitCodesAreKindTimes256PlusReturnCode) {
  struct Case {
    const char* command;
    uint16_t exit_code;
  };
  const Case cases[] = {
      {"true", 0},
      {"exit 7", 7},
      {"exit 255", 255},
      {"kill -TERM $$", 256},  // ended by a signal: kind 1
  };
  for (const Case& c : cases) {
    const ChildOutcome outcome = RunCommandInterpreter(c.command);
    EXPECT_TRUE(outcome.started) << c.command;
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.command;
  }
}

TEST_F(ChildProgramTest, TheCommandReachesTheShellInUtf8) {
  // 0x82 is é in code page 437.
  ASSERT_TRUE(RunCommandInterpreter("printf '%s' 'caf\x82' > out").started);
  EXPECT_EQ(scratch_.Read("out"), "café");
}

TEST_F(ChildProgramTest, AnInterpreterThatCannotStart) {
  {
    testing::ScopedEnvironment comspec("COMSPEC", scratch_.File("no-such-shell"));
    const ChildOutcome outcome = RunCommandInterpreter("true");
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.dos_error, kDosErrorFileNotFound);
  }
  {
    // COMSPEC set but empty: the default interpreter.
    testing::ScopedEnvironment comspec("COMSPEC", "");
    EXPECT_TRUE(RunCommandInterpreter("true").started);
  }
}

// A program run directly: its arguments reach it as they are, with no shell
// to read them; its output comes back to the run.
TEST_F(ChildProgramTest, AProgramFileGetsItsArgumentsVerbatim) {
  std::string output;
  const ChildOutcome outcome =
      RunProgramFile({"/bin/printf", "[%s]", "a b", "$(touch x); rm -rf y", "*"}, output);
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(output, "[a b][$(touch x); rm -rf y][*]");
  EXPECT_FALSE(scratch_.Exists("x"));
}

TEST_F(ChildProgramTest, AProgramFileEndsWithItsStatusOrSignal) {
  struct Case {
    const char* script;
    uint16_t exit_code;
    int signal;
  };
  const Case cases[] = {
      {"exit 0", 0, 0},
      {"exit 1", 1, 0},
      {"kill -SEGV $$", 256, 11},
  };
  for (const Case& c : cases) {
    std::string output;
    const ChildOutcome outcome = RunProgramFile({"/bin/sh", "-c", c.script}, output);
    EXPECT_TRUE(outcome.started) << c.script;
    EXPECT_EQ(outcome.exit_code, c.exit_code) << c.script;
    EXPECT_EQ(outcome.signal, c.signal) << c.script;
  }
}

TEST_F(ChildProgramTest, AProgramFileHasNoInputAndNoneOfTheRunsFiles) {
  const int kept = ::open(".", O_RDONLY);  // a descriptor the child must not see
  ASSERT_GE(kept, 3);
  std::string output;
  const std::string script = "cat; ls /proc/self/fd > fds; [ -e /proc/self/fd/" + std::to_string(kept) +
                             " ] && echo leaked";
  EXPECT_TRUE(RunProgramFile({"/bin/sh", "-c", script}, output).started);
  ::close(kept);
  EXPECT_EQ(output, "");
}

TEST_F(ChildProgramTest, AProgramFileKeepsTheFirstPartOfALongOutput) {
  std::string output;
  const ChildOutcome outcome =
      RunProgramFile({"/bin/sh", "-c", "head -c 100000 /dev/zero | tr '\\0' a"}, output);
  EXPECT_EQ(outcome.exit_code, 0);  // it was read to its end, not left blocked
  EXPECT_EQ(output, std::string(kMaxChildOutput, 'a'));
}

TEST_F(ChildProgramTest, AProgramFileThatCannotStart) {
  struct Case {
    std::string path;
    uint16_t dos_error;
  };
  ASSERT_EQ(::mkdir("dir", 0755), 0);
  scratch_.Write("plain", "not a program");
  const Case cases[] = {
      {"no-such-program", kDosErrorFileNotFound},
      {"/bin/sh-not-here", kDosErrorFileNotFound},
      {"plain", kDosErrorAccessDenied},  // not executable
      {"dir", kDosErrorAccessDenied},
  };
  for (const Case& c : cases) {
    std::string output;
    const ChildOutcome outcome = RunProgramFile({c.path}, output);
    EXPECT_FALSE(outcome.started) << c.path;
    EXPECT_EQ(outcome.dos_error, c.dos_error) << c.path;
  }
}

TEST(DosErrorNumber, TheReasonsTheMessagesName) {
  EXPECT_EQ(DosErrorNumber(ENOENT), kDosErrorFileNotFound);
  EXPECT_EQ(DosErrorNumber(ENOMEM), kDosErrorNotEnoughMemory);
  EXPECT_EQ(DosErrorNumber(EACCES), kDosErrorAccessDenied);
  EXPECT_EQ(DosErrorNumber(ENOTDIR), kDosErrorPathNotFound);
  EXPECT_EQ(DosErrorNumber(FileError::None), 0);
  EXPECT_EQ(DosErrorNumber(FileError::NotFound), kDosErrorFileNotFound);
  EXPECT_EQ(DosErrorNumber(FileError::InvalidPath), kDosErrorPathNotFound);
  EXPECT_EQ(DosErrorNumber(FileError::AccessDenied), kDosErrorAccessDenied);
}

}  // namespace
}  // namespace miralux::platform
