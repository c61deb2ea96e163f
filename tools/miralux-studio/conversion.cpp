#include "miralux-studio/conversion.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/command_line.h"
#include "external/converter.h"
#include "miralux-studio/console_lines.h"
#include "miralux-studio/option_items.h"

namespace miralux::studio {
namespace {

constexpr int kBadRequest = 400;
constexpr int kUnprocessable = 422;  // the program could not make a page of it
constexpr int kServerError = 500;
constexpr int kUnavailable = 503;    // the studio is closing
constexpr int kAbandoned = 499;      // the page went away (never seen by it)

// The companion's choices, as its options name them.
constexpr std::string_view kFits[] = {"fit", "fit=0", "fit=1", "fit=2", "fit=3", "fit=4",
                                      "fit=5", "fit=6", "fit=7", "fill", "stretch"};
constexpr std::string_view kTones[] = {"minitel", "linear"};
constexpr std::string_view kPreparedSuffix = "_prep.pcx";

// The program's hint on a picture its reader refuses, and the studio's in its place.
constexpr std::string_view kProgramHint = "; make a PCX file of it with: miralux-prep";
constexpr std::string_view kStudioHint = " \u2014 choose a preparation to convert it through miralux-prep";

template <std::size_t N>
bool OneOf(const std::string& value, const std::string_view (&choices)[N]) {
  for (std::string_view choice : choices) {
    if (value == choice) return true;
  }
  return false;
}

const Mode* FindMode(const std::string& name) {
  if (name.empty()) return &kModes[0];
  for (const Mode& mode : kModes) {
    if (name == mode.name) return &mode;
  }
  return nullptr;
}

std::string ModeNames() {
  std::string names;
  for (std::size_t i = 0; i < std::size(kModes); ++i) {
    names += (i == 0 ? "" : i + 1 == std::size(kModes) ? " or " : ", ") + std::string(kModes[i].name);
  }
  return names;
}

// The settings the page's mode and options give, read as the program reads
// its command line (its option files aside).
Settings PageSettings(const Mode& mode, const std::string& options, bool& parsed) {
  Settings settings;
  ParseState state;
  ProcessItemLine(std::string(mode.item) + " " + options, false, false, settings, state);
  parsed = !state.error;
  return settings;
}

// A page in colour: /CO+ applies to the mosaics and to the DRCS cells in two
// colours (/DG+).
bool InColour(const Settings& settings) {
  return settings.CO != 0 && (settings.mode == ConversionMode::Semigraphic ||
                              (settings.mode == ConversionMode::Drcs && settings.DG != 0));
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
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

// The seconds in the program's report line ("4052 codes (8.4s) dans ..."),
// -1 when it gives none.
double ReportedSeconds(const std::vector<std::string>& lines) {
  static const std::regex kReport(R"(^[0-9]+ codes \(([0-9]+\.[0-9])s\))");
  for (const std::string& line : lines) {
    std::smatch match;
    if (std::regex_search(line, match, kReport)) return std::stod(match[1]);
  }
  return -1;
}

ConversionOutcome Failure(int status, std::string error) {
  ConversionOutcome outcome;
  outcome.http_status = status;
  outcome.error = std::move(error);
  return outcome;
}

// Puts the picture into the conversion's directory under its name, as a
// second link to the same file (no copy on the disk).
bool LinkPicture(const Picture& picture, const std::string& directory) {
  const std::string from = picture.directory + "/" + picture.name;
  const std::string to = directory + "/" + picture.name;
  return link(from.c_str(), to.c_str()) == 0 || symlink(from.c_str(), to.c_str()) == 0;
}

}  // namespace

std::string WithoutWorkingPaths(const std::string& line, const std::string& root) {
  if (root.empty()) return line;
  // A conversion's or a picture's directory, and the run's own working
  // directory inside it (miralux-XXXXXX).
  std::string pattern;
  for (const char c : root) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  static const std::string kInside = R"(/[a-z]+-[A-Za-z0-9]{6}/(miralux-[A-Za-z0-9]{6}/)?)";
  return std::regex_replace(line, std::regex(pattern + kInside), "");
}

std::string FailureReason(const std::vector<std::string>& out_lines, const std::vector<std::string>& err_lines,
                          const std::vector<std::string>& names) {
  std::string reason;
  for (const std::string& line : err_lines) {
    std::string cause = line;
    for (const char* program : {"miralux: ", "miralux-prep: "}) {
      if (cause.rfind(program, 0) == 0) cause.erase(0, std::string_view(program).size());
    }
    for (const std::string& name : names) {
      for (const std::string& named : {name + ": ", "./" + name + ": "}) {
        if (cause.rfind(named, 0) == 0) cause.erase(0, named.size());
      }
    }
    const std::size_t hint = cause.find(kProgramHint);
    if (hint != std::string::npos) cause = cause.substr(0, hint) + std::string(kStudioHint);
    if (!cause.empty()) {
      reason = cause;
      break;
    }
  }
  if (reason.empty() && !out_lines.empty()) reason = out_lines.back();
  return reason;
}

int CheckRequest(const ConversionRequest& request, std::vector<std::string>& items, std::string& error) {
  if (FindMode(request.mode) == nullptr) {
    error = "unknown mode '" + request.mode + "': " + ModeNames();
    return kBadRequest;
  }
  if (!request.fit.empty() && !OneOf(request.fit, kFits)) {
    error = "unknown fit '" + request.fit + "': fit, fit=0 to fit=7, fill or stretch";
    return kBadRequest;
  }
  if (!request.tones.empty() && !OneOf(request.tones, kTones)) {
    error = "unknown tones '" + request.tones + "': minitel or linear";
    return kBadRequest;
  }
  if (request.options.size() > kLongestOptions) {
    error = "the options are longer than " + std::to_string(kLongestOptions) + " characters";
    return kBadRequest;
  }
  // A pasted line's tabs and line ends separate items as spaces do; other
  // control characters have no place in an option.
  std::string options = request.options;
  for (char& c : options) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (static_cast<unsigned char>(c) < 0x20) {
      error = "the options hold a control character";
      return kBadRequest;
    }
  }
  items = OptionItems(options);
  error = RefusedItem(items);
  if (!error.empty()) return kBadRequest;
  bool parsed = false;
  const Settings settings = PageSettings(*FindMode(request.mode), options, parsed);
  if (parsed && InColour(settings) && !request.tones.empty()) {
    error = "the tones are a grey page's: a page in colour takes the picture's own colours";
    return kBadRequest;
  }
  if (parsed && settings.L.black >= settings.L.white) {
    error = "the black limit (" + std::to_string(settings.L.black) + " %) must be below the white limit (" +
            std::to_string(settings.L.white) + " %)";
    return kBadRequest;
  }
  return 0;
}

bool SaveOptionFile(Conversion& conversion, Studio& studio, std::string& name, std::string& bytes,
                    std::string& error) {
  constexpr std::chrono::seconds kSaveTimeLimit{10};
  std::lock_guard<std::mutex> lock(conversion.saving);
  ChildRequest child;
  child.argv = {studio.miralux};
  child.argv.insert(child.argv.end(), conversion.arguments.begin(), conversion.arguments.end());
  child.argv.emplace_back("/CFG");
  child.directory = conversion.directory;
  child.environment = {"TMPDIR=" + conversion.directory, "MIRALUX_PROGRESS=never"};
  child.time_limit = kSaveTimeLimit;
  const ChildResult result = RunChild(child, studio.children);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(conversion.directory, ignored)) {
    const std::string found = entry.path().filename().string();
    if (EndsWith(found, ".CFG")) {
      name = found;
      bytes = ReadFile(entry.path().string());
      std::filesystem::remove(entry.path(), ignored);  // the next save writes it again
      return true;
    }
  }
  const std::vector<std::string> lines = ProgramLines(result.out);
  error = "the option file was not written" + (lines.empty() ? std::string() : ": " + lines.back());
  return false;
}

