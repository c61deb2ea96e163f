#include "miralux-studio/page_sending.h"

#include <algorithm>

#include "miralux-studio/console_lines.h"
#include "miralux-studio/line_time.h"
#include "platform/pc_terminal_line.h"

namespace miralux::studio {
namespace {

constexpr std::string_view kSentLine = "Ok.";  // the program's last line after a whole page
constexpr std::string_view kUnanswered = "NON DETECTE";  // the probe had no answer
constexpr std::chrono::seconds kSendMargin{60};  // probe, speed change, closing

}  // namespace

int LastPercent(const std::string& written) {
  const std::size_t sign = written.rfind('%');
  if (sign == std::string::npos) return 0;
  std::size_t start = sign;
  while (start > 0 && written[start - 1] >= '0' && written[start - 1] <= '9') --start;
  if (start == sign || sign - start > 3) return 0;
  return std::stoi(written.substr(start, sign - start));
}

std::string UnansweredWarning(const std::vector<std::string>& lines, const SendTarget& target) {
  const bool unanswered = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find(kUnanswered) != std::string::npos;
  });
  if (!unanswered) return "";
  constexpr const char* kAfterward = ": the page went out, but nothing may have shown it; is the Minitel on, and ";
  if (!target.link.empty()) {
    return "no Minitel answered on " + target.link + kAfterward + "connected to that link?";
  }
  const std::string port = target.com.substr(0, target.com.find(','));
  const std::string device = platform::ComDevicePath(static_cast<uint8_t>(std::stoi(port)));
  return "no Minitel answered on COM " + port + " (" + device + ")" + kAfterward + "plugged into that port?";
}

PageSending::~PageSending() {
  if (thread_.joinable()) thread_.join();
}

bool PageSending::Start(std::shared_ptr<Conversion> conversion, const std::string& miralux,
                        const SendTarget& target, ChildRegistry& children, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (status_.state == SendState::kSending) {
    error = "a page is being sent to the Minitel already";
    return false;
  }
  if (thread_.joinable()) thread_.join();
  status_ = SendStatus{SendState::kSending, conversion->id, TargetName(target), 0, {}, {}};
  output_.clear();
  errors_.clear();
  thread_ = std::thread(&PageSending::Run, this, std::move(conversion), miralux, target, std::ref(children));
  return true;
}

void PageSending::Run(std::shared_ptr<Conversion> conversion, std::string miralux, SendTarget target,
                      ChildRegistry& children) {
  // With /MT=3 the characters are defined before the page that uses them.
  struct File {
    const std::string& name;
    uint64_t bytes;
  };
  std::vector<File> files;
  if (!conversion->drcs_name.empty()) files.push_back({conversion->drcs_name, conversion->drcs.size()});
  files.push_back({conversion->page_name, conversion->page.size()});
  const uint64_t total = conversion->drcs.size() + conversion->page.size();
  uint64_t before = 0;  // bytes of the files already sent
  bool sent = true;
  std::vector<std::string> lines;
  for (const File& file : files) {
    ChildRequest child;
    child.argv = {miralux, file.name, "/ENV", "/C=" + target.com, "/CZ"};
    child.directory = conversion->directory;
    child.environment = TargetEnvironment(target);
    child.environment.push_back("MIRALUX_PROGRESS=always");
    const auto line_time = std::chrono::seconds(static_cast<int64_t>(DisplaySeconds(file.bytes, 1200)));
    child.time_limit = line_time * 2 + kSendMargin + (target.listener ? kListenerWait : std::chrono::seconds(0));
    const std::size_t start = output_.size();
    child.on_output = [this, start, before, total, &file](const std::string& piece) {
      std::lock_guard<std::mutex> lock(mutex_);
      output_ += piece;
      const uint64_t done = before + file.bytes * LastPercent(output_.substr(start)) / 100;
      status_.percent = total == 0 ? 0 : static_cast<int>(done * 100 / total);
      status_.lines = SoFar();
    };
    // Where a listener waits is on standard error, while the Minitel is awaited.
    child.on_error = [this](const std::string& piece) {
      std::lock_guard<std::mutex> lock(mutex_);
      errors_ += piece;
      status_.lines = SoFar();
    };
    const ChildResult result = RunChild(child, children);
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<std::string> run_lines = ProgramLines(result.out);
    lines.insert(lines.end(), run_lines.begin(), run_lines.end());
    const bool said_ok = std::find(run_lines.begin(), run_lines.end(), kSentLine) != run_lines.end();
    for (const std::string& line : ConsoleLines(result.err)) lines.push_back(line);
    if (!result.started) lines.push_back("cannot start miralux: " + result.error);
    if (result.timed_out) lines.push_back("the sending took too long and was stopped");
    before += file.bytes;
    if (result.exit_status != 0 || !said_ok) {
      sent = false;
      break;
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  status_.lines = lines;
  status_.warning = sent ? UnansweredWarning(lines, target) : "";
  status_.state = !sent ? SendState::kFailed : status_.warning.empty() ? SendState::kDone : SendState::kWarning;
  if (sent) status_.percent = 100;
}

std::vector<std::string> PageSending::SoFar() const {
  std::vector<std::string> lines = ProgramLines(output_);
  for (const std::string& line : ConsoleLines(errors_)) lines.push_back(line);
  return lines;
}

SendStatus PageSending::Status() {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

}  // namespace miralux::studio
