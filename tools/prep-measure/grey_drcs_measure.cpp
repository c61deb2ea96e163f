#include "prep-measure/grey_drcs_measure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "miralux-prep/grey_light.h"
#include "miralux-prep/grey_picture.h"
#include "miralux-prep/picture_reading.h"
#include "miralux-prep/prep_target.h"
#include "prep-measure/format_limit.h"
#include "prep-measure/page_files.h"
#include "viewer/minitel_screen.h"
#include "viewer/page_playing.h"
#include "viewer/screen_image.h"
#include "viewer/videotex_decoder.h"

namespace miralux::measure {
namespace {

namespace fs = std::filesystem;

constexpr double kLimitFactor = 1.25;   // mean error within 25 % of the limit (photographs)
constexpr double kMaxDrcsBytes = 1.2;   // bytes against the /D+ page
using viewer::kCellHeight;
using viewer::kCellWidth;

// Of the cells drawn with a set 1 character, those a character of the text
// set (G'0) could draw as well: there the background is the zone's, that of
// the cell to the left, so one of the cell's two greys must be it (the
// other then the foreground, in inverse video where the greys swap).
double TextSetShare(const viewer::MinitelTerminal& terminal, const prep::PrepWindow& window) {
  int drcs = 0, possible = 0;
  for (int row = window.row; row < window.row + window.height; ++row) {
    for (int column = window.column; column < window.column + window.width; ++column) {
      const viewer::TerminalCell& cell = terminal.screen.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (cell.set != viewer::CharacterSet::kDrcsG1 || cell.code == 0x20) continue;
      ++drcs;
      const viewer::Colour left =
          column == 0 ? viewer::Colour::kBlack
                      : terminal.screen.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column - 1)].background;
      possible += left == cell.background || left == cell.foreground;
    }
  }
  return drcs == 0 ? 0.0 : static_cast<double>(possible) / drcs;
}

// Every pixel of the window (320 x 240) of a page as the decoder draws it.
std::vector<double> PagePixels(const std::string& page, const prep::PrepWindow& window) {
  const auto terminal = viewer::PlayPage(page);
  const viewer::ScreenImage image = viewer::DrawScreen(terminal->screen);
  const int width = window.width * kCellWidth;
  const int height = window.height * kCellHeight;
  std::vector<double> pixels;
  pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back(viewer::GreyOf(image.At(window.column * kCellWidth + x, window.row * kCellHeight + y)));
    }
  }
  return pixels;
}

// The error of each cell, summed over its pixels, of `pixels` against `reference`.
std::vector<double> CellErrors(const std::vector<double>& pixels, const std::vector<double>& reference,
                               const prep::PrepWindow& window) {
  const int width = window.width * kCellWidth;
  std::vector<double> errors(static_cast<std::size_t>(window.width) * window.height, 0.0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int x = static_cast<int>(i) % width;
    const int y = static_cast<int>(i) / width;
    errors[static_cast<std::size_t>(y / kCellHeight * window.width + x / kCellWidth)] +=
        std::fabs(pixels[i] - reference[i]);
  }
  return errors;
}

// The format's limit, cell by cell: the least error of any two terminal
// greys with every pixel in the nearer.
std::vector<double> LimitErrors(const std::vector<double>& reference, const prep::PrepWindow& window) {
  const ShownGreys greys = DecoderGreys();
  const int width = window.width * kCellWidth;
  std::vector<double> errors;
  for (int row = 0; row < window.height; ++row) {
    for (int column = 0; column < window.width; ++column) {
      double best = -1;
      for (std::size_t a = 0; a < greys.size(); ++a) {
        for (std::size_t b = a; b < greys.size(); ++b) {
          double sum = 0;
          for (int y = 0; y < kCellHeight; ++y) {
            for (int x = 0; x < kCellWidth; ++x) {
              const double v = reference[static_cast<std::size_t>((row * kCellHeight + y) * width +
                                                                  column * kCellWidth + x)];
              sum += std::min(std::fabs(v - greys[a]), std::fabs(v - greys[b]));
            }
          }
          if (best < 0 || sum < best) best = sum;
        }
      }
      errors.push_back(best);
    }
  }
  return errors;
}

double Sum(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return sum;
}

struct Row {
  double limit = 0, grey = 0, mosaic = 0, drcs = 0;
  std::size_t grey_bytes = 0, drcs_bytes = 0;
  double exact_share = 0;
  double text_set_share = 0;
};

}  // namespace

