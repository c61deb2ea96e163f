/*
 * Turns the text that names a port's wire into a LinkName and back, and decides whether a
 * listener's address can be reached from other machines. ParseLinkName cuts the text into scheme,
 * authority and request target and passes the pieces through SplitAuthority, ParsePort and
 * WithoutBinary; the first check that fails writes its reason and ends the parse. LinkNameWithPort
 * builds the text again from the fields, with another port.
 */
#include "platform/link_name.h"

#include <arpa/inet.h>

#include <array>
#include <cctype>

namespace miralux::platform {
namespace {

struct Scheme {
  std::string_view prefix;
  LinkKind kind;
};

// Each prefix keeps its "://", because ParseLinkName compares it with the text up to and including
// the separator. LinkNameWithPort reads the same table from kind to prefix, so a new kind needs a
// row here to work both ways.
constexpr std::array<Scheme, 5> kSchemes = {{
    {"tcp://", LinkKind::kTcp},
    {"ws://", LinkKind::kWebSocket},
    {"wss://", LinkKind::kSecureWebSocket},
    {"tcp-listen://", LinkKind::kTcpListen},
    {"ws-listen://", LinkKind::kWebSocketListen},
}};

constexpr std::string_view kBinaryParameter = "binary";

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Sixteen bytes hold the larger of the two families, an IPv6 address. inet_pton takes no host
// names, so nothing is looked up.
bool IsNumericAddress(const std::string& host) {
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Splits "HOST:PORT" or "[V6]:PORT"; false with the reason when either is
// malformed.
bool SplitAuthority(std::string_view authority, const std::string& whole, std::string& host,
                    std::string& port, std::string& error) {
  std::size_t colon = std::string_view::npos;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) {
      error = "unclosed '[' in '" + whole + "'";
      return false;
    }
    host = std::string(authority.substr(1, close - 1));
    unsigned char address[16];
    if (inet_pton(AF_INET6, host.c_str(), address) != 1) {
      error = "not an IPv6 address in brackets: '" + host + "' in '" + whole + "'";
      return false;
    }
    if (close + 1 < authority.size() && authority[close + 1] != ':') {
      error = "':' expected after ']' in '" + whole + "'";
      return false;
    }
    colon = close + 1 < authority.size() ? close + 1 : std::string_view::npos;
  } else {
    // The first colon ends the host, so an IPv6 address without brackets fails later: "::1:80"
    // gives an empty host and the port text ":1:80", which ParsePort refuses. Without a colon the
    // whole text becomes the host and the missing port is reported below.
    colon = authority.find(':');
    host = std::string(authority.substr(0, colon));
    for (char c : host) {
      // An IPv6 address goes in brackets; the rest cannot be in a host's name.
      if (c == '[' || c == ']' || c == '@' || static_cast<unsigned char>(c) <= ' ' || c == 0x7F) {
        error = "bad host '" + host + "' in '" + whole + "'";
        return false;
      }
    }
  }
  if (colon == std::string_view::npos) {
    error = "no port in '" + whole + "'";
    return false;
  }
  port = std::string(authority.substr(colon + 1));
  return true;
}

bool ParsePort(const std::string& text, bool zero_allowed, const std::string& whole, uint16_t& port,
               std::string& error) {
  uint32_t value = 0;
  // Five digits at most keep the value within 99999, far from overflowing 32 bits, so the range
  // test below can rely on it: "65536" fails there and "00080" reads as 80.
  bool digits = !text.empty() && text.size() <= 5;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
  }
  if (digits) {
    for (char c : text) value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (text.empty()) {
    error = "no port in '" + whole + "'";
    return false;
  }
  if (!digits || value > 65535 || (value == 0 && !zero_allowed)) {
    error = "port '" + text + "' out of range in '" + whole + "' (" + (zero_allowed ? "0" : "1") + " to 65535)";
    return false;
  }
  port = static_cast<uint16_t>(value);
  return true;
}

// Takes `binary` out of a request target's query; what is left stays.
std::string WithoutBinary(std::string_view target, bool& binary) {
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  std::string kept(target.substr(0, question));
  std::string_view query = target.substr(question + 1);
  std::string rest;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    // Just the bare word counts; "binary=1" stays in the query. From "/m?a=1&binary&b=2" the
    // result is "/m?a=1&b=2", and from "/m?binary" it is "/m", as the question mark returns only
    // when something is left.
    if (item == kBinaryParameter) {
      binary = true;
    } else if (!item.empty()) {
      if (!rest.empty()) rest += '&';
      rest += item;
    }
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
  }
  if (!rest.empty()) kept.append("?").append(rest);
  return kept;
}

}  // namespace

