// OpenPcx: the header checks in their order with their messages, and the
// luminance table of every colour count.
#include <gtest/gtest.h>

#include "picture/pcx_format.h"
#include "picture/pcx_reader.h"
#include "platform/console.h"
#include "support/run_program.h"
#include "pcx_bytes.h"

namespace miralux {
namespace {

using testing::Bytes;
using testing::Layout;
using testing::PcxHeader;
using testing::PcxHeaderFields;

struct Refusal {
  const char* what;
  std::string bytes;
  const char* message;  // UTF-8, as the console shows it
};

PcxHeaderFields Valid() { return Layout(1, 1, 8, 8, 1); }

PcxHeaderFields With(std::function<void(PcxHeaderFields&)> change) {
  PcxHeaderFields f = Valid();
  change(f);
  return f;
}

std::string Header(std::function<void(PcxHeaderFields&)> change) { return PcxHeader(With(change)); }

TEST(OpenPcx, RefusesEachFaultWithItsOneMessageLine) {
  const std::string data(16, '\0');
  const std::vector<Refusal> cases = {
      {"header of 127 bytes", PcxHeader(Valid()).substr(0, 127), "fichier PCX non reconnu"},
      {"empty file", "", "fichier PCX non reconnu"},
      {"manufacturer 11", Header([](auto& f) { f.manufacturer = 11; }) + data, "fichier PCX non reconnu"},
      {"version 1", Header([](auto& f) { f.version = 1; }) + data, "version non reconnue"},
      {"version 0 and encoding 0: version first",
       Header([](auto& f) { f.version = 0; f.encoding = 0; }) + data, "version non reconnue"},
      {"encoding 0", Header([](auto& f) { f.encoding = 0; }) + data, "type de codage inconnu"},
      {"encoding 2", Header([](auto& f) { f.encoding = 2; }) + data, "type de codage inconnu"},
      {"3 bits", Header([](auto& f) { f.bits = 3; }) + data, "organisation d'image non reconnue"},
      {"0 planes", Header([](auto& f) { f.planes = 0; }) + data, "organisation d'image non reconnue"},
      {"3 planes", Header([](auto& f) { f.planes = 3; }) + data, "organisation d'image non reconnue"},
      {"2 planes of 8 bits", Header([](auto& f) { f.planes = 2; f.bits = 8; }) + data,
       "organisation d'image non reconnue"},
      {"8 planes of 2 bits", Header([](auto& f) { f.planes = 8; f.bits = 2; }) + data,
       "organisation d'image non reconnue"},
      {"width 0 (x max one below x min)", Header([](auto& f) { f.x_min = 5; f.x_max = 4; }) + data,
       "résolution invalide"},
      {"width 10241", Header([](auto& f) { f.x_max = 10240; }) + data, "résolution invalide"},
      {"x max below x min", Header([](auto& f) { f.x_min = 10; f.x_max = 3; }) + data,
       "résolution invalide"},
      {"height 0", Header([](auto& f) { f.y_min = 1; f.y_max = 0; }) + data, "résolution invalide"},
      {"bad layout and bad size: layout first",
       Header([](auto& f) { f.bits = 5; f.x_max = 20000; }) + data, "organisation d'image non reconnue"},
      {"256 colours, byte 11 where the marker belongs",
       Header([](auto& f) { f.bits = 8; }) + data + "\x0B" + std::string(768, '\0'),
       "Palette 256 couleurs non trouvée"},
      {"256 colours, marker one byte too early",
       Header([](auto& f) { f.bits = 8; }) + data + "\x0C" + std::string(769, '\0'),
       "Palette 256 couleurs non trouvée"},
      {"256 colours, file shorter than a palette",
       Header([](auto& f) { f.bits = 8; }) + "\x0C" + std::string(100, '\0'),
       "Palette 256 couleurs non trouvée"},
  };
  testing::ScratchDir dir;
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("BAD.PCX", c.bytes);
    platform::ConsoleCapture console;
    PcxReader reader;
    EXPECT_FALSE(OpenPcx(dir.File("BAD.PCX"), reader));
    EXPECT_EQ(console.Text(), std::string(c.message) + "\n");
    EXPECT_EQ(reader.file.fd, -1) << "the file is closed again";
  }
}

TEST(OpenPcx, AMissingFileIsNamedInItsMessage) {
  testing::ScratchDir dir;
  const std::string name = dir.File("ABSENT.PCX");
  platform::ConsoleCapture console;
  PcxReader reader;
  EXPECT_FALSE(OpenPcx(name, reader));
  EXPECT_EQ(console.Text(), "Ouverture de '" + name + "' impossible\n");
}

TEST(OpenPcx, RefusesTheIndependentWritersLayoutsOfThreePlanes) {
  // Made by netpbm (1 bit, 3 planes) and ImageMagick (8 bits, 3 planes).
  for (const char* file : {"four_1bit_3planes.pcx", "four_8bit_3planes.pcx"}) {
    SCOPED_TRACE(file);
    platform::ConsoleCapture console;
    PcxReader reader;
    EXPECT_FALSE(OpenPcx(testing::DataFile(file), reader));
    EXPECT_EQ(console.Text(), "organisation d'image non reconnue\n");
  }
}

TEST(OpenPcx, AcceptsTheLargestSizesAndFillsTheImage) {
  testing::ScratchDir dir;
  PcxHeaderFields f = Layout(4, 2, 10240, 65535, 5120);
  f.x_min = 100;
  f.x_max = 100 + 10239;
  f.version = 3;
  // 256 colours with no image data at all: the reader does not look at it here.
  dir.Write("BIG.PCX", PcxHeader(f) + testing::BlackPalette256());
  platform::ConsoleCapture console;
  PcxReader reader;
  ASSERT_TRUE(OpenPcx(dir.File("BIG.PCX"), reader));
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(reader.image.width, 10240);
  EXPECT_EQ(reader.image.height, 65535);
  EXPECT_EQ(reader.image.colour_count, 256);
  EXPECT_EQ(reader.image.bits_per_pixel, 4);
  EXPECT_EQ(reader.image.planes, 2);
  EXPECT_EQ(reader.image.version, 3);
  EXPECT_EQ(reader.image.bytes_per_line, 5120);
  EXPECT_EQ(reader.image.samples_per_line, 10240u);
  EXPECT_GE(reader.file.fd, 0) << "the file stays open";
  ClosePcx(reader);
}

TEST(OpenPcx, SamplesPerLineIsComputedInFullWidth) {
  // 8192 bytes of 8 bits: 8192 x 8 is 65536, one more than 16 bits hold; and
  // 1 bit per pixel in 65535 bytes gives 524280 samples.
  struct Case {
    uint8_t bits;
    uint8_t planes;
    uint16_t bytes_per_line;
    uint32_t samples;
  };
  for (const Case& c : {Case{8, 1, 8192, 8192}, Case{1, 1, 65535, 524280}, Case{2, 2, 3, 12},
                        Case{4, 1, 7, 14}}) {
    testing::ScratchDir dir;
    std::string bytes = PcxHeader(Layout(c.bits, c.planes, 10, 1, c.bytes_per_line));
    if (c.bits * c.planes == 8) bytes += testing::BlackPalette256();
    dir.Write("P.PCX", bytes);
    PcxReader reader;
    ASSERT_TRUE(OpenPcx(dir.File("P.PCX"), reader));
    EXPECT_EQ(reader.image.samples_per_line, c.samples) << int{c.bytes_per_line};
    ClosePcx(reader);
  }
}

// --- luminance tables ------------------------------------------------------

LuminanceTable OpenedTable(const std::string& bytes) {
  testing::ScratchDir dir;
  dir.Write("L.PCX", bytes);
  PcxReader reader;
  EXPECT_TRUE(OpenPcx(dir.File("L.PCX"), reader));
  ClosePcx(reader);
  return reader.image.luminance_table;
}

std::array<uint8_t, 48> PaletteOf(std::initializer_list<std::array<uint8_t, 3>> entries) {
  std::array<uint8_t, 48> palette{};
  std::size_t i = 0;
  for (const auto& e : entries) {
    for (uint8_t c : e) palette[i++] = c;
  }
  return palette;
}

TEST(LuminanceTable, TwoColoursAreBlackAndWhiteWhateverThePaletteSays) {
  PcxHeaderFields f = Layout(1, 1, 8, 1, 1);
  f.palette16 = PaletteOf({{255, 255, 255}, {0, 0, 0}});
  const LuminanceTable table = OpenedTable(PcxHeader(f));
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 255);
}

