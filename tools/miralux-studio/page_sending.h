// Sending a kept page to the Minitel on a COM port or a network link: the
// converter run as `miralux PAGE.VDT /ENV /C=n /CZ` in the page's directory
// (with /MT=3 its .DRC file first; a link given as COM 1's wire in its
// environment), one page at a time, its percentage and lines followed while
// it runs. A run whose Minitel never answered the probe is
// told apart from a page that reached one.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "miralux-studio/child_process.h"
#include "miralux-studio/conversion_store.h"
#include "miralux-studio/send_target.h"

namespace miralux::studio {

// kWarning: the page went out, but no Minitel answered on the line.
enum class SendState { kNone, kSending, kDone, kFailed, kWarning };

struct SendStatus {
  SendState state = SendState::kNone;
  std::string id;                  // the conversion sent
  std::string to;                  // where: "COM 1", "tcp://192.168.1.20:23"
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
  bool Start(std::shared_ptr<Conversion> conversion, const std::string& miralux, const SendTarget& target,
             ChildRegistry& children, std::string& error);
  SendStatus Status();

 private:
  void Run(std::shared_ptr<Conversion> conversion, std::string miralux, SendTarget target, ChildRegistry& children);
  // The lines of every run so far, the mutex held.
  std::vector<std::string> SoFar() const;

  std::mutex mutex_;
  SendStatus status_;
  std::string output_;  // what the program wrote so far, every file's run
  std::string errors_;  // the same on its standard error
  std::thread thread_;
};

// The last percentage ("  85%") in what the send wrote, 0 when none yet.
int LastPercent(const std::string& written);

// The warning for lines of a sending in which no Minitel answered, naming
// the target (a COM port with its device, or the link); empty when one
// answered.
std::string UnansweredWarning(const std::vector<std::string>& lines, const SendTarget& target);

}  // namespace miralux::studio
