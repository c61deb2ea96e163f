#include "app/command_line.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/cp437.h"

namespace miralux {
namespace {

// Everything one parse leaves behind, kept even when ok is false: a refused item still leaves
// console text, and settings stored before it can be checked.
struct Parsed {
  bool ok = false;
  std::string console;  // UTF-8
  Settings settings;
  ParseState state;
};

// Parses with /CZ so that no option file of the machine takes part.
Parsed Parse(std::vector<std::string> arguments, bool skip_files = true) {
  Parsed parsed;
  SetStartValues(parsed.settings);
  if (skip_files) arguments.push_back("/CZ");
  const std::vector<std::string> linux_arguments = arguments;
  for (std::string& a : arguments) a = platform::Utf8ToCp437(a);
  platform::ConsoleCapture capture;
  parsed.ok = ParseCommandLine(arguments, "MIRALUX", parsed.settings, parsed.state, linux_arguments);
  parsed.console = capture.Text();
  return parsed;
}

struct ErrorCase {
  std::vector<std::string> arguments;
  std::string line;  // the error line, empty when the items are accepted
};

TEST(ParseCommandLine, ErrorLinesNameTheItemAsWritten) {
  const ErrorCase cases[] = {
      {{"IMAGE1", "/XYZ+"}, "Option inconnue =>   /XYZ+   ... sur la ligne de commandes"},
      {{"IMAGE1", "/DRCS+"}, "Option inconnue =>   /DRCS+   ... sur la ligne de commandes"},
      {{"IMAGE1", "/ORXY+"}, ""},
      {{"IMAGE1", "/7B+"}, "Option mal utilisée =>   /7B+   ... sur la ligne de commandes"},
      {{"IMAGE1", "/P"}, "Option mal utilisée =>   /P   ... sur la ligne de commandes"},
      {{"IMAGE1", "/D=1"}, "Option mal utilisée =>   /D=1   ... sur la ligne de commandes"},
      {{"IMAGE1", "/CO=1"}, "Option mal utilisée =>   /CO=1   ... sur la ligne de commandes"},
      {{"IMAGE1", "/JPA=-x-"}, "Option mal utilisée =>   /JPA=-x-   ... sur la ligne de commandes"},
      {{"IMAGE1", "/CGT=0,'X'"}, "Syntaxe incorrecte =>   /CGT=0,'X'   ... sur la ligne de commandes"},
      {{"IMAGE1", "/CGT=5"}, "Syntaxe incorrecte =>   /CGT=5   ... sur la ligne de commandes"},
      {{"IMAGE1", "/GT=7"}, "Syntaxe incorrecte =>   /GT=7   ... sur la ligne de commandes"},
      {{"IMAGE1", "/CGT=7,'ab'", "/GT=7"}, ""},
      {{"IMAGE1", "/L=x"}, "Syntaxe incorrecte =>   /L=x   ... sur la ligne de commandes"},
      {{"IMAGE1", "/M=,,256"}, "Syntaxe incorrecte =>   /M=,,256   ... sur la ligne de commandes"},
      {{"IMAGE1", "/C=1,2400"}, "Syntaxe incorrecte =>   /C=1,2400   ... sur la ligne de commandes"},
      {{"IMAGE1", "/PAR=E7"}, "Syntaxe incorrecte =>   /PAR=E7   ... sur la ligne de commandes"},
      {{"IMAGE1", "/M0='open"}, "Syntaxe incorrecte =>   /M0='open   ... sur la ligne de commandes"},
      {{"A", "B", "C"}, "Syntaxe incorrecte =>   B   ... sur la ligne de commandes"},
      {{"IMAGE1", "/CFG", "/cfg"}, "Option inconnue =>   /cfg   ... sur la ligne de commandes"},
      {{"IMAGE1", "/"}, "Option inconnue =>   /   ... sur la ligne de commandes"},
      // The first error stops parsing: the second bad item is not reported.
      {{"IMAGE1", "/Q+", "/W+"}, "Option inconnue =>   /Q+   ... sur la ligne de commandes"},
  };
  for (const ErrorCase& c : cases) {
    const Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.ok, c.line.empty()) << c.arguments.back();
    EXPECT_EQ(parsed.console, c.line.empty() ? "" : c.line + "\n") << c.arguments.back();
  }
}

TEST(ParseCommandLine, SwitchesFlagsAndModes) {
  Parsed p = Parse({"IMAGE1", "/d+", "/V-", "/V", "/OR-", "/ORXY+", "/7B"});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.settings.mode, ConversionMode::Drcs);
  EXPECT_EQ(p.settings.V, 1);
  EXPECT_EQ(p.settings.OR, 0);
  EXPECT_EQ(p.settings.ORX, 1);
  EXPECT_EQ(p.settings.line_format, 0x1A);

