#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/program_text.h"
#include "support/run_program.h"

namespace miralux {
namespace {

using testing::RunMiralux;
using testing::InDir;
using testing::kBanner;
using testing::kClearedLine;
using testing::RunOptions;
using testing::ScratchDir;

const std::string kWait = "Appuyez une touche pour continuer ... " + kClearedLine;

std::string Join(const std::vector<std::string>& pieces) {
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  return text;
}

// The main help screen, line by line as the help shows it.
const std::string kMain = Join({
      "\n",
      "Convertisseur de toutes images PCX avec 2, 4, 16 ou 256 couleurs, en images\n",
      "minitels SEMI-GRAPHIQUE (2x3), D.R.C.S. (8x10) , ou JPEG/Photo (8x10x64).\n\n",
      "Usage: MIRALUX [options] nom_pcx [nom_vdt] [options]\n\n",
      "Les principales options:\n",
      "------------------------\n",
      " /D±   Conversion en DRCS (au lieu de Semi-Graphique)\n",
      " /J±   Conversion en JPEG/Photo ...\n",
      " /L=   Traitement sur la lumière de l'image PCX\n",
      "       /L=Limite_Noir,Limite_Blanc,Contraste. Par défaut: /L=0,100,0\n",
      " /M=   Destination sur minitel. /M=Colonne,Ligne,Nombre_Colonne,Nombre_Ligne\n",
      "       Par défaut: /M=0,1,40,24\n",
      " /P=   Source de l'image PCX. /P=X,Y,Largeur,Hauteur\n",
      "       Par défaut: /P=0,0,Largeur_Maximun,Hauteur_Maximun\n",
      "\n",
      "Exemples:  C:\\>MIRALUX IMAGE1.PCX  (un fichier IMAGE1.VDT est créé)\n",
      "           C:\\>MIRALUX IMAGE1.PCX /L=,,70 /D+ /M=,,18,12\n",
      "             (un fichier IMAGE1.VDT avec des codes DRCS est créé)\n",
      "\n",
      kWait,
      "Fonctions DOS élémentaires:\n",
      "---------------------------\n",
      " [F1]    Rappelle caractère par caractère, la dernière saisie.\n",
      " [F3]    Rappelle entièrement la dernière saisie.\n",
      " [Esc]   Abandonne la saisie en cours.\n",
      " [Inser] Pour inserer des caractères dans la dernière saisie.\n",
      "\n",
      "Utilisez l'option /CFG afin de sauvegarder toutes les options en cours.\n",
      "(sauvegarde toujours dans le répertoire courant)\n",
      "/LST affiche toutes les options participant à la conversion.\n",
      "\n",
      "Exemple:   C:\\>MIRALUX IMAGE1.PCX /L=,,70 /D+ /M=,,18,12 /CFG\n",
      "           (un fichier IMAGE1.CFG est créé ou modifié)\n",
      "           Ensuite C:\\>MIRALUX IMAGE1   suffit !\n",
});

const std::string kShortUsage = Join({
      "\n",
      "Tapez MIRALUX /? pour une aide plus complète...\n",
      kMain,
      "\n",
      kWait,
});

const std::string kFullHelp = Join({
      kMain,
      kWait,
      "\n",
      "       Liste des options disponibles. LISEZ AUSSI LA DOCUMENTATION !\n",
      "       -------------------------------------------------------------\n",
      "                       -----( Options Générales )-----\n",
      "/C=   port COM,vitesse,IRQ,...        | /CSI± Optimise avec séquences CSI\n",
      "/DC±  optimise par Débordement Curseur| /EX=  EXtension fichier videotex\n",
      "/L=   noir,blanc,contraste            | /M=   colonne,ligne,largeur,hauteur\n",
      "/MM±  code pour modem minitel         | /OR±  Optimise les répétitions\n",
      "/ORC± Optimise avec CANCEL            | /ORX± Optim.répét.en standard\n",
      "/OSG± Optimisation Spéciale Graphique | /OST± Optimise Spéciale Texte\n",
      "/OV±  Optimise avec des Vides         | /P=   x,y,largeur,hauteur (pixels)\n",
      "/R±   code pour écran Rouleau         | /RL=  vitesse RéeLle d'affichage\n",
      "/SIL± SILence sur la ligne            | /SV=  répertoire de SauVegarde\n",
      "/T±   Test: pas de sauvegarde         | /V±   Vide le minitel (ligne 1 à 24)\n",
      "/V0±  Vide la ligne 0                 | /7B   force com sur 7 bits\n",
      "/8B   force com sur 8 bits            | /XB   detection com sur 7 ou 8 bits\n",
      "/PAR= Parity  data Bits  Stop\n",
      "\n",
      "                      -----( Semi-Graphisme /D- /J- )-----\n",
      "/OG±  Optimise en alterant le Graphisme\n",
      "\n",
      kWait,
      "                          -----( D.R.C.S. /D+ /J- )-----\n",
      "/BW=  algo.,limite,propag.            | /CF=  Couleur Fond\n",
      "/CGT= Créer G Table                   | /CT=  Couleur Trait\n",
      "/D±   conversion en DRCS              | /G0=  n°premier caract.,nombre\n",
      "/G1=  n°premier caract.,nombre        | /GS±  Jeu G1 standard et disjoint\n",
      "/GSD± Jeu G1 standard disjoint        | /GC±  utilise jeux G0 et G2\n",
      "/GCP± utilise jeux G0 et G2 \"proche\"  | /GT=  n°table ou chaine G0 G2\n",
      "/GTP= n°table ou chaine G0 G2 \"proche\"| /M0=  Message en ligne 0 (/MT=2)\n",
      "/MT=  Moment ou Methode de Téléchargem| /OD±  Optimise jeux DRCS\n",
      "/ODM± Optimise DRCS en Mixant G0 G1 G2| /OI±  Optimise avec les Inverses\n",
      "/OP±  Optimise avec des car.\"proches\" | /OPD± Optimise Proche DRCS\n",
      "/OPM± Optimise Proche Mixte G0 G1 G2  | /OPP± Optimisation Proche Poussée\n",
      "/OPR± Optimisati.Proche poussée Rapide| /OPV± Optimise Proche Variable\n",
      "/OPX± Optimise Proche au maXimun      | /OSP± Optimise Semi-Graph.Proche\n",
      "/PE=  taux Proche Erreur              | /RD=  Résolution caractères DRCS\n",
      "/TP±  Taille en Proportion            | /TT=  Taille Texte\n",
      "/VD±  Vide DRCS (/MT=0 ou MT=1,1+)    |\n",
      "\n",
      kWait,
      "                        -----( JPEG/Photo /J+ /D- )-----\n",
      "/J±   conversion en JPEG/Photo        | /JCP= texte libre à inclure\n",
      "/JEX= logiciel externe                | /JFF± filtre le JPEG\n",
      "/JJ±  idem /J, conversion étapes 2 & 3| /JM±  positionnement JPEG/photo\n",
      "/JPA= paramétres du logiciel          | /JQ=  qualité conversion\n",
      "/JV=  idem /J, conversion étape 3\n",
      "ATTENTION: Par défaut MIRALUX utilise convert pour ce mode de conversion.\n",
      "\n",
      "                        -----( Options Spéciales )-----\n",
      "/CFG  enregistre les options          | /CZ   Ignore les options de fichiers\n",
      "/ENV  Envoyer un fichier sur minitel  | /LST  LiSTe des options utilisées\n",
      "/PCX± sauve ce que \"voit\" MIRALUX     | /PZ±  lecture de PCX bogué...\n",
      "--help -h  comme /?                   | --version  version de MIRALUX\n",
      "--    fin des options (les arguments suivants sont des noms)\n",
      "\n",
      // Beyond the system's options, a line of its own.
      "/DG±  DRCS en gris, 2 gris par case, G'1+G'0 (implique /D+; sans /CT /CF /TT)\n",
      "/CO±  pages en couleurs, 2 couleurs par case (un Minitel 1B les montre en gris)\n",
      "\n",
      kWait,
});

TEST(Program, NoArgumentsShowsTheBannerAndTheShortUsage) {
  ScratchDir dir;
  const auto result = RunMiralux({}, InDir(dir));
  EXPECT_EQ(result.out, kBanner + kShortUsage);
  EXPECT_EQ(result.status, 0);
}

TEST(Program, KeyWaitsTakeOneKeyEachFromInput) {
  // Three keys for the four waits of the full help: the last one meets the
  // end of input and returns at once.
  ScratchDir dir;
  const auto result = RunMiralux({"/?"}, InDir(dir, "abc"));
  EXPECT_EQ(result.out, kBanner + kFullHelp);
}

TEST(Program, CtrlCSigtermAndSighupDuringAKeyWaitEndTheProgram) {
  ScratchDir dir;
  const std::string first_page = kMain.substr(0, kMain.find(kWait));
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    RunOptions options = InDir(dir);
    options.signal_after_ms = 300;  // input stays open: the first key wait blocks
    options.signal = signal;
    options.expect_status = 128 + signal;  // as the shell tells a run ended by a signal
    const auto result = RunMiralux({"/?"}, options);
    EXPECT_EQ(result.out, kBanner + first_page + "Appuyez une touche pour continuer ... ");
  }
}

TEST(Program, HelpIsShownEvenWithBadItems) {
  ScratchDir dir;
  dir.Write("MIRALUX.CFG", "/NOPE+\r\n");  // not even read
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"/?"}, {"/XYZ+", "/?"}, {"A", "B", "C", "/?", "/P"}}) {
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(result.out, kBanner + kFullHelp) << args[0];
    EXPECT_EQ(result.status, 0);
  }
}

