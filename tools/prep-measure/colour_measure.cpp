/*
 * Measures how far colour videotex pages look from the pictures they were made from, beside a
 * computed reference page. For each picture MeasureColour runs the preparing and converting
 * programs, then brings the picture (WindowPicture) and the pages (PagePicture, ReferencePage) to
 * the same 320 by 240 pixels of linear RGB, where SeenError compares them. Linear light is kept
 * until the last step, because averaging, blurring and error diffusion add up amounts of light;
 * OKLab serves only to judge distances. The programs' files have fixed names in run.scratch, so
 * two runs at the same time need separate directories.
 */
#include "prep-measure/colour_measure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "miralux-prep/grey_light.h"
#include "miralux-prep/grey_picture.h"
#include "miralux-prep/picture_reading.h"
#include "miralux-prep/prep_target.h"
#include "prep-measure/page_files.h"
#include "viewer/minitel_screen.h"
#include "viewer/page_playing.h"
#include "viewer/screen_image.h"

namespace miralux::measure {
namespace {

namespace fs = std::filesystem;
using Rgb3 = std::array<float, 3>;

// Spread of the blur in SeenError. Blur cuts the kernel at three times this, 12 pixels to either
// side.
constexpr double kSigma = 4.0;  // pixels
// Both limits are inclusive: the first holds for the summed colour error over the summed reference
// error, the second for each picture's colour page size over its grey page size.
constexpr double kMaxMeanRatio = 0.85;
constexpr double kMaxByteRatio = 3.0;
constexpr int kWindowWidth = 320, kWindowHeight = 240;

// The eight colours a colour screen shows, by the terminal's code.
Rgb3 CodeColour(int code) {
  // Bit 0 is red, bit 1 green and bit 2 blue, so 3 is yellow and 6 cyan. Full and zero are the
  // same in linear light as in encoded values, so no conversion is needed.
  return {(code & 1) ? 1.0f : 0.0f, (code & 2) ? 1.0f : 0.0f, (code & 4) ? 1.0f : 0.0f};
}

// Takes linear RGB, not encoded values: a matrix to three cone-like responses, their cube roots,
// then a matrix to lightness and two colour axes. White (1, 1, 1) comes out at about (1, 0, 0) and
// black at (0, 0, 0).
Rgb3 OkLab(const Rgb3& c) {
  const double l = std::cbrt(0.4122214708 * c[0] + 0.5363325363 * c[1] + 0.0514459929 * c[2]);
  const double m = std::cbrt(0.2119034982 * c[0] + 0.6806995451 * c[1] + 0.1073969566 * c[2]);
  const double s = std::cbrt(0.0883024619 * c[0] + 0.2817188376 * c[1] + 0.6299787005 * c[2]);
  return {static_cast<float>(0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s),
          static_cast<float>(1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s),
          static_cast<float>(0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s)};
}

float Distance(const Rgb3& a, const Rgb3& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Blurred along one direction: the kernel cut at the window's edges and its
// remaining weights made to add up to 1.
LinearPicture Blur(const LinearPicture& in, bool across) {
  const int radius = static_cast<int>(std::ceil(3 * kSigma));
  std::vector<double> kernel(static_cast<std::size_t>(2 * radius + 1));
  for (int i = -radius; i <= radius; ++i) kernel[static_cast<std::size_t>(i + radius)] = std::exp(-i * i / (2 * kSigma * kSigma));
  LinearPicture out = in;
  for (int y = 0; y < in.height; ++y) {
    for (int x = 0; x < in.width; ++x) {
      double sum[3] = {0, 0, 0}, weight = 0;
      for (int i = -radius; i <= radius; ++i) {
        const int sx = across ? x + i : x, sy = across ? y : y + i;
        // At x = 0 only offsets 0 to 12 remain of the 25. Dividing by the weight actually used
        // keeps an even colour even up to the border instead of darkening it.
        if (sx < 0 || sy < 0 || sx >= in.width || sy >= in.height) continue;
        const double w = kernel[static_cast<std::size_t>(i + radius)];
        const Rgb3& p = in.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(in.width) + static_cast<std::size_t>(sx)];
        for (int c = 0; c < 3; ++c) sum[c] += w * p[static_cast<std::size_t>(c)];
        weight += w;
      }
      Rgb3& o = out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(in.width) + static_cast<std::size_t>(x)];
      for (int c = 0; c < 3; ++c) o[static_cast<std::size_t>(c)] = static_cast<float>(sum[c] / weight);
    }
  }
  return out;
}

// The picture stretched over the window, averaged onto its pixels.
LinearPicture WindowPicture(const prep::GreyPicture& source) {
  prep::SampleGrid grid;
  grid.pixel_width = kWindowWidth;
  grid.pixel_height = kWindowHeight;
  // Edges, not pixels: 321 of them bound 320 columns one pixel wide, hence the <= here and for the
  // rows.
  for (int x = 0; x <= kWindowWidth; ++x) grid.column_edges.push_back(x);
  for (int y = 0; y <= kWindowHeight; ++y) grid.row_edges.push_back(y);
  // Depends only on the two sizes, so one placement serves all three channels and they stay
  // aligned.
  const prep::Placement whole =
      prep::PlacePicture(prep::FitMode::Stretch, source.width, source.height, kWindowWidth, kWindowHeight);
  LinearPicture picture{kWindowWidth, kWindowHeight, std::vector<Rgb3>(kWindowWidth * kWindowHeight)};
  for (std::size_t channel = 0; channel < 3; ++channel) {
    // AverageOntoGrid is given one plane at a time, so each channel is lifted out of the
    // interleaved linear_rgb and passed as if it were grey. This needs three values in linear_rgb
    // for each one in linear.
    prep::GreyPicture plane;
    plane.width = source.width;
    plane.height = source.height;
    plane.linear.resize(source.linear.size());
    for (std::size_t i = 0; i < plane.linear.size(); ++i) plane.linear[i] = source.linear_rgb[3 * i + channel];
    const std::vector<double> samples = prep::AverageOntoGrid(plane, whole, grid, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i) picture.pixels[i][channel] = static_cast<float>(samples[i]);
  }
  return picture;
}


// `codes` must not be empty. On equal distances the code listed first wins, as only a strictly
// smaller distance replaces it.
int NearestCode(const Rgb3& colour, const std::vector<int>& codes) {
  // Error diffusion in ReferencePage can push a channel below 0, which is no light at all, so it
  // counts as 0. Values above 1 are left as they are.
  const Rgb3 lab = OkLab({std::max(colour[0], 0.0f), std::max(colour[1], 0.0f), std::max(colour[2], 0.0f)});
  int best = codes.front();
  float best_distance = std::numeric_limits<float>::max();
  for (int code : codes) {
    const float d = Distance(lab, OkLab(CodeColour(code)));
    if (d < best_distance) {
      best_distance = d;
      best = code;
    }
  }
  return best;
}

}  // namespace

