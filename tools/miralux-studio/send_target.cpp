/*
 * Reads where a page is to be sent and turns it into a /C value and environment entries. Both
 * parsers cut off the speed first, then tell a link from a port number by the "://" in the name; a
 * link ends in ReadLink, which makes it COM 1. ParsePageTarget adds stricter rules for text that
 * comes from the web page. TargetName and TargetEnvironment only read a target already filled.
 */
#include "miralux-studio/send_target.h"

#include "common/decimal_argument.h"
#include "miralux-studio/utf8_text.h"
#include "platform/link_name.h"

namespace miralux::studio {
namespace {

constexpr std::size_t kLongestName = 1000;  // a link's name the page may give, in bytes
constexpr const char* kNetworkForms = "tcp://HOST:PORT, ws://HOST:PORT/PATH, wss://..., tcp-listen://[ADDR]:PORT, "
                                      "ws-listen://[ADDR]:PORT";

bool IsSpeed(const std::string& text) { return text == "1200" || text == "4800" || text == "9600"; }

// The text without a last ",SPEED", and that speed (empty when none).
void SplitSpeed(const std::string& text, std::string& name, std::string& speed) {
  // Only a known speed after the last comma counts: "2,4800" gives the name "2" and the speed
  // "4800", while "2,300" stays whole as the name, with no speed.
  const std::size_t comma = text.rfind(',');
  if (comma != std::string::npos && IsSpeed(text.substr(comma + 1))) {
    name = text.substr(0, comma);
    speed = text.substr(comma + 1);
  } else {
    name = text;
    speed.clear();
  }
}

// A network link's name with its speed: COM 1's wire.
bool ReadLink(const std::string& name, const std::string& speed, SendTarget& target, std::string& error) {
  platform::LinkName link;
  if (!platform::ParseLinkName(name, link, error)) return false;
  if (!platform::IsNetworkLink(link)) {
    error = "'" + name + "' is no network link (" + kNetworkForms + ")";
    return false;
  }
  // The target is filled before the listener test below, so a false return can leave it changed; a
  // caller that goes on after a refusal needs a copy.
  target.com = speed.empty() ? "1" : "1," + speed;
  target.link = name;
  target.listener = platform::IsListener(link);
  if (target.from_page && target.listener) {
    const std::string refusal = platform::ListenerRefusal(link, false);
    if (!refusal.empty()) {
      error = "the page may listen on a loopback address only (" + refusal +
              " when starting the studio with --com)";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ParseSendTarget(const std::string& text, SendTarget& target, std::string& error) {
  std::string name;
  std::string speed;
  SplitSpeed(text, name, speed);
  if (name.find("://") != std::string::npos) return ReadLink(name, speed, target, error);
  int32_t number = 0;
  // 0 is within the range passed to ParseDecimal but names no port, so it is refused apart; ports
  // run from 1 to 99.
  if (!tools::ParseDecimal(name, 99, number) || number == 0) {
    error = "'" + text + "' is neither a port number with an optional speed (1, 2,4800) nor a network link (" +
            std::string(kNetworkForms) + ")";
    return false;
  }
  target.com = text;
  target.link.clear();
  target.listener = false;
  return true;
}

bool ParsePageTarget(const std::string& text, SendTarget& target, std::string& error) {
  // Set before ReadLink runs, because ReadLink applies the loopback rule only to a target marked
  // this way.
  target.from_page = true;
  if (text.size() > kLongestName) {
    error = "a link's name has at most " + std::to_string(kLongestName) + " bytes";
    return false;
  }
  for (const char c : text) {
    // The cast keeps the bytes of a UTF-8 character, 0x80 and up, from counting as negative, and
    // so as control characters, where char is signed.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      error = "a link's name holds no control character";
      return false;
    }
  }
  if (ValidUtf8(text) != text) {
    error = "a link's name is UTF-8";
    return false;
  }
  std::string name;
  std::string speed;
  SplitSpeed(text, name, speed);
  if (name.find("://") == std::string::npos) {
    error = "the page sends to a network link only (" + std::string(kNetworkForms) + ", a speed after a comma), not '" +
            text + "'; the serial port is the studio's --com";
    return false;
  }
  return ReadLink(name, speed, target, error);
}

std::string TargetName(const SendTarget& target) {
  const std::size_t comma = target.com.find(',');
  const std::string speed = comma == std::string::npos ? "" : " at " + target.com.substr(comma + 1) + " baud";
  if (!target.link.empty()) return target.link + speed;
  return "COM " + target.com.substr(0, comma) + speed;
}

std::vector<std::string> TargetEnvironment(const SendTarget& target) {
  std::vector<std::string> entries;
  if (!target.link.empty()) entries.push_back("MIRALUX_COM1=" + target.link);
  if (target.from_page) entries.push_back("MIRALUX_LISTEN_ANY=0");
  return entries;
}

}  // namespace miralux::studio