  p = Parse({"IMAGE1", "/D+", "/JJ+", "/8B"});
  EXPECT_EQ(p.settings.mode, ConversionMode::Photo);
  EXPECT_EQ(p.settings.photo_submode, 1);
  EXPECT_EQ(p.settings.line_format, 0x03);

  // /DG+ asks for the DRCS mode in greys; /DG- leaves the mode alone, and a
  // later mode option overrides it.
  p = Parse({"IMAGE1", "/dg+"});
  EXPECT_EQ(p.settings.mode, ConversionMode::Drcs);
  EXPECT_EQ(p.settings.DG, 1);
  p = Parse({"IMAGE1", "/DG+", "/DG-"});
  EXPECT_EQ(p.settings.mode, ConversionMode::Drcs);
  EXPECT_EQ(p.settings.DG, 0);
  p = Parse({"IMAGE1", "/DG+", "/D-"});
  EXPECT_EQ(p.settings.mode, ConversionMode::Semigraphic);

  // /CO+ is a switch of its own: neither the link's /C= nor a mode; /C=
  // still reads its port whatever /CO says.
  p = Parse({"IMAGE1", "/co+", "/C=2"});
  EXPECT_EQ(p.settings.CO, 1);
  EXPECT_EQ(p.settings.C.port, 2);
  EXPECT_EQ(p.settings.mode, ConversionMode::Semigraphic);
  p = Parse({"IMAGE1", "/CO+", "/CO-"});
  EXPECT_EQ(p.settings.CO, 0);
  EXPECT_EQ(Parse({"IMAGE1", "/CO"}).settings.CO, 1);

  p = Parse({"IMAGE1", "/PCX+", "/J-", "/XB"});
  EXPECT_EQ(p.settings.mode, ConversionMode::Semigraphic);
  EXPECT_EQ(p.settings.line_format, 0xFFFF);

  for (const auto& [par, format] : std::vector<std::pair<std::string, uint16_t>>{
           {"/PAR=E71", 0x1A}, {"/PAR=N81", 0x03}, {"/PAR=o52", 0x0C}, {"/PAR=", 0xFFFF}}) {
    p = Parse({"IMAGE1", "/7B", par});
    ASSERT_TRUE(p.ok) << par;
    EXPECT_EQ(p.settings.line_format, format) << par;
  }
}

TEST(ParseCommandLine, NumericFieldsTakeTheirStartValuesWhenEmpty) {
  Parsed p = Parse({"IMAGE1", "/M=5,7,10,10", "/M=,,18,12", "/P:10,20", "/L=,,70", "/C=2,9600,3,$2F8,100",
                    "/RL=4800", "/MT=1,-3"});
  ASSERT_TRUE(p.ok) << p.console;
  // The second /M has empty first fields, and these go back to the start values 0 and 1 instead of
  // keeping the 5 and 7 of the first /M.
  EXPECT_EQ(p.settings.M.column, 0);
  EXPECT_EQ(p.settings.M.row, 1);
  EXPECT_EQ(p.settings.M.width, 18);
  EXPECT_EQ(p.settings.M.height, 12);
  EXPECT_EQ(p.settings.P.x, 10);
  EXPECT_EQ(p.settings.P.y, 20);
  EXPECT_EQ(p.settings.P.width, 32767);
  EXPECT_EQ(p.settings.L.black, 0);
  EXPECT_EQ(p.settings.L.white, 100);
  EXPECT_EQ(p.settings.L.contrast, 70);
  EXPECT_EQ(p.settings.C.port, 2);
  EXPECT_EQ(p.settings.C.speed, kSpeed9600);
  EXPECT_EQ(p.settings.C.irq, 3);
  // A "$" marks a hexadecimal number: $2F8 is stored as 0x2F8.
  EXPECT_EQ(p.settings.C.base, 0x2F8);
  EXPECT_EQ(p.settings.C.txsize, 100);
  EXPECT_EQ(p.settings.RL, kSpeed4800);
  EXPECT_EQ(p.settings.MT.method, 1);
  EXPECT_EQ(p.settings.MT.n, -3);

  // Fields stored before a refused one keep their new values.
  p = Parse({"IMAGE1", "/M=3,4,x"});
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.settings.M.column, 3);
  EXPECT_EQ(p.settings.M.row, 4);
  // The refused third field keeps what it held, here the start value 40.
  EXPECT_EQ(p.settings.M.width, 40);
}