TEST(Program, OneMessageLineForEachRefusal) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string line;
    int status;  // 1: stopped on an error message; 2: nothing to do
    std::string err = "";  // what the system tells of the cause, on standard error
  } cases[] = {
      {{"/XYZ+"}, "Option inconnue =>   /XYZ+   ... sur la ligne de commandes\n", 1},
      {{"/D+", "/T+"}, "Nom du fichier PCX ou CFG absent !\n", 2},
      // The first directory that is missing, as the program names it.
      {{"IMAGE1", "nodir/sub/OUT"}, "Fichier de sauvegarde invalide\n", 1,
       "miralux: NODIR: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    RunOptions options = InDir(dir);
    options.expect_status = c.status;
    options.expect_err = c.err;
    const auto result = RunMiralux(c.args, options);
    EXPECT_EQ(result.out, kBanner + c.line) << c.args[0];
  }
}

TEST(Program, OutputCheckTouchesNothing) {
  ScratchDir dir;
  // No picture either: every run stops at the picture, after the check.
  RunOptions options = InDir(dir);
  options.expect_status = 1;
  options.expect_err = "miralux: (IMAGE1|OTHER)\\.PCX: No such file or directory\n";
  // With /T+ the check is skipped even for a missing directory.
  auto result = RunMiralux({"IMAGE1", "nodir/sub/OUT", "/T+"}, options);
  EXPECT_EQ(result.out.find("Fichier de sauvegarde invalide"), std::string::npos) << result.out;
  // An existing output file passes the check and is left as it was.
  dir.Write("IMAGE1.VDT", "keep me");
  result = RunMiralux({"IMAGE1"}, options);
  EXPECT_EQ(result.out.find("Fichier de sauvegarde invalide"), std::string::npos) << result.out;
  EXPECT_EQ(dir.Read("IMAGE1.VDT"), "keep me");
  // A missing output file is not created by the check.
  result = RunMiralux({"OTHER", "/CZ"}, options);
  EXPECT_FALSE(dir.Exists("OTHER.VDT"));
}