TEST(LuminanceTable, FourColoursHaveFixedLuminances) {
  for (const auto& [bits, planes] : {std::pair{2, 1}, std::pair{1, 2}}) {
    PcxHeaderFields f = Layout(static_cast<uint8_t>(bits), static_cast<uint8_t>(planes), 8, 1, 2);
    f.palette16 = PaletteOf({{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {0, 0, 0}});
    const LuminanceTable table = OpenedTable(PcxHeader(f));
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 4), (std::vector<int>{0, 151, 76, 255}));
  }
}

TEST(LuminanceTable, SixteenColoursFromVersion5TakeTheHeaderPalette) {
  PcxHeaderFields f = Layout(4, 1, 8, 1, 4);
  // Entry 5 white, entry 6 pure red, entry 7 pure green, entry 8 pure blue,
  // entry 9 (100, 100, 100): 100x151/255 = 59, 100x76/255 = 29, 100x28/255 = 10.
  f.palette16 = PaletteOf({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
                           {255, 255, 255}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {100, 100, 100}});
  const LuminanceTable table = OpenedTable(PcxHeader(f));
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[5], 255);
  EXPECT_EQ(table[6], 76);
  EXPECT_EQ(table[7], 151);
  EXPECT_EQ(table[8], 28);
  EXPECT_EQ(table[9], 98);
}

