#include "miralux-studio/page_sending.h"

#include <algorithm>

#include "miralux-studio/console_lines.h"
#include "miralux-studio/line_time.h"

namespace miralux::studio {
namespace {

constexpr std::string_view kSentLine = "Ok.";  // the program's last line after a whole page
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

PageSending::~PageSending() {
  if (thread_.joinable()) thread_.join();
}

bool PageSending::Start(std::shared_ptr<Conversion> conversion, const std::string& miralux,
                        const std::string& com, ChildRegistry& children, std::string& error) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (status_.state == SendState::kSending) {
    error = "a page is being sent to the Minitel already";
    return false;
  }
  if (thread_.joinable()) thread_.join();
  status_ = SendStatus{SendState::kSending, conversion->id, 0, {}};
  output_.clear();
  std::vector<std::string> argv = {miralux, conversion->page_name, "/ENV", "/C=" + com};
  thread_ = std::thread(&PageSending::Run, this, std::move(conversion), std::move(argv), std::ref(children));
  return true;
}

void PageSending::Run(std::shared_ptr<Conversion> conversion, std::vector<std::string> argv,
                      ChildRegistry& children) {
  ChildRequest child;
  child.argv = std::move(argv);
  child.directory = conversion->directory;
  child.environment = {"MIRALUX_PROGRESS=always"};
  const auto line_time = std::chrono::seconds(static_cast<int64_t>(DisplaySeconds(conversion->page.size(), 1200)));
  child.time_limit = line_time * 2 + kSendMargin;
  child.on_output = [this](const std::string& piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    output_ += piece;
    status_.percent = LastPercent(output_);
    status_.lines = ProgramLines(output_);
  };
  const ChildResult result = RunChild(child, children);
  std::lock_guard<std::mutex> lock(mutex_);
  status_.lines = ProgramLines(result.out);
  bool sent = result.exit_status == 0;
  bool said_ok = false;
  for (const std::string& line : status_.lines) said_ok = said_ok || line == kSentLine;
  sent = sent && said_ok;
  for (const std::string& line : ConsoleLines(result.err)) status_.lines.push_back(line);
  if (!result.started) status_.lines.push_back("cannot start miralux: " + result.error);
  if (result.timed_out) status_.lines.push_back("the sending took too long and was stopped");
  status_.state = sent ? SendState::kDone : SendState::kFailed;
  if (sent) status_.percent = 100;
}

SendStatus PageSending::Status() {
  std::lock_guard<std::mutex> lock(mutex_);
  return status_;
}

}  // namespace miralux::studio