bool IsNetworkLink(const LinkName& name) { return name.kind != LinkKind::kDevice; }

bool IsListener(const LinkName& name) {
  return name.kind == LinkKind::kTcpListen || name.kind == LinkKind::kWebSocketListen;
}

bool IsWebSocketLink(const LinkName& name) {
  return name.kind == LinkKind::kWebSocket || name.kind == LinkKind::kSecureWebSocket ||
         name.kind == LinkKind::kWebSocketListen;
}

bool ParseLinkName(std::string_view text, LinkName& name, std::string& error) {
  // Fields of an earlier parse are dropped first; WithoutBinary, for one, sets the binary flag but
  // does not clear it. After a failure the name holds what was read up to then.
  name = LinkName{};
  name.text = std::string(text);
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos) {
    name.kind = LinkKind::kDevice;
    name.device = name.text;
    return true;
  }
  const std::string scheme = Lower(text.substr(0, separator + 3));
  const Scheme* found = nullptr;
  for (const Scheme& candidate : kSchemes) {
    if (candidate.prefix == scheme) found = &candidate;
  }
  if (found == nullptr) {
    error = "unknown kind of link '" + scheme + "' in '" + name.text +
            "' (tcp://, ws://, wss://, tcp-listen:// or ws-listen://)";
    return false;
  }
  name.kind = found->kind;
  const std::string_view rest = text.substr(separator + 3);
  const std::size_t authority_end = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authority_end);
  const std::string_view after = authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
  if (authority.empty()) {
    error = "no host and port in '" + name.text + "'";
    return false;
  }
  std::string port_text;
  if (!SplitAuthority(authority, name.text, name.host, port_text, error)) return false;
  if (!ParsePort(port_text, IsListener(name), name.text, name.port, error)) return false;
  if (IsListener(name)) {
    if (name.host.empty()) name.host = kDefaultListenAddress;
    if (Lower(name.host) != "localhost" && !IsNumericAddress(name.host)) {
      error = "a listening address is numeric or localhost, not '" + name.host + "'";
      return false;
    }
  } else if (name.host.empty()) {
    error = "no host in '" + name.text + "'";
    return false;
  }
  if (IsWebSocketLink(name)) {
    const std::string target = WithoutBinary(after, name.binary);
    name.target = target.empty() || target.front() == '?' ? std::string(1, '/').append(target) : target;
  } else if (!after.empty() && after != "/") {
    error = "nothing may follow the port of a TCP link: '" + name.text + "'";
    return false;
  }
  return true;
}

bool IsLoopbackAddress(std::string_view host) {
  const std::string text = Lower(host);
  if (text == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  // The IPv4 address fills the last four of the sixteen bytes, so byte 12 is its first number: 127
  // in ::ffff:127.0.0.1.
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string ListenerRefusal(const LinkName& name, bool allow_any) {
  if (!IsListener(name) || allow_any || IsLoopbackAddress(name.host)) return {};
  return "listening on " + name.host +
         " would let other machines connect; set MIRALUX_LISTEN_ANY=1 to allow it";
}

std::string LinkNameWithPort(const LinkName& name, uint16_t port) {
  std::string scheme;
  for (const Scheme& candidate : kSchemes) {
    if (candidate.kind == name.kind) scheme = std::string(candidate.prefix);
  }
  // In a parsed name a colon in the host means IPv6, since SplitAuthority ends an unbracketed host
  // at its first colon; the brackets that parsing removed come back here.
  const bool v6 = name.host.find(':') != std::string::npos;
  std::string text = scheme;
  if (v6) {
    text.append("[").append(name.host).append("]");
  } else {
    text.append(name.host);
  }
  text.append(":").append(std::to_string(port));
  if (IsWebSocketLink(name) && (name.target != "/" || name.binary)) {
    text += name.target;
    // The flag was cut out of the target, so it is added again at the end: "/" gives "/?binary"
    // and "/m?a=1" gives "/m?a=1&binary".
    if (name.binary) text += name.target.find('?') == std::string::npos ? "?binary" : "&binary";
  }
  return text;
}

}  // namespace miralux::platform
