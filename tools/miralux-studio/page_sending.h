// Sending a kept page to the Minitel on the studio's port: the converter
// run as `miralux PAGE.VDT /ENV /C=n /CZ` in the page's directory (with
// /MT=3 its .DRC file first), one page at a time, its percentage and lines
// followed while it runs. A run whose Minitel never answered the probe is
// told apart from a page that reached one.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "miralux-studio/child_process.h"
#include "miralux-studio/conversion_store.h"

namespace miralux::studio {

// kWarning: the page went out, but no Minitel answered on the line.
enum class SendState { kNone, kSending, kDone, kFailed, kWarning };

struct SendStatus {
  SendState state = SendState::kNone;
  std::string id;                  // the conversion sent
  int percent = 0;                 // of the page gone out, as the program counts it
  std::vector<std::string> lines;  // the program's lines so far
  std::string warning;             // with kWarning: what went wrong, the device named
};

class PageSending {
 public:
  PageSending() = default;
  PageSending(const PageSending&) = delete;
  PageSending& operator=(const PageSending&) = delete;
  ~PageSending();  // waits for the sending thread

  // Starts sending; false with the reason in `error` when a page is being
  // sent already.
  bool Start(std::shared_ptr<Conversion> conversion, const std::string& miralux, const std::string& com,
             ChildRegistry& children, std::string& error);
  SendStatus Status();

 private:
  void Run(std::shared_ptr<Conversion> conversion, std::string miralux, std::string com, ChildRegistry& children);

  std::mutex mutex_;
  SendStatus status_;
  std::string output_;  // what the program wrote so far, every file's run
  std::thread thread_;
};

// The last percentage ("  85%") in what the send wrote, 0 when none yet.
int LastPercent(const std::string& written);

// The warning for lines of a sending in which no Minitel answered, naming
// the device of COM `com` ("2", "2,4800"); empty when one answered.
std::string UnansweredWarning(const std::vector<std::string>& lines, const std::string& com);

}  // namespace miralux::studio