ConversionOutcome Convert(const ConversionRequest& request, Studio& studio) {
  std::vector<std::string> items;
  std::string error;
  if (const int status = CheckRequest(request, items, error); status != 0) return Failure(status, error);
  const Mode& mode = *FindMode(request.mode);
  const Picture& picture = *request.picture;

  auto conversion = std::make_shared<Conversion>();
  conversion->id = RandomHex();
  conversion->picture = request.picture;
  // A short name: the photo mode's converter gets both its working files'
  // paths within 255 characters.
  conversion->directory = studio.store.MakeDirectory("run");
  if (conversion->directory.empty()) return Failure(kServerError, "cannot make a working directory");
  if (!LinkPicture(picture, conversion->directory)) {
    return Failure(kServerError, "cannot put the picture into its working directory");
  }
  bool parsed = false;
  std::string options;
  for (const std::string& item : items) options += " " + item;
  const Settings settings = PageSettings(mode, options, parsed);
  conversion->photo = settings.mode == ConversionMode::Photo;

  // The steps: the companion's preparation when asked, then the converter.
  std::vector<std::vector<std::string>> steps;
  std::string converted = picture.name;
  if (!request.fit.empty() || !request.tones.empty()) {
    converted = picture.name.substr(0, picture.name.rfind('.')) + std::string(kPreparedSuffix);
    const auto& window = settings.M;
    std::vector<std::string> prep = {
        studio.prep, picture.name, converted, "--for",
        settings.mode == ConversionMode::Semigraphic ? "semigraphic" : "drcs", "--window",
        std::to_string(window.column) + "," + std::to_string(window.row) + "," + std::to_string(window.width) +
            "," + std::to_string(window.height)};
    if (!request.fit.empty()) prep.push_back("--" + request.fit);
    if (!request.tones.empty()) prep.push_back("--tones=" + request.tones);
    if (InColour(settings)) prep.emplace_back("--colour");
    steps.push_back(std::move(prep));
  }
  conversion->arguments = {converted};
  for (std::size_t at = 0; at < mode.item.size();) {
    const std::size_t end = std::min(mode.item.find(' ', at), mode.item.size());
    conversion->arguments.emplace_back(mode.item.substr(at, end - at));
    at = end + 1;
  }
  conversion->arguments.insert(conversion->arguments.end(), items.begin(), items.end());
  conversion->arguments.emplace_back(kIgnoreOptionFiles);
  std::vector<std::string> convert = {studio.miralux};
  convert.insert(convert.end(), conversion->arguments.begin(), conversion->arguments.end());
  steps.push_back(std::move(convert));
  for (const auto& step : steps) {
    if (!conversion->command.empty()) conversion->command += " && ";
    conversion->command += std::filesystem::path(step[0]).filename().string();
    for (std::size_t i = 1; i < step.size(); ++i) conversion->command += " " + ShellWord(step[i]);
  }

  if (!studio.slots.Take(request.abandoned)) {
    return Failure(studio.slots.closed() ? kUnavailable : kAbandoned,
                   studio.slots.closed() ? "the studio is closing" : "the page no longer waits for it");
  }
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
    child.abandoned = request.abandoned;
    result = RunChild(child, studio.children);
    if (!result.started || result.stopped || result.timed_out || result.abandoned || result.exit_status != 0) break;
  }
  studio.slots.Give();

  if (!result.started) return Failure(kServerError, "cannot start the conversion: " + result.error);
  if (result.stopped) return Failure(kUnavailable, "the studio is closing");
  if (result.abandoned) return Failure(kAbandoned, "the page no longer waits for it");
  if (result.timed_out) {
    ConversionOutcome outcome = Failure(kUnprocessable, "the conversion ran past " +
                                                            std::to_string(kConversionTimeLimit.count()) +
                                                            " s and was stopped");
    outcome.command = conversion->command;
    return outcome;
  }
  const std::string& root = studio.store.root();
  for (const std::string& line : ProgramLines(result.out)) conversion->lines.push_back(WithoutWorkingPaths(line, root));
  FindOutputs(*conversion);
  if (conversion->page_name.empty()) {
    std::vector<std::string> err_lines;
    for (const std::string& line : ConsoleLines(result.err)) err_lines.push_back(WithoutWorkingPaths(line, root));
    ConversionOutcome outcome;
    outcome.http_status = kUnprocessable;
    outcome.command = conversion->command;
    outcome.lines = conversion->lines;
    outcome.lines.insert(outcome.lines.end(), err_lines.begin(), err_lines.end());
    outcome.error = FailureReason(conversion->lines, err_lines, {picture.name, converted});
    if (outcome.error.empty()) {
      outcome.error = program + " wrote no page (exit status " + std::to_string(result.exit_status) + ")";
    }
    return outcome;
  }
  conversion->page = ReadFile(conversion->directory + "/" + conversion->page_name);
  if (!conversion->drcs_name.empty()) conversion->drcs = ReadFile(conversion->directory + "/" + conversion->drcs_name);
  conversion->program_seconds = ReportedSeconds(conversion->lines);
  ConversionOutcome outcome;
  outcome.lines = conversion->lines;
  outcome.conversion = conversion;
  studio.pictures.Converted(request.picture);
  studio.store.Keep(conversion);
  return outcome;
}

}  // namespace miralux::studio
