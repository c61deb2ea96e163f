// The converter's argument text from the JPA template, file names as the
// shell must read them, and the converter run through the command
// interpreter with its messages and exit codes.
#include "external/converter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "support/in_scratch_directory.h"
#include "support/scoped_environment.h"

namespace miralux {
namespace {

using testing::ScopedEnvironment;

class ConverterTest : public testing::InScratchDirectory {};

const PhotoFiles kFiles{"X.PCX", "X.JPG"};

// The argument text of a template, or "<refused>".
std::string Expanded(std::string_view jpa, int16_t quality, const PhotoFiles& files = kFiles) {
  std::string text = "<not set>";
  return ExpandConverterArguments(jpa, quality, files, text) ? text : "<refused>";
}

TEST_F(ConverterTest, TemplateSubstitutions) {
  struct Case {
    const char* jpa;
    int16_t quality;
    const char* text;
  };
  const Case cases[] = {
      {"~s,~D,~x~", 18, "X.PCX,X.JPG,"},  // unknown letters and a last "~" vanish
      {"-j~Q -b -q -o ~S ~D >NULL", 18, "-j18 -b -q -o X.PCX X.JPG >NULL"},
      {"~q/~Q", -5, "-5/-5"},
      {"a~~Qb", 7, "aQb"},  // two tildes vanish, the Q after them is copied
      {"no substitution", 7, "no substitution"},
      {"", 7, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.jpa, c.quality), c.text) << c.jpa;
}

TEST_F(ConverterTest, TheTextIsCutAt255CharactersBeforeTheNamesAreQuoted) {
  const PhotoFiles spaced{"/tmp/a b/X.PCX", "/tmp/a b/X.JPG"};  // 14 characters each, 16 quoted
  const std::string a240(240, 'a');
  struct Case {
    std::string jpa;
    const PhotoFiles& files;
    std::string text;
  };
  const Case cases[] = {
      // Literal text alone is cut at 255.
      {std::string(300, 'b'), kFiles, std::string(255, 'b')},
      // A name that ends at character 255 exactly fits, and its quotes come on top.
      {std::string(241, 'a') + "~S", spaced, std::string(241, 'a') + "'/tmp/a b/X.PCX'"},
      // Text after the last whole name is cut as usual.
      {a240 + "~S xyz", spaced, a240 + "'/tmp/a b/X.PCX' "},
      // A name the cut would reach into, or one wholly beyond it: refused.
      {a240 + "~Sxy~D", spaced, "<refused>"},
      {std::string(242, 'a') + "~S", spaced, "<refused>"},
      {std::string(300, 'b') + "~D", kFiles, "<refused>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expanded(c.jpa, 18, c.files), c.text) << c.jpa.size();
}

TEST_F(ConverterTest, FileNamesAreQuotedForTheShell) {
  struct Case {
    const char* name;
    const char* word;
  };
  const Case cases[] = {
      {"MIRALUX.PCX", "MIRALUX.PCX"},
      {"A B.PCX", "'A B.PCX'"},
      {"X;RM.PCX", "'X;RM.PCX'"},
      {"$(ID).PCX", "'$(ID).PCX'"},
      {"IT'S.PCX", "'IT'\\''S.PCX'"},
      {"", "''"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShellWord(c.name), c.word) << c.name;
  EXPECT_EQ(Expanded("~S ~D", 18, {"/tmp/A&B.PCX", "/tmp/A&B.JPG"}), "'/tmp/A&B.PCX' '/tmp/A&B.JPG'");
}

// What a run of the converter printed, as the console shows it (UTF-8).
std::string RunAndCapture(const Settings& settings, bool& result) {
  platform::ConsoleCapture capture;
  result = RunConverter(settings, kFiles);
  return capture.Text();
}

Settings WithConverter(const std::string& jex, const std::string& jpa) {
  Settings settings;
  SetStartValues(settings);
  settings.JEX = jex;
  settings.JPA = jpa;
  return settings;
}

TEST_F(ConverterTest, TheConverterRunsThroughTheShellWithTheArgumentText) {
  bool ok = false;
  // The quality and the JPEG name arrive as the converter's arguments.
  const std::string out = RunAndCapture(WithConverter("printf", "'%s\\n' ~Q >~D"), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(out, "printf '%s\\n' 18 >X.JPG\n");
  EXPECT_EQ(scratch_.Read("X.JPG"), "18\n");
}

TEST_F(ConverterTest, NothingToRun) {
  bool ok = true;
  EXPECT_EQ(RunAndCapture(WithConverter("", "~S"), ok), "Rien à éxécuter !\n");
  EXPECT_FALSE(ok);
}

TEST_F(ConverterTest, ANonZeroExitCodeIsShownAndDoesNotFail) {
  struct Case {
    const char* jex;
    const char* jpa;
    const char* shown;
  };
  const Case cases[] = {
      {"exit", "3", "exit 3\nOk. (3)\n"},
      {"exit", "0", "exit 0\n"},
      // A child killed by a signal ends with termination kind 1.
      {"kill", "-9 $$", "kill -9 $$\nOk. (256)\n"},
  };
  for (const Case& c : cases) {
    bool ok = false;
    EXPECT_EQ(RunAndCapture(WithConverter(c.jex, c.jpa), ok), c.shown) << c.jex << " " << c.jpa;
    EXPECT_TRUE(ok) << c.jex << " " << c.jpa;
  }
}

TEST_F(ConverterTest, AnInterpreterThatCannotStartGivesTheDosError) {
  scratch_.Write("not-a-program", "data");
  ::chmod("not-a-program", 0644);
  struct Case {
    std::string comspec;
    const char* message;
  };
  const Case cases[] = {
      {scratch_.File("missing-shell"), "Erreur DOS n° 2 : fichier non trouvé\n"},
      {scratch_.File("not-a-program"), "Erreur DOS n° 5\n"},
  };
  for (const Case& c : cases) {
    ScopedEnvironment comspec("COMSPEC", c.comspec);
    bool ok = true;
    EXPECT_EQ(RunAndCapture(WithConverter("true", ""), ok), std::string("true \n") + c.message) << c.comspec;
    EXPECT_FALSE(ok);
  }
}

TEST_F(ConverterTest, ComspecNamesTheInterpreter) {
  // A stand-in interpreter that records how it was called.
  scratch_.Write("recorder", "#!/bin/sh\nprintf '%s|' \"$@\" > called\n");
  ::chmod("recorder", 0755);
  ScopedEnvironment comspec("COMSPEC", scratch_.File("recorder"));
  bool ok = false;
  RunAndCapture(WithConverter("convert", "~S ~D"), ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(scratch_.Read("called"), "-c|convert X.PCX X.JPG|");
}

TEST_F(ConverterTest, ANameThatDoesNotFitIsRefusedBeforeAnythingRuns) {
  bool ok = true;
  const std::string out = RunAndCapture(WithConverter("touch", std::string(250, 'a') + " ~D"), ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(out, "");  // the message goes to standard error
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace miralux
