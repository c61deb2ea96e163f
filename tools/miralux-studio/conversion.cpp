#include "miralux-studio/conversion.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string_view>

#include "app/command_line.h"
#include "external/converter.h"
#include "miralux-studio/console_lines.h"
#include "miralux-studio/option_items.h"
#include "picture/picture_format.h"

namespace miralux::studio {
namespace {

constexpr int kBadRequest = 400;
constexpr int kTooLarge = 413;
constexpr int kUnprocessable = 422;  // the program could not make a page of it
constexpr int kServerError = 500;
constexpr int kUnavailable = 503;    // the studio is closing

constexpr std::size_t kLongestName = 64;

struct Mode {
  std::string_view name;  // as the page's select gives it
  std::string_view item;  // the option that selects it; empty for the default
};
constexpr std::array<Mode, 4> kModes = {{
    {"semigraphic", ""},
    {"drcs", "/D+"},
    {"drcs-greys", "/DG+"},  // DRCS characters, each in two greys
    {"photo", "/J+"},
}};

// The extensions a picture of each format goes by, the first the one a
// name gets; a file of no known format is named as a PCX file, so that the
// program reads it as one and says what is wrong with it.
std::vector<std::string_view> ExtensionsOf(std::string_view bytes) {
  const auto first = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                              std::min(bytes.size(), kPictureSniffBytes));
  switch (SniffPictureFormat(first)) {
    case PictureFormat::Png: return {".png"};
    case PictureFormat::Jpeg: return {".jpg", ".jpeg", ".jpe"};
    case PictureFormat::Gif: return {".gif"};
    case PictureFormat::Bmp: return {".bmp"};
    case PictureFormat::Tiff: return {".tif", ".tiff"};
    case PictureFormat::WebP: return {".webp"};
    case PictureFormat::Pnm: return {".pnm", ".pbm", ".pgm", ".ppm", ".pam"};
    case PictureFormat::Pcx:
    case PictureFormat::Unknown: break;
  }
  return {".pcx"};
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The companion's choices, as its options name them.
constexpr std::array<std::string_view, 11> kFits = {"fit", "fit=0", "fit=1", "fit=2", "fit=3", "fit=4",
                                                   "fit=5", "fit=6", "fit=7", "fill", "stretch"};
constexpr std::array<std::string_view, 2> kTones = {"minitel", "linear"};
constexpr std::string_view kPreparedSuffix = "_prep.pcx";

template <std::size_t N>
bool OneOf(const std::string& value, const std::array<std::string_view, N>& choices) {
  for (std::string_view choice : choices) {
    if (value == choice) return true;
  }
  return false;
}

// The settings the page's mode and options give, read as the program reads
// its command line (its option files aside): the preparation must be made
// for the window and the mode the conversion then uses.
Settings PageSettings(const Mode& mode, const std::string& options) {
  Settings settings;
  ParseState state;
  ProcessItemLine(std::string(mode.item) + " " + options, false, false, settings, state);
  return settings;
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return close(fd) == 0 && done == bytes.size();
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// The page (.VDT) and DRCS file (.DRC) the program left in `conversion`'s directory.
void FindOutputs(Conversion& conversion) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(conversion.directory, error)) {
    if (!entry.is_regular_file(error)) continue;
    const std::string name = entry.path().filename().string();
    if (EndsWith(name, ".VDT")) conversion.page_name = name;
    if (EndsWith(name, ".DRC")) conversion.drcs_name = name;
  }
}

ConversionOutcome Failure(int status, std::string error) {
  ConversionOutcome outcome;
  outcome.http_status = status;
  outcome.error = std::move(error);
  return outcome;
}

}  // namespace

std::string PictureFileName(const std::string& browser_name, std::string_view bytes) {
  std::string name = browser_name.substr(browser_name.find_last_of("/\\") + 1);
  for (char& c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_' || c == '-' || c == '.';
    if (!kept) c = '_';
  }
  name.erase(0, name.find_first_not_of(".-"));
  if (name.size() > kLongestName) name.erase(0, name.size() - kLongestName);  // keep the extension
  name.erase(0, name.find_first_not_of(".-"));
  // The extension is the one the bytes show: a name the program would read
  // as something else (an option file, a page) never reaches it.
  const std::vector<std::string_view> extensions = ExtensionsOf(bytes);
  const std::size_t dot = name.rfind('.');
  const std::string_view given = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot);
  for (std::string_view extension : extensions) {
    if (SameText(given, extension)) return name;
  }
  if (dot != std::string::npos) name.erase(dot);
  if (name.empty()) name = "picture";
  return name + std::string(extensions.front());
}