LinearPicture PagePicture(const std::string& page) {
  const viewer::ScreenImage image = viewer::DrawScreen(viewer::PlayPage(page)->screen);
  // The screen image also has rows above the prepared window. Skipping them lines row 0 here up
  // with row 0 of WindowPicture; otherwise the error would measure a shift.
  const int top = prep::PrepWindow{}.row * viewer::kCellHeight;
  LinearPicture picture{kWindowWidth, kWindowHeight, std::vector<Rgb3>(kWindowWidth * kWindowHeight)};
  for (int y = 0; y < kWindowHeight; ++y) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const viewer::Rgb shown = viewer::PixelRgb(image, x, top + y, true);
      // The decoder's 8-bit values are encoded for display, so they are turned into linear light
      // to match the source picture.
      picture.pixels[static_cast<std::size_t>(y * kWindowWidth + x)] = {
          static_cast<float>(prep::LinearFromEncoded(shown.r / 255.0)),
          static_cast<float>(prep::LinearFromEncoded(shown.g / 255.0)),
          static_cast<float>(prep::LinearFromEncoded(shown.b / 255.0))};
    }
  }
  return picture;
}

// Mean OKLab distance x 100 after blurring both sides, so that a fine mix of dots counts as the
// colour it blends into. An all-black picture against an all-white page gives about 100. Both must
// have the same dimensions, since pixels are paired by index.
double SeenError(const LinearPicture& picture, const LinearPicture& page) {
  const LinearPicture a = Blur(Blur(picture, true), false);
  const LinearPicture b = Blur(Blur(page, true), false);
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += 100.0 * Distance(OkLab(a.pixels[i]), OkLab(b.pixels[i]));
  return sum / static_cast<double>(a.pixels.size());
}

