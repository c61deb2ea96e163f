// The exit status scripts see: 0 when the run did what was asked, 1 when it
// stopped on an error message, 2 when there was nothing to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/grey_pcx.h"
#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::InDir;
using testing::kBanner;
using testing::RunMiralux;
using testing::RunOptions;
using testing::ScratchDir;

TEST(ExitStatus, OneCaseOfEachOutcome) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string tail;        // how the run's console output ends
    long file_size_limit = -1;
    std::string err = "";    // what standard error must match
  };
  const Case cases[] = {
      // Done.
      {{"BW", "/M=0,1,1,1"}, 0, "7 codes (0.1s) [█      █] dans 'BW.VDT'\n"},
      {{"BW", "/M=0,1,1,1", "/T+"}, 0, "7 codes (0.1s) [█      █] dans 'BW.VDT' ─── TEST ───\n"},
      {{"BW", "/D+", "/LST"}, 0, "BW.PCX    <== Nom du fichier PCX courant\n"},
      {{"BW", "/D+", "/CFG"}, 0, "Sauvegarde des options ... 1 option(s) dans 'BW.CFG'\n"},
      {{}, 0, "Appuyez une touche pour continuer ... " + testing::kClearedLine},
      // Stopped on an error message.
      {{"BW", "/XYZ+"}, 1, "Option inconnue =>   /XYZ+   ... sur la ligne de commandes\n"},
      {{"BW", "/P"}, 1, "Option mal utilisée =>   /P   ... sur la ligne de commandes\n"},
      {{"MISSING"}, 1, "Ouverture de 'MISSING.PCX' impossible\n", -1,
       "miralux: MISSING\\.PCX: No such file or directory\n"},
      {{"BAD"}, 1, "fichier PCX non reconnu\n"},
      // Nothing fits on the disk.
      {{"BW", "/M=0,1,1,1"}, 1, "Sauvegarde impossible\n", 0, "miralux: BW\\.VDT: File too large\n"},
      {{"BW", "/M=0,1,1,1", "/D+"}, 1, "dans 'BW.VDT'\nSauvegarde impossible\n", 0,
       "miralux: BW\\.VDT: File too large\n"},
      // A cell that neither a standard character nor a DRCS one can show.
      {{"BW", "/M=0,1,1,1", "/D+", "/G0=0,0", "/G1=0,0", "/OP-", "/OPX-", "/GS-", "/GC-"}, 1,
       "─── Pas assez de caractères DRCS ───\n"},
      {{"BW", "/C=5"}, 1, "Numéro de COM incorrecte\n"},
      // No UART at the address given: the port cannot be opened.
      {{"BW", "/C=1,,4,$3F8"}, 1, "Impossible d'ouvrir le comunication\n"},
      {{"BW", "/ENV"}, 1, "Utilisé l'option /C=... pour définir une voie de communication.\n"},
      // Nothing to do.
      {{"/D+", "/L=,,70"}, 2, "Nom du fichier PCX ou CFG absent !\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    ScratchDir dir;
    dir.Write("BW.PCX", testing::GreyColumnsPcx({0, 255}, 3));
    dir.Write("BAD.PCX", "not a picture");
    RunOptions options = InDir(dir);
    options.env = {"MIRALUX_COM1=" + dir.File("no-such-device"), "PATH=/nonexistent"};
    options.expect_status = c.status;
    options.file_size_limit = c.file_size_limit;
    options.expect_err = c.err;
    const auto result = RunMiralux(c.args, options);
    EXPECT_TRUE(result.out.starts_with(kBanner)) << result.out;
    EXPECT_TRUE(result.out.ends_with(c.tail)) << result.out;
  }
}

}  // namespace
}  // namespace miralux