// The luminances of the built-in palette, entry by entry.
constexpr std::array<int, 16> kDefaultLuminances = {1, 48, 14, 0, 77, 79, 22, 0,
                                                    11, 109, 117, 52, 73, 140, 5, 64};

TEST(LuminanceTable, SixteenColoursBeforeVersion5TakeTheBuiltInPalette) {
  for (uint8_t version : {2, 3, 4}) {
    PcxHeaderFields f = Layout(1, 4, 8, 1, 1);
    f.version = version;
    f.palette16.fill(255);  // a white palette that must not be used
    const LuminanceTable table = OpenedTable(PcxHeader(f));
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 16),
              std::vector<int>(kDefaultLuminances.begin(), kDefaultLuminances.end()))
        << "version " << int{version};
  }
}

TEST(LuminanceTable, TheBuiltInPaletteGivesItsListedLuminances) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(PaletteLuminance(DefaultPalette16[i]), kDefaultLuminances[i]) << "entry " << i;
  }
}

TEST(LuminanceTable, TwoHundredFiftySixColoursTakeThePaletteAtTheEnd) {
  const std::string palette = testing::Palette256([](int i) -> std::array<uint8_t, 3> {
    switch (i) {
      case 0: return {255, 255, 255};
      case 1: return {255, 0, 0};
      case 2: return {0, 255, 0};
      case 3: return {0, 0, 255};
      case 4: return {100, 100, 100};
      case 255: return {1, 2, 3};  // 2x151/255 = 1, the others 0
      default: return {0, 0, 0};
    }
  });
  // Image data before the palette, including a byte 12 that is not the marker.
  const LuminanceTable table =
      OpenedTable(PcxHeader(Layout(8, 1, 4, 2, 4)) + Bytes({0x0C, 1, 2, 3, 4, 5, 0x0C, 7}) + palette);
  EXPECT_EQ(table[0], 255);
  EXPECT_EQ(table[1], 76);
  EXPECT_EQ(table[2], 151);
  EXPECT_EQ(table[3], 28);
  EXPECT_EQ(table[4], 98);
  EXPECT_EQ(table[5], 0);
  EXPECT_EQ(table[255], 1);
}

}  // namespace
}  // namespace miralux