TEST(ParseCommandLine, TextValues) {
  Parsed p = Parse({"IMAGE1", "/JEX=C:\\TOOLS\\CONV.EXE", "/SV=C:\\OUT", "/EX=ABCD", "/M0='l''image'#13",
                    "/JPA='-x'", "/JCP="});
  ASSERT_TRUE(p.ok) << p.console;
  // The unquoted value is cut before the colon, so only C is left of C:\TOOLS\CONV.EXE;
  // /usr/bin/convert, which has no colon, is kept whole in a later test.
  EXPECT_EQ(p.settings.JEX, "C");
  // A directory gets a closing backslash so that a file name can be joined to it; out/ below
  // already ends in a separator and stays as it is.
  EXPECT_EQ(p.settings.SV, "C:\\OUT\\");
  // At most three characters are kept, and the dot is added: ABCD becomes .ABC.
  EXPECT_EQ(p.settings.EX, ".ABC");
  // Inside quotes a doubled quote stands for one, and #13 after the closing quote adds the
  // character with code 13.
  EXPECT_EQ(p.settings.M0, "l'image\r");
  EXPECT_EQ(p.settings.JPA, "-x");
  EXPECT_EQ(p.settings.JCP, "");

  p = Parse({"IMAGE1", "/EX=VDT", "/JEX='Q.EXE'", "/JPA=", "/M0=", "/SV=out/"});
  EXPECT_EQ(p.settings.EX, ".VDT");
  EXPECT_EQ(p.settings.JEX, "'Q.EXE'");  // quotes stay part of the program name
  // What an empty value means depends on the item: /JPA= brings back the default, while /M0=
  // stores an empty text.
  EXPECT_EQ(p.settings.JPA, kDefaultJpa);
  EXPECT_EQ(p.settings.M0, "");
  EXPECT_EQ(p.settings.SV, "out/");

  p = Parse({"IMAGE1", "/EX=", "/JEX="});
  EXPECT_EQ(p.settings.EX, ".VDT");
  EXPECT_EQ(p.settings.JEX, "convert");  // the start value: ImageMagick's converter
}

TEST(ParseCommandLine, TextTableReferences) {
  Parsed p = Parse({"IMAGE1", "/CGT=65,'xyz'", "/GT=#65", "/GTP='ab'"});
  ASSERT_TRUE(p.ok) << p.console;
  EXPECT_EQ(p.settings.GT, "xyz");  // text number 65, not the letter A
  EXPECT_EQ(p.settings.GTP, "ab");
  EXPECT_EQ(p.settings.text_table.entries.size(), 2u);  // the literal is not entered

  p = Parse({"IMAGE1", "/CGT=1,'new'", "/GTP=1", "/GT=0"});
  EXPECT_EQ(p.settings.GTP, "new");  // hides the built-in text 1
  // Number 0 means no text at all, which is why /CGT=0 is refused in the error table.
  EXPECT_FALSE(p.settings.GT.has_value());

  p = Parse({"IMAGE1"});
  EXPECT_EQ(p.settings.GTP, BuiltInText1());
}