TEST(Program, HelpAndVersionTheLinuxWay) {
  ScratchDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"IMAGE1", "/XYZ+", "--help"}}) {
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(result.out, kBanner + kFullHelp) << args.back();
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"--version", "/XYZ+"}}) {
    const auto result = RunMiralux(args, InDir(dir));
    EXPECT_EQ(result.out, kBanner + "miralux 2.4\n") << args.back();
  }
  // After "--" it is a picture's name like any other, a long one kept whole.
  RunOptions options = InDir(dir);
  options.expect_status = 1;
  options.expect_err = "miralux: --version\\.PCX: No such file or directory\n";
  EXPECT_EQ(RunMiralux({"--", "--version"}, options).out, kBanner + "Ouverture de '--version.PCX' impossible\n");
}

// The text without its key waits: what a pipe gets of the help.
std::string WithoutWaits(std::string text) {
  for (std::size_t at = text.find(kWait); at != std::string::npos; at = text.find(kWait, at)) {
    text.erase(at, kWait.size());
  }
  return text;
}

TEST(Program, APipeGetsTheHelpWithoutItsKeyWaits) {
  ScratchDir dir;
  RunOptions pipe = InDir(dir, "abc");
  pipe.progress_always = false;
  EXPECT_EQ(RunMiralux({}, pipe).out, kBanner + WithoutWaits(kShortUsage));
  EXPECT_EQ(RunMiralux({"/?"}, pipe).out, kBanner + WithoutWaits(kFullHelp));
  RunOptions never = InDir(dir, "abc");
  never.env = {"MIRALUX_PROGRESS=never"};
  EXPECT_EQ(RunMiralux({"--help"}, never).out, kBanner + WithoutWaits(kFullHelp));
}

TEST(Program, ASerialPortWithoutItsDeviceSaysWhichDeviceWasTried) {
  ScratchDir dir;
  RunOptions options = InDir(dir);
  options.env = {"MIRALUX_COM1=" + dir.File("nothere")};
  options.expect_status = 1;
  options.expect_err = "miralux: " + dir.File("nothere") + ": No such file or directory\n";
  EXPECT_EQ(RunMiralux({"IMAGE1", "/C=1"}, options).out, kBanner + "Pas de carte série\n");
}

}  // namespace
}  // namespace miralux