ConversionOutcome Convert(const ConversionRequest& request, Studio& studio) {
  if (request.picture.empty()) return Failure(kBadRequest, "the picture is empty");
  if (request.picture.size() > kLargestPicture) {
    return Failure(kTooLarge, "the picture is larger than 50 MB");
  }
  const Mode* mode = nullptr;
  for (const Mode& candidate : kModes) {
    if (request.mode == candidate.name || (request.mode.empty() && candidate.item.empty())) {
      mode = &candidate;
    }
  }
  if (mode == nullptr) {
    return Failure(kBadRequest, "unknown mode '" + request.mode + "': semigraphic, drcs, drcs-greys or photo");
  }
  if (!request.fit.empty() && !OneOf(request.fit, kFits)) {
    return Failure(kBadRequest, "unknown fit '" + request.fit + "': fit, fit=0 to fit=7, fill or stretch");
  }
  if (!request.tones.empty() && !OneOf(request.tones, kTones)) {
    return Failure(kBadRequest, "unknown tones '" + request.tones + "': minitel or linear");
  }
  if (request.options.size() > kLongestOptions) {
    return Failure(kBadRequest, "the options are longer than " + std::to_string(kLongestOptions) + " characters");
  }
  // A pasted line's tabs and line ends separate items as spaces do; other
  // control characters have no place in an option.
  std::string options = request.options;
  for (char& c : options) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (static_cast<unsigned char>(c) < 0x20) return Failure(kBadRequest, "the options hold a control character");
  }
  const std::vector<std::string> items = OptionItems(options);
  const std::string refused = RefusedItem(items);
  if (!refused.empty()) return Failure(kBadRequest, refused);

  auto conversion = std::make_shared<Conversion>();
  conversion->id = RandomHex();
  conversion->directory = studio.store.MakeDirectory();
  if (conversion->directory.empty()) return Failure(kServerError, "cannot make a working directory");
  conversion->picture_name = PictureFileName(request.file_name, request.picture);
  if (!WriteNewFile(conversion->directory + "/" + conversion->picture_name, request.picture)) {
    return Failure(kServerError, "cannot write the picture into its working directory");
  }

  // The steps: the companion's preparation when asked, then the converter.
  std::vector<std::vector<std::string>> steps;
  std::string converted = conversion->picture_name;
  if (!request.fit.empty() || !request.tones.empty()) {
    converted = conversion->picture_name.substr(0, conversion->picture_name.rfind('.')) + std::string(kPreparedSuffix);
    const Settings settings = PageSettings(*mode, options);
    const auto& window = settings.M;
    std::vector<std::string> prep = {
        studio.prep, conversion->picture_name, converted, "--for",
        settings.mode == ConversionMode::Semigraphic ? "semigraphic" : "drcs", "--window",
        std::to_string(window.column) + "," + std::to_string(window.row) + "," + std::to_string(window.width) +
            "," + std::to_string(window.height)};
    if (!request.fit.empty()) prep.push_back("--" + request.fit);
    if (!request.tones.empty()) prep.push_back("--tones=" + request.tones);
    steps.push_back(std::move(prep));
  }
  std::vector<std::string> convert = {studio.miralux, converted};
  if (!mode->item.empty()) convert.emplace_back(mode->item);
  convert.insert(convert.end(), items.begin(), items.end());
  steps.push_back(std::move(convert));
  for (const auto& step : steps) {
    if (!conversion->command.empty()) conversion->command += " && ";
    conversion->command += std::filesystem::path(step[0]).filename().string();
    for (std::size_t i = 1; i < step.size(); ++i) conversion->command += " " + ShellWord(step[i]);
  }

  if (!studio.slots.Take()) return Failure(kUnavailable, "the studio is closing");
  const auto deadline = std::chrono::steady_clock::now() + kConversionTimeLimit;
  ChildResult result;
  std::string program;  // the last program run
  for (const auto& step : steps) {
    program = std::filesystem::path(step[0]).filename().string();
    ChildRequest child;
    child.argv = step;
    child.directory = conversion->directory;
    // The run's own working files go into the conversion's directory too.
    child.environment = {"TMPDIR=" + conversion->directory, "MIRALUX_PROGRESS=never"};
    child.time_limit = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    result = RunChild(child, studio.children);
    if (!result.started || result.stopped || result.timed_out || result.exit_status != 0) break;
  }
  studio.slots.Give();

  if (!result.started) return Failure(kServerError, "cannot start the conversion: " + result.error);
  if (result.stopped) return Failure(kUnavailable, "the studio is closing");
  if (result.timed_out) {
    return Failure(kUnprocessable, "the conversion ran past " +
                                       std::to_string(kConversionTimeLimit.count()) + " s and was stopped");
  }
  conversion->lines = ProgramLines(result.out);
  FindOutputs(*conversion);
  if (conversion->page_name.empty()) {
    const std::vector<std::string> err_lines = ConsoleLines(result.err);
    ConversionOutcome outcome;
    outcome.http_status = kUnprocessable;
    outcome.lines = conversion->lines;
    outcome.lines.insert(outcome.lines.end(), err_lines.begin(), err_lines.end());
    outcome.error = !conversion->lines.empty() ? conversion->lines.back()
                    : !err_lines.empty()       ? err_lines.back()
                                               : program + " wrote no page (exit status " +
                                                     std::to_string(result.exit_status) + ")";
    return outcome;
  }
  conversion->page = ReadFile(conversion->directory + "/" + conversion->page_name);
  ConversionOutcome outcome;
  outcome.lines = conversion->lines;
  outcome.conversion = conversion;
  studio.store.Keep(conversion);
  return outcome;
}

}  // namespace miralux::studio