int MeasureGreyDrcs(const GreyDrcsRun& run, const std::vector<std::string>& pictures) {
  const prep::PrepWindow window;
  const prep::SampleGrid grid = prep::GridFor(prep::PrepMode::Drcs, window);
  const auto pixel_count = static_cast<double>(grid.pixel_width) * grid.pixel_height;

  std::printf("\nDRCS in greys (/DG+), mean error per pixel (0..255) against the picture:\n");
  std::printf("%-16s %7s %7s %7s %7s %6s %8s %8s %6s %6s\n", "picture", "limit", "/DG+", "ratio", "mosaic",
              "/D+", "bytes", "bytes", "ratio", "exact");
  std::printf("%-16s %7s %7s %7s %7s %6s %8s %8s %6s %6s\n", "", "", "", "", "prep", "", "/DG+", "/D+", "", "cells");
  bool met = true;
  std::vector<Row> rows;
  for (const std::string& picture : pictures) {
    std::string error;
    prep::GreyPicture source;
    if (!prep::ReadPicture(picture, 0.0, source, error)) {
      std::fprintf(stderr, "prep-measure: %s\n", error.c_str());
      return 2;
    }
    const prep::Placement whole = prep::PlacePicture(prep::FitMode::Stretch, source.width, source.height,
                                                     grid.pixel_width, grid.pixel_height);
    std::vector<double> reference = prep::AverageOntoGrid(source, whole, grid, 0.0);
    for (double& v : reference) v = 255.0 * prep::EncodedFromLinear(v);

    std::vector<std::string> drcs_prep = {picture, "DG.PCX", "--for", "drcs", "--stretch"};
    drcs_prep.insert(drcs_prep.end(), run.prep_options.begin(), run.prep_options.end());
    std::vector<std::string> mosaic_prep = {picture, "MOS.PCX", "--stretch"};
    mosaic_prep.insert(mosaic_prep.end(), run.prep_options.begin(), run.prep_options.end());
    if (!run.run(run.prep, drcs_prep, run.scratch) || !run.run(run.prep, mosaic_prep, run.scratch) ||
        !run.run(run.miralux, {"DG.PCX", "DG.VDT", "/DG+"}, run.scratch) ||
        !run.run(run.miralux, {"DG.PCX", "DL.VDT", "/D+"}, run.scratch) ||
        !run.run(run.miralux, {"MOS.PCX", "MOS.VDT"}, run.scratch)) {
      std::fprintf(stderr, "prep-measure: %s: a program failed\n", picture.c_str());
      return 2;
    }
    const std::string grey_page = ReadBytes(run.scratch + "/DG.VDT");
    const std::string drcs_page = ReadBytes(run.scratch + "/DL.VDT");
    const std::string mosaic_page = ReadBytes(run.scratch + "/MOS.VDT");
    for (const char* name : {"DG.PCX", "MOS.PCX", "DG.VDT", "DL.VDT", "MOS.VDT"}) fs::remove(run.scratch + "/" + name);

    const std::vector<double> limit = LimitErrors(reference, window);
    const std::vector<double> grey = CellErrors(PagePixels(grey_page, window), reference, window);
    Row r;
    r.limit = Sum(limit) / pixel_count;
    r.grey = Sum(grey) / pixel_count;
    r.mosaic = Sum(CellErrors(PagePixels(mosaic_page, window), reference, window)) / pixel_count;
    r.drcs = Sum(CellErrors(PagePixels(drcs_page, window), reference, window)) / pixel_count;
    r.grey_bytes = grey_page.size();
    r.drcs_bytes = drcs_page.size();
    int exact = 0;
    for (std::size_t i = 0; i < limit.size(); ++i) exact += grey[i] <= limit[i] + 1e-6;
    r.exact_share = static_cast<double>(exact) / static_cast<double>(limit.size());
    r.text_set_share = TextSetShare(*viewer::PlayPage(grey_page), window);

    const std::string name = fs::path(picture).filename();
    const double byte_ratio = double(r.grey_bytes) / double(r.drcs_bytes);
    const bool ok = r.grey < r.mosaic && byte_ratio <= kMaxDrcsBytes &&
                    (!IsPhotograph(name) || r.grey <= kLimitFactor * r.limit);
    met = met && ok;
    std::printf("%-16s %7.2f %7.2f %7.3f %7.2f %6.2f %8zu %8zu %6.3f %5.1f%%%s\n", name.c_str(), r.limit, r.grey,
                r.grey / r.limit, r.mosaic, r.drcs, r.grey_bytes, r.drcs_bytes, byte_ratio, 100.0 * r.exact_share,
                ok ? "" : "  *");
    rows.push_back(r);
  }
  Row mean;
  for (const Row& r : rows) {
    const double n = static_cast<double>(rows.size());
    mean.limit += r.limit / n;
    mean.grey += r.grey / n;
    mean.mosaic += r.mosaic / n;
    mean.drcs += r.drcs / n;
    mean.exact_share += r.exact_share / n;
    mean.text_set_share += r.text_set_share / n;
    mean.grey_bytes += r.grey_bytes;
    mean.drcs_bytes += r.drcs_bytes;
  }
  std::printf("%-16s %7.2f %7.2f %7.3f %7.2f %6.2f %8zu %8zu %6.3f %5.1f%%\n", "mean (total)", mean.limit,
              mean.grey, mean.grey / mean.limit, mean.mosaic, mean.drcs, mean.grey_bytes, mean.drcs_bytes,
              double(mean.grey_bytes) / double(mean.drcs_bytes), 100.0 * mean.exact_share);
  std::printf("Of the cells drawn with a set 1 character, %.1f %% have a grey equal to the background of\n"
              "the cell to their left, which a text-set (G'0) character could also draw.\n",
              100.0 * mean.text_set_share);
  std::printf("%s\n", met ? "DRCS in greys: aims met" : "DRCS in greys: aims NOT met (*)");
  return met ? 0 : 1;
}

}  // namespace miralux::measure