// Makes the page that the colour pages are compared with: block means, diffused to eight colours,
// then held to two colours a cell. It works from the picture alone, without running either
// program. The grid's edges must lie within the picture, and every block must hold at least one
// pixel for its mean.
LinearPicture ReferencePage(const LinearPicture& picture) {
  const prep::SampleGrid grid = prep::GridFor(prep::PrepMode::Semigraphic, prep::PrepWindow{});
  const int columns = grid.Columns(), rows = grid.Rows();
  // The picture's mean over every block.
  std::vector<Rgb3> blocks(static_cast<std::size_t>(columns * rows));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      Rgb3 sum{};
      int count = 0;
      for (int y = grid.row_edges[r]; y < grid.row_edges[r + 1]; ++y) {
        for (int x = grid.column_edges[c]; x < grid.column_edges[c + 1]; ++x) {
          for (std::size_t k = 0; k < 3; ++k) sum[k] += picture.pixels[static_cast<std::size_t>(y * picture.width + x)][k];
          ++count;
        }
      }
      for (float& v : sum) v /= static_cast<float>(count);
      blocks[static_cast<std::size_t>(r * columns + c)] = sum;
    }
  }
  // Floyd-Steinberg over the blocks to the eight colours.
  const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7};
  std::vector<int> code(blocks.size());
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * columns + c);
      // Blocks are visited left to right and top to bottom, and errors go only to blocks still to
      // come, so blocks[i] already holds all its shares here.
      code[i] = NearestCode(blocks[i], all);
      const Rgb3 shown = CodeColour(code[i]);
      const auto spread = [&](int dr, int dc, float share) {
        const int rr = r + dr, cc = c + dc;
        // Shares that would fall outside the window are dropped, not handed to other blocks. No
        // test for rr < 0 is needed, as dr is 0 or 1.
        if (rr >= rows || cc < 0 || cc >= columns) return;
        for (std::size_t k = 0; k < 3; ++k) {
          // A block of (0.9, 0, 0) shown as red leaves -0.1 in red, and its right neighbour gets
          // 7/16 of that, -0.04375.
          blocks[static_cast<std::size_t>(rr * columns + cc)][k] += share * (blocks[i][k] - shown[k]);
        }
      };
      spread(0, 1, 7.0f / 16);
      spread(1, -1, 3.0f / 16);
      spread(1, 0, 5.0f / 16);
      spread(1, 1, 1.0f / 16);
    }
  }
  // Every cell in its two most frequent colours (the lower code on a tie),
  // the other blocks in the nearer of the two.
  for (int cr = 0; cr < rows / 3; ++cr) {
    for (int cc = 0; cc < columns / 2; ++cc) {
      std::array<int, 8> count{};
      // A cell is two blocks wide and three high: i / 2 gives the row in it and i % 2 the column,
      // so i = 5 is the bottom right block.
      for (int i = 0; i < 6; ++i) ++count[static_cast<std::size_t>(code[static_cast<std::size_t>((3 * cr + i / 2) * columns + 2 * cc + i % 2)])];
      int first = 0, second = -1;
      for (int k = 1; k < 8; ++k) if (count[k] > count[first]) first = k;
      for (int k = 0; k < 8; ++k) {
        // Only colours present in the cell qualify, and `second` stays -1 when there is just one;
        // such a cell has nothing to change.
        if (k != first && count[k] > 0 && (second < 0 || count[k] > count[second])) second = k;
      }
      if (second < 0) continue;
      for (int i = 0; i < 6; ++i) {
        const std::size_t b = static_cast<std::size_t>((3 * cr + i / 2) * columns + 2 * cc + i % 2);
        // With codes 1, 1, 1, 4, 4, 7 the cell keeps red and blue, and the white block turns red,
        // the nearer in OKLab. The choice starts from the block's diffused code, not its mean, and
        // the new error is not spread again.
        if (code[b] != first && code[b] != second) code[b] = NearestCode(CodeColour(code[b]), {first, second});
      }
    }
  }
  LinearPicture page{picture.width, picture.height, std::vector<Rgb3>(picture.pixels.size())};
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      for (int y = grid.row_edges[r]; y < grid.row_edges[r + 1]; ++y) {
        for (int x = grid.column_edges[c]; x < grid.column_edges[c + 1]; ++x) {
          page.pixels[static_cast<std::size_t>(y * page.width + x)] = CodeColour(code[static_cast<std::size_t>(r * columns + c)]);
        }
      }
    }
  }
  return page;
}