TEST(ParseCommandLine, NamesAndSpecialItems) {
  // The DOS names the messages show, and the Linux names of the files: a
  // name that fits 8.3 keeps the names it always had; a longer one is kept
  // whole as given, for its page too.
  struct Case {
    std::vector<std::string> arguments;
    std::string pcx, output, extension;
    std::string picture_file, output_file;
  } cases[] = {
      {{"IMAGE1"}, "IMAGE1.PCX", "IMAGE1", ".VDT", "IMAGE1.PCX", "IMAGE1.VDT"},
      {{"image1.pcx"}, "IMAGE1.PCX", "IMAGE1", ".VDT", "image1.pcx", "IMAGE1.VDT"},
      {{"IMAGE1", "C:\\OUT\\"}, "IMAGE1.PCX", "C:\\OUT\\IMAGE1", ".VDT", "IMAGE1.PCX", "C:/OUT/IMAGE1.VDT"},
      {{"IMAGE1", "RESULT.TXT"}, "IMAGE1.PCX", "RESULT", ".TXT", "IMAGE1.PCX", "RESULT.TXT"},
      {{"IMAGE1", "/SV=OUT"}, "IMAGE1.PCX", "OUT\\IMAGE1", ".VDT", "IMAGE1.PCX", "OUT/IMAGE1.VDT"},
      {{"IMAGE1.GIF", "/EX=.XYZ"}, "IMAGE1.GIF", "IMAGE1", ".XYZ", "IMAGE1.GIF", "IMAGE1.XYZ"},
      {{"pics/Holiday_photograph.pcx"}, "pics/Holiday_photograph.pcx", "Holiday_photograph", ".VDT",
       "pics/Holiday_photograph.pcx", "Holiday_photograph.VDT"},
      {{"IMG_20240601_120000.jpg"}, "IMG_20240601_120000.jpg", "IMG_20240601_120000", ".VDT",
       "IMG_20240601_120000.jpg", "IMG_20240601_120000.VDT"},
      {{"IMG_20240601_120000.jpg", "/SV=..\\"}, "IMG_20240601_120000.jpg", "..\\IMG_20240601_120000", ".VDT",
       "IMG_20240601_120000.jpg", "../IMG_20240601_120000.VDT"},
      {{"holiday photo.jpg"}, "holiday photo.jpg", "holiday photo", ".VDT", "holiday photo.jpg", "holiday photo.VDT"},
      // Characters outside code page 437 kept: a NUL, then their UTF-8 bytes.
      {{"\xe5\x86\x99\xe7\x9c\x9f.jpg"}, std::string("\0\xe5\x86\x99\0\xe7\x9c\x9f.jpg", 12),
       std::string("\0\xe5\x86\x99\0\xe7\x9c\x9f", 8), ".VDT", "\xe5\x86\x99\xe7\x9c\x9f.jpg",
       "\xe5\x86\x99\xe7\x9c\x9f.VDT"},
      {{"IMAGE1", "my_result.page"}, "IMAGE1.PCX", "my_result", ".page", "IMAGE1.PCX", "my_result.page"},
      {{"/D+"}, "", "", ".VDT", "", ".VDT"},
  };
  for (const Case& c : cases) {
    const Parsed p = Parse(c.arguments);
    ASSERT_TRUE(p.ok) << c.arguments[0] << p.console;
    EXPECT_EQ(p.settings.PcxName, c.pcx) << c.arguments[0];
    EXPECT_EQ(p.settings.OutputBase, c.output) << c.arguments[0];
    EXPECT_EQ(p.settings.EX, c.extension) << c.arguments[0];
    EXPECT_EQ(p.settings.picture_file, c.picture_file) << c.arguments[0];
    EXPECT_EQ(OutputFile(p.settings), c.output_file) << c.arguments[0];
  }

  // An argument in the form of a Linux long option is no name.
  Parsed long_option = Parse({"photo.jpg", "--dither"});
  EXPECT_FALSE(long_option.ok);
  EXPECT_EQ(long_option.console, "Option inconnue =>   --dither   ... sur la ligne de commandes\n");
  long_option = Parse({"/D+", "--", "--dither"});
  EXPECT_TRUE(long_option.ok);
  EXPECT_EQ(long_option.settings.picture_file, "--dither.PCX");

  Parsed p = Parse({"IMAGE1", "/LST", "/CFG"});
  EXPECT_EQ(p.state.action, Action::SaveOptions);  // the later one decides
  p = Parse({"IMAGE1", "/CFG", "/lst"});
  EXPECT_EQ(p.state.action, Action::ListOptions);
  p = Parse({"IMAGE1", "/XYZ+", "/?"});
  EXPECT_FALSE(p.ok);
  EXPECT_TRUE(p.state.help);
  EXPECT_EQ(p.console, "");  // no option examined
}

