#include "app/help_screens.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "settings/settings.h"

namespace miralux {
namespace {

// The screens are written here in UTF-8 and turned into code page 437 for the
// console. An entry of kWait stands for a key wait.
constexpr std::string_view kWait = "\x01";

void Show(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) {
    if (line == kWait) {
      KeyWait();
    } else {
      platform::ConsoleWriteLine(platform::Utf8ToCp437(line));
    }
  }
}

void ShowMainScreen() {
  Show({
      "",
      "Convertisseur de toutes images PCX avec 2, 4, 16 ou 256 couleurs, en images",
      "minitels SEMI-GRAPHIQUE (2x3), D.R.C.S. (8x10) , ou JPEG/Photo (8x10x64).\n",
      "Usage: MIRALUX [options] nom_pcx [nom_vdt] [options]\n",
      "Les principales options:",
      "------------------------",
      " /D±   Conversion en DRCS (au lieu de Semi-Graphique)",
      " /J±   Conversion en JPEG/Photo ...",
      " /L=   Traitement sur la lumière de l'image PCX",
      "       /L=Limite_Noir,Limite_Blanc,Contraste. Par défaut: /L=0,100,0",
      " /M=   Destination sur minitel. /M=Colonne,Ligne,Nombre_Colonne,Nombre_Ligne",
      "       Par défaut: /M=0,1,40,24",
      " /P=   Source de l'image PCX. /P=X,Y,Largeur,Hauteur",
      "       Par défaut: /P=0,0,Largeur_Maximun,Hauteur_Maximun",
      "",
      "Exemples:  C:\\>MIRALUX IMAGE1.PCX  (un fichier IMAGE1.VDT est créé)",
      "           C:\\>MIRALUX IMAGE1.PCX /L=,,70 /D+ /M=,,18,12",
      "             (un fichier IMAGE1.VDT avec des codes DRCS est créé)",
      "",
      kWait,
      "Fonctions DOS élémentaires:",
      "---------------------------",
      " [F1]    Rappelle caractère par caractère, la dernière saisie.",
      " [F3]    Rappelle entièrement la dernière saisie.",
      " [Esc]   Abandonne la saisie en cours.",
      " [Inser] Pour inserer des caractères dans la dernière saisie.",
      "",
      "Utilisez l'option /CFG afin de sauvegarder toutes les options en cours.",
      "(sauvegarde toujours dans le répertoire courant)",
      "/LST affiche toutes les options participant à la conversion.",
      "",
      "Exemple:   C:\\>MIRALUX IMAGE1.PCX /L=,,70 /D+ /M=,,18,12 /CFG",
      "           (un fichier IMAGE1.CFG est créé ou modifié)",
      "           Ensuite C:\\>MIRALUX IMAGE1   suffit !",
  });
}

}  // namespace

void KeyWait() {
  // A prompt that nobody sees waits for nobody: the pages follow each other.
  if (!platform::ProgressShown()) return;
  platform::ConsoleWrite("Appuyez une touche pour continuer ... ");
  platform::WaitKey();
  platform::ClearConsoleLine();
}

void ShowShortUsage() {
  Show({"", "Tapez MIRALUX /? pour une aide plus complète..."});
  ShowMainScreen();
  Show({"", kWait});
}

