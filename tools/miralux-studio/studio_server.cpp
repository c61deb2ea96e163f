#include "miralux-studio/studio_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "miralux-studio/conversion.h"
#include "miralux-studio/json_text.h"
#include "miralux-studio/line_time.h"
#include "miralux-studio/page_preview.h"
#include "miralux-studio/web_assets.h"

namespace miralux::studio {
namespace {

constexpr int kBadRequest = 400;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr int kServerError = 500;

constexpr const char* kTokenHeader = "X-Miralux-Token";
constexpr const char* kJson = "application/json";
constexpr int kHighestPort = 65535;
constexpr int kPortsTried = 100;  // from the one asked, when it is taken
constexpr int kServingThreads = 64;  // conversions wait for their slot without holding up previews
constexpr std::size_t kLargestRequest = kLargestPicture + (1u << 20);  // the picture and the form around it
constexpr const char* kId = "([0-9a-f]{32})";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool SameToken(const std::string& given, const std::string& token) {
  if (given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < token.size(); ++i) difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  return difference == 0;
}

bool IsLoopback(const std::string& address) {
  return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

bool IsWildcard(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

// An address by number ("192.168.1.5", "[fe80::1]"), which no other site's
// name can stand for.
bool IsAddressLiteral(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.find_first_not_of("0123456789abcdef:.", 1) == host.size() - 1;
  }
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

std::string InBrackets(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

void SendJson(httplib::Response& response, int status, const std::string& json) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(json, kJson);
}

void SendError(httplib::Response& response, int status, const std::string& error) {
  SendJson(response, status, JsonObject().Add("error", error).Text());
}

std::string FormValue(const httplib::Request& request, const std::string& name) {
  if (request.has_file(name)) return request.get_file_value(name).content;
  return request.get_param_value(name);
}

std::string ConversionJson(const Conversion& conversion) {
  const std::string base = "/api/page/" + conversion.id;
  const uint64_t bytes = conversion.page.size();
  JsonObject times;
  for (const int32_t speed : kLineSpeeds) times.Add(std::to_string(speed), DisplaySeconds(bytes, speed));
  JsonObject json;
  json.Add("id", conversion.id)
      .Add("bytes", static_cast<int64_t>(bytes))
      .Add("seconds", DisplaySeconds(bytes, kLineSpeeds[0]))
      .AddJson("times", times.Text())
      .Add("command", conversion.command)
      .Add("summary", conversion.lines.empty() ? std::string() : conversion.lines.front());
  std::string report;
  for (std::size_t i = 1; i < conversion.lines.size(); ++i) {
    if (i > 1) report += '\n';
    report += conversion.lines[i];
  }
  json.Add("report", report)
      .Add("lines", conversion.lines)
      .Add("page", base + ".vdt")
      .Add("page_name", conversion.page_name)
      .Add("preview", "/api/preview/" + conversion.id + ".png");
  if (!conversion.drcs_name.empty()) json.Add("drcs", base + ".drc").Add("drcs_name", conversion.drcs_name);
  return json.Text();
}

std::string SendJsonOf(const SendStatus& status) {
  constexpr const char* kStates[] = {"none", "sending", "done", "failed"};
  return JsonObject()
      .Add("state", kStates[static_cast<int>(status.state)])
      .Add("id", status.id)
      .Add("percent", int64_t{status.percent})
      .Add("lines", status.lines)
      .Text();
}

// The page, with the token and the studio's settings where it expects them.
std::string IndexPage(const std::string& token, const std::string& com) {
  const WebAsset* asset = FindWebAsset("/index.html");
  std::string page(asset->bytes);
  const auto replace = [&page](const std::string& mark, const std::string& text) {
    for (std::size_t at; (at = page.find(mark)) != std::string::npos;) page.replace(at, mark.size(), text);
  };
  replace("{{TOKEN}}", token);
  replace("{{COM}}", com);
  return page;
}

}  // namespace

void ListeningServer::LengthenQueue() { ::listen(svr_sock_, SOMAXCONN); }

StudioServer::StudioServer(Studio& studio, std::string token) : studio_(studio), token_(std::move(token)) {
  Route();
}

bool StudioServer::Bind(const std::string& address, int port, bool next_free) {
  address_ = address;
  if (port == 0) {
    port_ = server_.bind_to_any_port(address);
  } else {
    const int last = next_free ? std::min(port + kPortsTried - 1, kHighestPort) : port;
    for (int candidate = port; candidate <= last && port_ <= 0; ++candidate) {
      if (server_.bind_to_port(address, candidate)) port_ = candidate;
    }
  }
  if (port_ <= 0) return false;
  server_.LengthenQueue();
  return true;
}

std::string StudioServer::Address() const {
  const std::string host = IsWildcard(address_) ? "127.0.0.1" : InBrackets(address_);
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

bool StudioServer::HostAllowed(const std::string& header) const {
  const std::string host_port = Lower(header);
  const std::size_t colon = host_port.rfind(':');
  if (colon == std::string::npos || host_port.substr(colon + 1) != std::to_string(port_)) return false;
  const std::string host = host_port.substr(0, colon);
  if (IsWildcard(address_)) return host == "localhost" || IsAddressLiteral(host);
  if (IsLoopback(address_) && (host == "localhost" || host == "127.0.0.1" || host == "[::1]")) return true;
  return host == Lower(InBrackets(address_));
}

void StudioServer::Route() {
  server_.new_task_queue = [] { return new httplib::ThreadPool(kServingThreads); };
  // The address may be taken again at once after a stop, but never shared
  // with another listener (the library's default also sets SO_REUSEPORT,
  // which lets a second studio, or another program, listen on the same port).
  server_.set_socket_options([](socket_t socket) {
    const int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server_.set_payload_max_length(kLargestRequest);
  server_.set_read_timeout(10);
  server_.set_write_timeout(10);
  server_.set_keep_alive_timeout(5);
  server_.set_default_headers({
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' blob: data:; frame-ancestors 'none'; form-action 'none'"},
  });

  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (!HostAllowed(request.get_header_value("Host"))) {
      SendError(response, kForbidden, "the Host header does not name the address the studio serves");
      return httplib::Server::HandlerResponse::Handled;
    }
    const std::string given =
        request.has_param("token") ? request.get_param_value("token") : request.get_header_value(kTokenHeader);
    if (!SameToken(given, token_)) {
      SendError(response, kForbidden, "the token is missing or wrong: open the address the studio printed");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const std::string reason = response.status == 413 ? "the picture is larger than 50 MB"
                               : response.status == kNotFound ? "there is nothing at this address"
                                                              : "the request cannot be served (status " +
                                                                    std::to_string(response.status) + ")";
    SendError(response, response.status, reason);
  });

  server_.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_content(IndexPage(token_, studio_.com), "text/html; charset=utf-8");
  });
  server_.Get(R"(/([a-z-]+\.(css|js|svg)))", [](const httplib::Request& request, httplib::Response& response) {
    std::string path = request.matches[1].str();
    path.insert(path.begin(), '/');
    const WebAsset* asset = FindWebAsset(path);
    if (asset == nullptr) return SendError(response, kNotFound, "there is nothing at this address");
    response.set_content(std::string(asset->bytes), std::string(asset->content_type).c_str());
  });

  server_.Post("/api/convert", [this](const httplib::Request& request, httplib::Response& response) {
    if (!request.is_multipart_form_data() || !request.has_file("picture")) {
      return SendError(response, kBadRequest, "send the picture as the multipart field 'picture'");
    }
    const httplib::MultipartFormData& picture = request.get_file_value("picture");
    ConversionRequest conversion;
    conversion.picture = picture.content;
    conversion.file_name = picture.filename;
    conversion.mode = FormValue(request, "mode");
    conversion.options = FormValue(request, "options");
    conversion.fit = FormValue(request, "fit");
    conversion.tones = FormValue(request, "tones");
    const ConversionOutcome outcome = Convert(conversion, studio_);
    if (outcome.conversion == nullptr) {
      return SendJson(response, outcome.http_status,
                      JsonObject().Add("error", outcome.error).Add("lines", outcome.lines).Text());
    }
    SendJson(response, 200, ConversionJson(*outcome.conversion));
  });

  server_.Get(std::string("/api/page/") + kId + R"(\.(vdt|drc))",
              [this](const httplib::Request& request, httplib::Response& response) {
                const auto conversion = studio_.store.Find(request.matches[1]);
                const bool drcs = request.matches[2] == "drc";
                if (conversion == nullptr || (drcs && conversion->drcs_name.empty())) {
                  return SendError(response, kNotFound, "no such page: it was not made or is no longer kept");
                }
                const std::string& name = drcs ? conversion->drcs_name : conversion->page_name;
                std::string bytes;
                if (drcs) {
                  std::ifstream file(conversion->directory + "/" + name, std::ios::binary);
                  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
                } else {
                  bytes = conversion->page;
                }
                response.set_header("Content-Disposition", "attachment; filename=\"" + name + "\"");
                response.set_content(bytes, "application/octet-stream");
              });

  server_.Get(std::string("/api/preview/") + kId + R"(\.png)",
              [this](const httplib::Request& request, httplib::Response& response) {
                const auto conversion = studio_.store.Find(request.matches[1]);
                if (conversion == nullptr) {
                  return SendError(response, kNotFound, "no such page: it was not made or is no longer kept");
                }
                PreviewRequest preview;
                const std::string colour = request.get_param_value("colour");
                if (colour != "" && colour != "0" && colour != "1") {
                  return SendError(response, kBadRequest, "colour is 0 or 1, not '" + colour + "'");
                }
                preview.in_colour = colour == "1";
                if (request.has_param("t")) {
                  preview.timed = true;
                  if (!ParseSeconds(request.get_param_value("t"), preview.time_ms)) {
                    return SendError(response, kBadRequest,
                                     "t is a number of seconds (up to three decimals), not '" +
                                         request.get_param_value("t") + "'");
                  }
                }
                std::string png;
                std::string error;
                if (!PreviewPng(conversion->page, preview, png, error)) {
                  return SendError(response, kServerError, "cannot draw the page: " + error);
                }
                // A page never changes under its id: the play button's frames may come from the cache.
                response.set_header("Cache-Control", "private, max-age=600");
                response.set_content(png, "image/png");
              });

  server_.Post(std::string("/api/send/") + kId, [this](const httplib::Request& request, httplib::Response& response) {
    const auto conversion = studio_.store.Find(request.matches[1]);
    if (conversion == nullptr) {
      return SendError(response, kNotFound, "no such page: it was not made or is no longer kept");
    }
    std::string error;
    if (!studio_.sending.Start(conversion, studio_.miralux, studio_.com, studio_.children, error)) {
      return SendError(response, kConflict, error);
    }
    SendJson(response, 202, SendJsonOf(studio_.sending.Status()));
  });
  server_.Get(std::string("/api/send/") + kId, [this](const httplib::Request& request, httplib::Response& response) {
    const SendStatus status = studio_.sending.Status();
    if (status.id != request.matches[1].str()) {
      return SendJson(response, 200, SendJsonOf(SendStatus{SendState::kNone, request.matches[1], 0, {}}));
    }
    SendJson(response, 200, SendJsonOf(status));
  });
}

}  // namespace miralux::studio