// What counts is which comes first after the opening slash, the end of the key or another slash.
// In /JPA='a/b' the "=" comes first, so it is an option; in /home/me/my-cat.pcx the slash after
// home does, so it is a name.
TEST(IsOptionItem, AnotherSlashBeforeTheValueMakesAName) {
  const struct {
    const char* item;
    bool option;
  } cases[] = {
      {"/D+", true},
      {"/M=0,1,20,12", true},
      {"/P:10,20", true},
      {"/JPA='a/b'", true},     // the "/" is in the value
      {"/SV=/tmp/out", true},
      {"/?", true},
      {"/", true},
      {"/home/me/CAT.PCX", false},
      {"/tmp/out/PAGE", false},
      {"/home/me/my-cat.pcx", false},  // the "-" comes after the second "/"
      {"/tmp-x/a.pcx", true},          // the key ends at the "-": write -- before such a name
      {"//server", false},
      {"IMAGE1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsOptionItem(c.item), c.option) << c.item;
}

// Parses with /CZ given first, so that a "--" in the arguments does not make it a name.
Parsed ParseWithoutFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> with_cz = {"/CZ"};
  with_cz.insert(with_cz.end(), arguments.begin(), arguments.end());
  // The false keeps Parse from adding its own /CZ at the end, where a "--" would turn it into one
  // more name.
  return Parse(with_cz, false);
}

TEST(ParseCommandLine, LinuxPathsAndTheEndOfTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::string pcx, output;
  } cases[] = {
      // The page goes to the current directory, as for any picture name.
      {{"/home/me/CAT.PCX"}, "/HOME/ME/CAT.PCX", "CAT"},
      {{"/home/me/cat.pcx", "/tmp/out/PAGE"}, "/HOME/ME/CAT.PCX", "/TMP/OUT/PAGE"},
      {{"/home/me/cat", "/SV=/tmp/out"}, "/HOME/ME/CAT.PCX", "/TMP/OUT\\CAT"},
      {{"--", "/tmp-x/a.pcx"}, "/TMP-X/A.PCX", "A"},
      {{"IMAGE1", "--", "/D+"}, "IMAGE1.PCX", "/D+"},  // a file D+.VDT at the root
      {{"--", "--"}, "--.PCX", "--"},  // only the first ends the options
      {{"--", "/?", "/CFG"}, "/?.PCX", "/CFG"},
  };
  for (const Case& c : cases) {
    const Parsed p = ParseWithoutFiles(c.arguments);
    ASSERT_TRUE(p.ok) << c.arguments.back() << p.console;
    EXPECT_EQ(p.settings.PcxName, c.pcx) << c.arguments.back();
    EXPECT_EQ(p.settings.OutputBase, c.output) << c.arguments.back();
    // Still the start mode, which shows that the /D+ after "--" was not obeyed as an option.
    EXPECT_EQ(p.settings.mode, ConversionMode::Semigraphic) << c.arguments.back();
    // Likewise /CFG after "--" would give SaveOptions if it were read as an option.
    EXPECT_EQ(p.state.action, Action::Convert) << c.arguments.back();
  }

  // Values that hold "/" stay values.
  Parsed p = ParseWithoutFiles({"IMAGE1", "/JPA='a/b'", "/M=0,1,20,12", "/JEX=/usr/bin/convert"});
  ASSERT_TRUE(p.ok) << p.console;
  EXPECT_EQ(p.settings.JPA, "a/b");
  EXPECT_EQ(p.settings.M.width, 20);
  EXPECT_EQ(p.settings.JEX, "/usr/bin/convert");

  // After "--" the rule of three names holds as before.
  p = ParseWithoutFiles({"--", "A", "/B", "C"});
  // As with A, B and C in the error table, the message names the second name, not the third.
  EXPECT_FALSE(p.ok);
  EXPECT_EQ(p.console, "Syntaxe incorrecte =>   /B   ... sur la ligne de commandes\n");
  // A path that the rule takes for an option says so, as any unknown option.
  p = ParseWithoutFiles({"/tmp-x/a.pcx"});
  EXPECT_EQ(p.console, "Option inconnue =>   /tmp-x/a.pcx   ... sur la ligne de commandes\n");
}

TEST(ParseCommandLine, HelpAndVersionTheLinuxWay) {
  const struct {
    std::vector<std::string> arguments;
    bool help, version;
  } cases[] = {
      {{"--help"}, true, false},
      {{"IMAGE1", "/XYZ+", "-h"}, true, false},  // nothing else examined, as for /?
      {{"--version", "/XYZ+"}, false, true},
      {{"--version", "--help"}, true, true},     // the help is shown
  };
  // The whole list is searched for these items before options are examined: -h is found behind the
  // unknown /XYZ+, and --version with --help sets both flags.
  for (const auto& c : cases) {
    const Parsed p = ParseWithoutFiles(c.arguments);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.state.help, c.help) << c.arguments[0];
    EXPECT_EQ(p.state.version, c.version) << c.arguments[0];
    EXPECT_EQ(p.console, "") << c.arguments[0];
  }
  // After "--" they are names.
  const Parsed p = ParseWithoutFiles({"--", "--help", "-h"});
  ASSERT_TRUE(p.ok) << p.console;
  EXPECT_EQ(p.settings.PcxName, "--HELP.PCX");
  EXPECT_EQ(p.settings.OutputBase, "-H");
}

}  // namespace
}  // namespace miralux