void ShowFullHelp() {
  // The converter the photo mode runs when no option names another.
  const std::string converter_line =
      std::string("ATTENTION: Par défaut MIRALUX utilise ") + kDefaultJex + " pour ce mode de conversion.";
  ShowMainScreen();
  Show({
      kWait,
      "",
      "       Liste des options disponibles. LISEZ AUSSI LA DOCUMENTATION !",
      "       -------------------------------------------------------------",
      "                       -----( Options Générales )-----",
      "/C=   port COM,vitesse,IRQ,...        | /CSI± Optimise avec séquences CSI",
      "/DC±  optimise par Débordement Curseur| /EX=  EXtension fichier videotex",
      "/L=   noir,blanc,contraste            | /M=   colonne,ligne,largeur,hauteur",
      "/MM±  code pour modem minitel         | /OR±  Optimise les répétitions",
      "/ORC± Optimise avec CANCEL            | /ORX± Optim.répét.en standard",
      "/OSG± Optimisation Spéciale Graphique | /OST± Optimise Spéciale Texte",
      "/OV±  Optimise avec des Vides         | /P=   x,y,largeur,hauteur (pixels)",
      "/R±   code pour écran Rouleau         | /RL=  vitesse RéeLle d'affichage",
      "/SIL± SILence sur la ligne            | /SV=  répertoire de SauVegarde",
      "/T±   Test: pas de sauvegarde         | /V±   Vide le minitel (ligne 1 à 24)",
      "/V0±  Vide la ligne 0                 | /7B   force com sur 7 bits",
      "/8B   force com sur 8 bits            | /XB   detection com sur 7 ou 8 bits",
      "/PAR= Parity  data Bits  Stop",
      "",
      "                      -----( Semi-Graphisme /D- /J- )-----",
      "/OG±  Optimise en alterant le Graphisme",
      "",
      kWait,
      "                          -----( D.R.C.S. /D+ /J- )-----",
      "/BW=  algo.,limite,propag.            | /CF=  Couleur Fond",
      "/CGT= Créer G Table                   | /CT=  Couleur Trait",
      "/D±   conversion en DRCS              | /G0=  n°premier caract.,nombre",
      "/G1=  n°premier caract.,nombre        | /GS±  Jeu G1 standard et disjoint",
      "/GSD± Jeu G1 standard disjoint        | /GC±  utilise jeux G0 et G2",
      "/GCP± utilise jeux G0 et G2 \"proche\"  | /GT=  n°table ou chaine G0 G2",
      "/GTP= n°table ou chaine G0 G2 \"proche\"| /M0=  Message en ligne 0 (/MT=2)",
      "/MT=  Moment ou Methode de Téléchargem| /OD±  Optimise jeux DRCS",
      "/ODM± Optimise DRCS en Mixant G0 G1 G2| /OI±  Optimise avec les Inverses",
      "/OP±  Optimise avec des car.\"proches\" | /OPD± Optimise Proche DRCS",
      "/OPM± Optimise Proche Mixte G0 G1 G2  | /OPP± Optimisation Proche Poussée",
      "/OPR± Optimisati.Proche poussée Rapide| /OPV± Optimise Proche Variable",
      "/OPX± Optimise Proche au maXimun      | /OSP± Optimise Semi-Graph.Proche",
      "/PE=  taux Proche Erreur              | /RD=  Résolution caractères DRCS",
      "/TP±  Taille en Proportion            | /TT=  Taille Texte",
      "/VD±  Vide DRCS (/MT=0 ou MT=1,1+)    |",
      "",
      kWait,
      "                        -----( JPEG/Photo /J+ /D- )-----",
      "/J±   conversion en JPEG/Photo        | /JCP= texte libre à inclure",
      "/JEX= logiciel externe                | /JFF± filtre le JPEG",
      "/JJ±  idem /J, conversion étapes 2 & 3| /JM±  positionnement JPEG/photo",
      "/JPA= paramétres du logiciel          | /JQ=  qualité conversion",
      "/JV=  idem /J, conversion étape 3",
      converter_line,
      "",
      "                        -----( Options Spéciales )-----",
      "/CFG  enregistre les options          | /CZ   Ignore les options de fichiers",
      "/ENV  Envoyer un fichier sur minitel  | /LST  LiSTe des options utilisées",
      "/PCX± sauve ce que \"voit\" MIRALUX     | /PZ±  lecture de PCX bogué...",
      "--help -h  comme /?                   | --version  version de MIRALUX",
      "--    fin des options (les arguments suivants sont des noms)",
      "",
      "/DG±  DRCS en gris, 2 gris par case, G'1+G'0 (implique /D+; sans /CT /CF /TT)",
      "/CO±  pages en couleurs, 2 couleurs par case (un Minitel 1B les montre en gris)",
      "",
      kWait,
  });
}

}  // namespace miralux
