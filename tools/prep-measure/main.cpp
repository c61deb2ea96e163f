// prep-measure: how close a page comes to its picture, with and without
// miralux-prep. For each picture it makes two pages with the built programs:
//   plain     the picture as a plain 8-bit grey PCX (luma 0.299 R + 0.587 G
//             + 0.114 B of the stored values, at the picture's own size),
//             converted by miralux;
//   prepared  miralux-prep PICTURE PREP.PCX --stretch, converted by miralux;
// plays each page through the project's videotex decoder, takes the grey a
// monochrome Minitel shows for each of the page's 80x72 blocks, and compares
// it with the picture's own grey over the same block (the mean of its
// linear luminance over the block's area, as the eye adds light up, on the
// 0..255 scale). Both pages cover the whole picture on the whole window, so
// that they are compared on the same ground. Beside them it prints the
// format's limit, the error of the best page the format allows (every cell
// in its best two greys, whatever the bytes), and how far above it the
// prepared page lies.
//
//   prep-measure MIRALUX MIRALUX-PREP [--OPTION...] PICTURE...
// (options beginning with -- are added to miralux-prep's, after --stretch;
// one that takes a value is written --name=value) prints one line per
// picture and the means; the exit status is 0 when every prepared page is
// closer than its plain one, the prepared pages take no more bytes than the
// plain ones in all and at most 1.05 times for any one, their mean error is
// at most 16, and they lie at most 2 % above the format's limit on average
// and 8 % for any one, and the aims of the DRCS pages in greys and of the
// colour pages are met (grey_drcs_measure.h, colour_measure.h); 1
// otherwise, 2 when a step fails (a page below the limit is a fault of the
// measure).
#include <Magick++.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "miralux-prep/grey_light.h"
#include "prep-measure/colour_measure.h"
#include "prep-measure/grey_drcs_measure.h"
#include "miralux-prep/picture_reading.h"
#include "miralux-prep/prepared_picture.h"
#include "miralux-prep/prep_target.h"
#include "miralux-prep/tone_map.h"
#include "prep-measure/format_limit.h"
#include "prep-measure/page_files.h"
#include "viewer/minitel_screen.h"
#include "viewer/page_playing.h"
#include "viewer/screen_image.h"
#include "viewer/videotex_decoder.h"

extern char** environ;

