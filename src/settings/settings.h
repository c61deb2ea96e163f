// The run's settings: every option-controlled value, named by its option
// keyword, with its static start value. One record is owned by the run and
// passed by reference to every subsystem.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace miralux {

// Texts are code page 437 byte strings. Names hold at most 79 characters,
// texts at most 255.
constexpr std::size_t kMaxNameLength = 79;
constexpr std::size_t kMaxTextLength = 255;

enum class ConversionMode : uint8_t {
  Semigraphic = 0,
  Drcs = 1,
  PcxResave = 2,
  Photo = 3,
  SendFile = 4,
};

enum class Action : uint8_t {
  Convert = 0,
  SaveOptions = 1,
  ListOptions = 2,
};

// Speed codes of the serial line and of the display rate.
constexpr uint8_t kSpeed1200 = 0;
constexpr uint8_t kSpeed4800 = 1;
constexpr uint8_t kSpeed9600 = 2;
constexpr uint8_t kNotGiven = 255;  // CSI, OV and RL before they are resolved

// Line format word: the serial controller's line control value, or "detect".
constexpr uint16_t kLineFormatDetect = 0xFFFF;
constexpr uint16_t kLineFormat7E1 = 0x1A;  // /7B: 7 data bits, even parity, 1 stop bit
constexpr uint16_t kLineFormat8N1 = 0x03;  // /8B: 8 data bits, no parity, 1 stop bit

// One numbered text of the text table (number 0: an unnumbered text).
struct TextEntry {
  uint16_t number = 0;
  std::string text;
};

// Numbered texts defined by CGT, newest first; entries are never removed.
struct TextTable {
  std::vector<TextEntry> entries;  // front is the newest
};

// The built-in text number 1: the G0 punctuation used as near characters.
std::string BuiltInText1();

struct Settings {
  // --- display and page ---------------------------------------------------
  uint8_t V = 1;    // clear rows 1 to 24 before the picture
  uint8_t V0 = 0;   // clear the status row 0
  uint8_t R = 1;    // codes for a scrolling (roll) screen
  uint8_t MM = 0;   // Minitel used as a modem

  struct {
    uint16_t x = 0;         // pixels
    uint16_t y = 0;         // pixels
    int16_t width = 32767;  // pixels
    int16_t height = 32767; // pixels
  } P;  // source rectangle

  struct {
    uint8_t column = 0;  // first column, cells
    uint8_t row = 1;     // first row, cells
    uint8_t width = 40;  // cells
    uint8_t height = 24; // cells
  } M;  // destination window on the Minitel

  struct {
    int16_t black = 0;     // percent
    int16_t white = 100;   // percent
    int16_t contrast = 0;
  } L;  // luminance limits

  struct {
    uint8_t port = 0;        // COM number, 0: no link
    uint8_t speed = kSpeed1200;
    uint8_t irq = 0;
    uint16_t base = 0;       // I/O address
    uint16_t txsize = 8192;  // transmit ring, bytes
  } C;  // serial link

  std::string SV;            // output directory, empty or ending with "\"
  std::string EX = ".VDT";   // extension of the output file

  uint8_t OG = 1;  // optimise by altering the graphics
  uint8_t T = 0;   // test run: nothing saved

  uint8_t TT = 0;  // text size
  struct {
    uint8_t x = 8;
    uint8_t y = 10;
  } RD;            // DRCS character resolution
  uint8_t CT = 7;  // foreground colour
  uint8_t CF = 0;  // background colour
  uint8_t OD = 1;  // optimise the DRCS sets
  struct {
    uint8_t method = 0;
    int16_t n = 0;
  } MT;            // moment or method of downloading
  struct {
    uint8_t first = 0;
    uint8_t count = 94;
  } G0, G1;        // DRCS sets: first character number and count
  struct {
    uint8_t algorithm = 0;
    uint8_t limit = 50;
    uint8_t propagation = 70;
  } BW;            // black and white algorithm
  uint8_t TP = 1;  // proportional size
  uint8_t OP = 1;  // near characters
  uint8_t OI = 1;  // inverse characters
  uint8_t PE = 5;  // error rate allowed for near characters