// Prints one row a picture and a total, and returns 0 when all aims are met, 1 when one is missed
// and 2 as soon as a picture cannot be read or its pages made. With no pictures the sums stay 0
// and the aims count as met.
int MeasureColour(const GreyDrcsRun& run, const std::vector<std::string>& pictures) {
  std::printf("\ncolour pages (/CO+, and DRCS /DG+ /CO+), seen error (OKLab x 100, Gaussian sigma 4 px, linear light)\n");
  std::printf("%-16s %9s %9s %6s %8s %8s %6s %9s %6s %8s\n", "picture", "reference", "colour", "ratio", "bytes",
              "bytes", "ratio", "DRCS", "ratio", "bytes");
  std::printf("%-16s %9s %9s %6s %8s %8s %6s %9s %6s %8s\n", "", "error", "error", "", "grey", "colour", "", "colour",
              "", "DRCS");
  bool met = true;
  bool drcs_met = true;
  double reference_sum = 0, colour_sum = 0, drcs_sum = 0;
  std::size_t grey_total = 0, colour_total = 0, drcs_total = 0;
  for (const std::string& path : pictures) {
    std::string error;
    prep::GreyPicture source;
    // Set before reading, because WindowPicture takes its samples from linear_rgb.
    source.keep_colour = true;
    if (!prep::ReadPicture(path, 0.0, source, error)) {
      std::fprintf(stderr, "prep-measure: %s\n", error.c_str());
      return 2;
    }
    // All three stretch the picture, as WindowPicture does, so that page and source cover the same
    // pixels. The run's own options are added to each list alike, which keeps the sizes and errors
    // comparable.
    std::vector<std::string> colour_arguments = {path, "COLOUR.PCX", "--colour", "--stretch"};
    std::vector<std::string> grey_arguments = {path, "GREY.PCX", "--stretch"};
    std::vector<std::string> drcs_arguments = {path, "DCOLOUR.PCX", "--colour", "--for", "drcs", "--stretch"};
    for (std::vector<std::string>* arguments : {&colour_arguments, &grey_arguments, &drcs_arguments}) {
      arguments->insert(arguments->end(), run.prep_options.begin(), run.prep_options.end());
    }
    // The order matters: each .PCX has to exist before the converter is given it, and the first
    // failure skips the remaining runs.
    if (!run.run(run.prep, colour_arguments, run.scratch) || !run.run(run.prep, grey_arguments, run.scratch) ||
        !run.run(run.prep, drcs_arguments, run.scratch) ||
        !run.run(run.miralux, {"COLOUR.PCX", "/CO+"}, run.scratch) || !run.run(run.miralux, {"GREY.PCX"}, run.scratch) ||
        !run.run(run.miralux, {"DCOLOUR.PCX", "DCOLOUR.VDT", "/DG+", "/CO+"}, run.scratch)) {
      std::fprintf(stderr, "prep-measure: %s: a colour or grey page could not be made\n", path.c_str());
      return 2;
    }
    const std::string colour_page = ReadBytes(run.scratch + "/COLOUR.VDT");
    const std::string grey_page = ReadBytes(run.scratch + "/GREY.VDT");
    const std::string drcs_page = ReadBytes(run.scratch + "/DCOLOUR.VDT");
    // Also keeps the grey size, the divisor of byte_ratio below, from being 0.
    if (colour_page.empty() || grey_page.empty() || drcs_page.empty()) {
      std::fprintf(stderr, "prep-measure: %s: no page written\n", path.c_str());
      return 2;
    }
    const LinearPicture picture = WindowPicture(source);
    const double reference = SeenError(picture, ReferencePage(picture));
    const double colour = SeenError(picture, PagePicture(colour_page));
    const double drcs = SeenError(picture, PagePicture(drcs_page));
    const double byte_ratio = double(colour_page.size()) / double(grey_page.size());
    const std::string name = fs::path(path).filename();
    // The error must be strictly below the reference, while a size of exactly three times the grey
    // page still passes.
    const bool row_met = colour < reference && byte_ratio <= kMaxByteRatio;
    // The DRCS page has to beat the plain colour page only on photographs; other pictures are
    // printed and summed but cannot fail this aim.
    const bool drcs_row_met = !IsPhotograph(name) || drcs < colour;
    met = met && row_met;
    drcs_met = drcs_met && drcs_row_met;
    reference_sum += reference;
    colour_sum += colour;
    drcs_sum += drcs;
    grey_total += grey_page.size();
    colour_total += colour_page.size();
    drcs_total += drcs_page.size();
    std::printf("%-16s %9.2f %9.2f %6.3f %8zu %8zu %6.3f %9.2f %6.3f %8zu%s\n", name.c_str(), reference, colour,
                colour / reference, grey_page.size(), colour_page.size(), byte_ratio, drcs, drcs / colour,
                drcs_page.size(), row_met && drcs_row_met ? "" : "  *");
    // Cleared after each picture, so that the next one cannot be measured on pages left from this
    // one.
    for (const char* file : {"/COLOUR.PCX", "/COLOUR.VDT", "/GREY.PCX", "/GREY.VDT", "/DCOLOUR.PCX", "/DCOLOUR.VDT"}) {
      fs::remove(run.scratch + file);
    }
  }
  const double n = pictures.empty() ? 1.0 : double(pictures.size());
  // A ratio of sums, not a mean of ratios, so pictures with large errors weigh more: colour errors
  // 9 and 1 against references 10 and 2 give 10 / 12 = 0.833, not 0.7. The small floor avoids
  // dividing by 0.
  const double mean_ratio = colour_sum / std::max(reference_sum, 1e-9);
  std::printf("%-16s %9.2f %9.2f %6.3f %8zu %8zu %6.3f %9.2f %6.3f %8zu\n", "mean (total)", reference_sum / n,
              colour_sum / n, mean_ratio, grey_total, colour_total,
              double(colour_total) / double(std::max<std::size_t>(grey_total, 1)), drcs_sum / n,
              drcs_sum / std::max(colour_sum, 1e-9), drcs_total);
  // A second condition on top of the rows: every picture may beat its reference and the aims still
  // fail if the gain overall is under 15%.
  met = met && mean_ratio <= kMaxMeanRatio;
  std::printf("%s\n", met ? "colour aims met" : "colour aims NOT met");
  std::printf("%s\n", drcs_met ? "DRCS colour aims met" : "DRCS colour aims NOT met (*)");
  return met && drcs_met ? 0 : 1;
}

}  // namespace miralux::measure