namespace {

using namespace miralux;
namespace fs = std::filesystem;

constexpr double kMaxMeanError = 16.0;
// Bytes of the prepared pages against the plain ones: in all, and for any
// one picture.
constexpr double kMaxTotalByteRatio = 1.0;
constexpr double kMaxByteRatio = 1.05;
// How far above the format's limit the prepared pages may lie: on average,
// and for any one picture.
constexpr double kMaxMeanAboveLimit = 0.02;
constexpr double kMaxAboveLimit = 0.08;
// A page closer to its picture than the format allows tells a fault of the
// measure itself; rounding aside.
constexpr double kLimitTolerance = 1e-6;

// Runs a program with `arguments` in `directory`, standard input from
// /dev/null and its output dropped; true when it ends with status 0.
bool Run(const std::string& program, const std::vector<std::string>& arguments,
         const std::string& directory) {
  std::vector<char*> argv;
  std::vector<std::string> words = {program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The grey of every block of the page, 80 x 72, row by row: the mean of the
// greys of the decoder's pixels under the block (4 pixels wide; 3, 4 and 3
// pixels high in a cell, as the mosaic's blocks).
std::vector<double> PageGreys(const std::string& page) {
  const viewer::ScreenImage image = viewer::DrawScreen(viewer::PlayPage(page)->screen);
  const prep::SampleGrid grid = prep::GridFor(prep::PrepMode::Semigraphic, prep::PrepWindow{});
  const int top = prep::PrepWindow{}.row * viewer::kCellHeight;
  std::vector<double> greys;
  for (int r = 0; r < grid.Rows(); ++r) {
    for (int c = 0; c < grid.Columns(); ++c) {
      double sum = 0;
      int count = 0;
      for (int y = grid.row_edges[r]; y < grid.row_edges[r + 1]; ++y) {
        for (int x = grid.column_edges[c]; x < grid.column_edges[c + 1]; ++x) {
          sum += viewer::GreyOf(image.At(x, top + y));
          ++count;
        }
      }
      greys.push_back(sum / count);
    }
  }
  return greys;
}

// The plain grey PCX a user would make today: luma of the stored values.
bool WritePlainPcx(const std::string& picture, const std::string& pcx, std::string& error) {
  try {
    Magick::Image image;
    image.read(picture);
    image.colorSpace(Magick::sRGBColorspace);
    prep::PreparedPicture plain;
    plain.width = static_cast<int>(image.columns());
    plain.height = static_cast<int>(image.rows());
    std::vector<uint8_t> rgb(static_cast<std::size_t>(plain.width) * plain.height * 3);
    image.write(0, 0, image.columns(), image.rows(), "RGB", Magick::CharPixel, rgb.data());
    plain.pixels.resize(static_cast<std::size_t>(plain.width) * plain.height);
    for (std::size_t i = 0; i < plain.pixels.size(); ++i) {
      const double luma = 0.299 * rgb[3 * i] + 0.587 * rgb[3 * i + 1] + 0.114 * rgb[3 * i + 2];
      plain.pixels[i] = static_cast<uint8_t>(std::lround(luma));
    }
    return prep::WritePreparedPcx(pcx, plain, error);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

double MeanError(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::fabs(a[i] - b[i]);
  return sum / static_cast<double>(a.size());
}

struct Figures {
  double plain_error = 0, prepared_error = 0, limit = 0;
  std::size_t plain_bytes = 0, prepared_bytes = 0;
};

// The mean over the pictures of how far each prepared page lies above the
// format's limit.
double MeanAboveLimit(const std::vector<Figures>& all) {
  double sum = 0;
  for (const Figures& f : all) sum += measure::AboveLimit(f.prepared_error, f.limit);
  return all.empty() ? 0.0 : sum / double(all.size());
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "prep-measure: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: prep-measure MIRALUX MIRALUX-PREP [--OPTION...] PICTURE...");
  const std::string miralux = fs::absolute(argv[1]);
  const std::string prep_program = fs::absolute(argv[2]);
  prep::InitPictureReading(argv[0]);

  char pattern[] = "/tmp/prep-measure-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return Fail("cannot make a scratch directory");
  const std::string scratch = pattern;

  // The picture's own grey over each block of the whole window.
  const prep::SampleGrid grid = prep::GridFor(prep::PrepMode::Semigraphic, prep::PrepWindow{});

  std::printf("%-16s %9s %9s %8s %8s %6s %7s %6s\n", "picture", "plain", "prepared", "bytes", "bytes", "ratio",
              "format", "above");
  std::printf("%-16s %9s %9s %8s %8s %6s %7s %6s\n", "", "error", "error", "plain", "prepared", "", "limit",
              "limit");
  std::vector<Figures> all;
  bool met = true;
  std::vector<std::string> prep_options = {"--stretch"};
  for (int a = 3; a < argc; ++a) {
    if (std::string_view(argv[a]).starts_with("--")) prep_options.push_back(argv[a]);
  }
  for (int a = 3; a < argc; ++a) {
    if (std::string_view(argv[a]).starts_with("--")) continue;
    const std::string picture = fs::absolute(argv[a]);
    std::string error;
    prep::GreyPicture source;
    if (!prep::ReadPicture(picture, 0.0, source, error)) return Fail(error);
    const prep::Placement whole = prep::PlacePicture(prep::FitMode::Stretch, source.width,
                                                     source.height, grid.pixel_width, grid.pixel_height);
    std::vector<double> reference = prep::AverageOntoGrid(source, whole, grid, 0.0);
    for (double& v : reference) v = 255.0 * prep::EncodedFromLinear(v);

    if (!WritePlainPcx(picture, scratch + "/PLAIN.PCX", error)) return Fail(picture + ": " + error);
    std::vector<std::string> prep_arguments = {picture, "PREP.PCX"};
    prep_arguments.insert(prep_arguments.end(), prep_options.begin(), prep_options.end());
    if (!Run(prep_program, prep_arguments, scratch)) {
      return Fail(picture + ": miralux-prep failed");
    }
    if (!Run(miralux, {"PLAIN.PCX"}, scratch) || !Run(miralux, {"PREP.PCX"}, scratch)) {
      return Fail(picture + ": miralux failed");
    }
    const std::string plain_page = measure::ReadBytes(scratch + "/PLAIN.VDT");
    const std::string prepared_page = measure::ReadBytes(scratch + "/PREP.VDT");
    if (plain_page.empty() || prepared_page.empty()) return Fail(picture + ": no page written");
    Figures f;
    f.plain_error = MeanError(PageGreys(plain_page), reference);
    f.prepared_error = MeanError(PageGreys(prepared_page), reference);
    f.limit = measure::FormatLimit(reference, grid.Columns(), grid.Rows(), measure::DecoderGreys());
    f.plain_bytes = plain_page.size();
    f.prepared_bytes = prepared_page.size();
    const double ratio = double(f.prepared_bytes) / double(f.plain_bytes);
    if (f.prepared_error < f.limit - kLimitTolerance || f.plain_error < f.limit - kLimitTolerance) {
      return Fail(picture + ": a page below the format's limit");
    }
    met = met && f.prepared_error < f.plain_error && ratio <= kMaxByteRatio &&
          measure::AboveLimit(f.prepared_error, f.limit) <= kMaxAboveLimit;
    std::printf("%-16s %9.2f %9.2f %8zu %8zu %6.3f %7.2f %5.1f%%\n", fs::path(picture).filename().c_str(),
                f.plain_error, f.prepared_error, f.plain_bytes, f.prepared_bytes, ratio, f.limit,
                100 * measure::AboveLimit(f.prepared_error, f.limit));
    all.push_back(f);
    fs::remove(scratch + "/PLAIN.PCX");
    fs::remove(scratch + "/PLAIN.VDT");
    fs::remove(scratch + "/PREP.PCX");
    fs::remove(scratch + "/PREP.VDT");
  }
  Figures mean;
  std::size_t plain_total = 0, prepared_total = 0;
  for (const Figures& f : all) {
    mean.plain_error += f.plain_error / double(all.size());
    mean.prepared_error += f.prepared_error / double(all.size());
    mean.limit += f.limit / double(all.size());
    plain_total += f.plain_bytes;
    prepared_total += f.prepared_bytes;
  }
  std::printf("%-16s %9.2f %9.2f %8zu %8zu %6.3f %7.2f %5.1f%%\n", "mean (total)", mean.plain_error,
              mean.prepared_error, plain_total, prepared_total,
              double(prepared_total) / double(plain_total), mean.limit,
              100 * MeanAboveLimit(all));
  met = met && mean.prepared_error <= kMaxMeanError && MeanAboveLimit(all) <= kMaxMeanAboveLimit &&
        double(prepared_total) <= kMaxTotalByteRatio * double(plain_total);
  std::printf("%s\n", met ? "aims met" : "aims NOT met");

  std::vector<std::string> pictures;
  for (int a = 3; a < argc; ++a) {
    if (!std::string_view(argv[a]).starts_with("--")) pictures.push_back(fs::absolute(argv[a]));
  }
  const int greys = measure::MeasureGreyDrcs(
      {miralux, prep_program, {prep_options.begin() + 1, prep_options.end()}, scratch, Run}, pictures);
  const int colour = measure::MeasureColour(
      {miralux, prep_program, {prep_options.begin() + 1, prep_options.end()}, scratch, Run}, pictures);
  fs::remove_all(scratch);
  if (greys == 2 || colour == 2) return 2;
  return met && greys == 0 && colour == 0 ? 0 : 1;
}