  // --- encoder optimisations ---------------------------------------------
  uint8_t OR = 1;    // repetitions
  uint8_t ORX = 0;   // repetitions in standard form
  uint8_t ORC = 1;   // CANCEL
  uint8_t OSG = 1;   // special graphic optimisation
  uint8_t OST = 1;   // special text optimisation
  uint8_t CSI = kNotGiven;  // CSI sequences
  uint8_t OV = kNotGiven;   // blanks
  uint8_t DC = 0;    // cursor overflow
  uint8_t ODM = 1;   // mix G0, G1 and G2 for DRCS
  uint8_t GS = 1;    // standard and separated G1 set
  uint8_t GSD = 1;   // standard separated G1 set
  uint8_t OSP = 1;   // near semigraphic characters
  uint8_t OPD = 1;   // near DRCS characters
  uint8_t OPM = 1;   // near characters mixing G0, G1 and G2
  uint8_t OPX = 1;   // near characters at the maximum
  std::optional<std::string> GT;   // characters of G0 and G2 to use; none when empty
  std::optional<std::string> GTP = BuiltInText1();  // the same as near characters
  uint8_t GC = 1;    // use G0 and G2
  uint8_t GCP = 1;   // use G0 and G2 for near characters
  uint8_t SIL = 0;   // silence on the line
  uint8_t OPV = 0;   // variable near-character optimisation
  std::string M0;    // message in row 0 (start value set by SetStartValues)
  uint8_t VD = 0;    // clear the DRCS
  uint8_t OPP = 0;   // thorough near-character optimisation
  uint8_t OPR = 0;   // thorough and fast near-character optimisation
  uint8_t RL = kNotGiven;  // real display speed (speed code)
  uint8_t DG = 0;    // DRCS in greys: each cell's shape in two of the terminal's greys (implies D)
  uint8_t CO = 0;    // pages in colour: each cell in two of the eight colours a colour screen shows

  // --- photo mode ---------------------------------------------------------
  int16_t JQ = 18;       // conversion quality
  std::string JEX;       // external converter
  std::string JPA;       // its parameters
  uint8_t PZ = 0;        // reading of faulty PCX files
  uint8_t JM = 1;        // positioning of the JPEG photo
  uint8_t JFF = 1;       // filter the JPEG
  std::string JCP;       // free text to include

  // --- set indirectly -----------------------------------------------------
  ConversionMode mode = ConversionMode::Semigraphic;
  uint8_t photo_submode = 0;  // 0 for J, 1 for JJ, 2 for JV
  uint16_t line_format = kLineFormatDetect;

  TextTable text_table{{TextEntry{1, BuiltInText1()}}};

  std::string PcxName;     // picture file, upper case with extension
  std::string OutputBase;  // output directory and name, without extension

  // The names as the user gave them (UTF-8, uncut): the picture name and
  // the output name, from the command line or the picture's option file.
  std::string given_picture;
  std::string given_output;
  // The files the run reads and writes, as Linux names (UTF-8): the DOS
  // names above for names that fit 8.3, else the long name kept whole as
  // given, which PcxName and OutputBase then show too. The output's name
  // without its extension, and the extension that EX stands for.
  std::string picture_file;
  std::string output_stem;
  std::string output_extension;
};

// The output's name without its extension, as a Linux name. Before the
// Linux names are set, the DOS names stand for them.
std::string OutputStem(const Settings& settings);

// The output file with another extension (".DRC", ".CFG"), as a Linux name.
// Before the Linux names are set, the DOS names stand for them.
std::string OutputFileWith(const Settings& settings, std::string_view extension);

// The run's output file (the page), as a Linux name.
std::string OutputFile(const Settings& settings);

// The run's picture file, as a Linux name.
std::string PictureFile(const Settings& settings);

// Start values of the texts that the entry point sets before any option is read.
// The photo mode's converter: ImageMagick's convert, found along PATH. It
// reads the re-saved picture (~S) as a PCX file, whatever its content says
// it is (the coder named, so that no other coder reads a file put there) and writes a baseline greyscale JPEG of
// quality JQ (~Q) under ~D, with the standard Huffman tables, not optimised
// ones: with JFF on the terminal receives no Huffman table segment and
// decodes with the standard tables.
inline constexpr const char* kDefaultJex = "convert";
inline constexpr const char* kDefaultJpa =
    "pcx:~S -colorspace Gray -quality ~Q -interlace none -define jpeg:optimize-coding=false ~D";
std::string DefaultM0();

// Puts the start values that are not static constants into the settings.
void SetStartValues(Settings& settings);

}  // namespace miralux
