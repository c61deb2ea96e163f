#include "miralux-studio/studio_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "miralux-studio/conversion.h"
#include "miralux-studio/json_text.h"
#include "miralux-studio/line_time.h"
#include "miralux-studio/page_preview.h"
#include "miralux-studio/send_target.h"
#include "miralux-studio/web_assets.h"
#include "miralux-studio/zip_archive.h"

namespace miralux::studio {
namespace {

constexpr int kSeeOther = 303;
constexpr int kBadRequest = 400;
constexpr int kUnauthorized = 401;
constexpr int kForbidden = 403;
constexpr int kNotFound = 404;
constexpr int kConflict = 409;
constexpr int kTooLarge = 413;
constexpr int kServerError = 500;

constexpr const char* kTokenHeader = "X-Miralux-Token";
constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr int kHighestPort = 65535;
constexpr int kPortsTried = 100;  // from the one asked, when it is taken
constexpr int kServingThreads = 64;  // conversions wait for their slot without holding up previews
constexpr std::size_t kLargestRequest = kLargestPicture + (1u << 20);  // the picture and the form around it
constexpr std::size_t kLargestArchive = kKeptConversions;  // pages in one archive
constexpr const char* kId = "([0-9a-f]{32})";
constexpr const char* kPageGone = "no such page: it was not made or is no longer kept";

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

// A download's name for the Content-Disposition header: plain ASCII in
// `filename`, the name itself, percent-encoded UTF-8, in `filename*`.
std::string AttachmentOf(const std::string& name) {
  std::string plain;
  std::string encoded;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool ordinary = std::isalnum(byte) || std::string_view("._-+()~ ").find(c) != std::string_view::npos;
    plain += ordinary && byte < 0x80 ? c : '_';
    if (ordinary && byte < 0x80 && c != ' ') {
      encoded += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return "attachment; filename=\"" + plain + "\"; filename*=UTF-8''" + encoded;
}

void SendFile(httplib::Response& response, const std::string& name, const std::string& bytes,
              const char* type = "application/octet-stream") {
  response.set_header("Content-Disposition", AttachmentOf(name));
  response.set_header("Cache-Control", "no-store");
  response.set_content(bytes, type);
}

// A form field that holds a picture's id rather than a picture.
bool IsId(const httplib::MultipartFormData& part) {
  return part.filename.empty() && part.content.size() == 32 &&
         part.content.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string FormValue(const httplib::Request& request, const std::string& name) {
  if (request.has_file(name)) return request.get_file_value(name).content;
  return request.get_param_value(name);
}

// A cookie's value among the request's Cookie headers, empty when absent.
std::string CookieValue(const httplib::Request& request, const std::string& name) {
  const std::size_t count = request.get_header_value_count("Cookie");
  for (std::size_t n = 0; n < count; ++n) {
    const std::string header = request.get_header_value("Cookie", n);
    for (std::size_t at = 0; at < header.size();) {
      std::size_t end = header.find(';', at);
      if (end == std::string::npos) end = header.size();
      std::string pair = header.substr(at, end - at);
      pair.erase(0, pair.find_first_not_of(' '));
      if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
      at = end + 1;
    }
  }
  return "";
}

std::string ConversionJson(const Conversion& conversion) {
  const std::string base = "/api/page/" + conversion.id;
  // The Minitel receives the .DRC file, then the page.
  const uint64_t bytes = conversion.page.size() + conversion.drcs.size();
  JsonObject times;
  for (const int32_t speed : kLineSpeeds) times.Add(std::to_string(speed), DisplaySeconds(bytes, speed));
  JsonObject json;
  json.Add("id", conversion.id)
      .Add("picture", conversion.picture->id)
      .Add("bytes", static_cast<int64_t>(bytes))
      .Add("page_bytes", static_cast<int64_t>(conversion.page.size()))
      .Add("drcs_bytes", static_cast<int64_t>(conversion.drcs.size()))
      .Add("seconds", DisplaySeconds(bytes, kLineSpeeds[0]))
      .AddJson("times", times.Text())
      .Add("photo", conversion.photo);
  if (conversion.program_seconds >= 0) json.Add("program_seconds", conversion.program_seconds);
  json.Add("command", conversion.command)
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
      .Add("preview", "/api/preview/" + conversion.id + ".png")
      .Add("options_file", "/api/options/" + conversion.id + ".cfg");
  if (!conversion.drcs_name.empty()) json.Add("drcs", base + ".drc").Add("drcs_name", conversion.drcs_name);
  return json.Text();
}

std::string SendJsonOf(const SendStatus& status) {
  constexpr const char* kStates[] = {"none", "sending", "done", "failed", "warning"};
  JsonObject json;
  json.Add("state", kStates[static_cast<int>(status.state)])
      .Add("id", status.id)
      .Add("to", status.to)
      .Add("percent", int64_t{status.percent})
      .Add("lines", status.lines);
  if (!status.warning.empty()) json.Add("warning", status.warning);
  return json.Text();
}

// A page of the studio's web files with `marks` replaced.
std::string FilledPage(const char* path, const std::vector<std::pair<std::string, std::string>>& marks) {
  std::string page(FindWebAsset(path)->bytes);
  for (const auto& [mark, text] : marks) {
    for (std::size_t at; (at = page.find(mark)) != std::string::npos;) page.replace(at, mark.size(), text);
  }
  return page;
}

std::string HtmlText(const std::string& text) {
  std::string html;
  for (const char c : text) {
    switch (c) {
      case '&': html += "&amp;"; break;
      case '<': html += "&lt;"; break;
      case '>': html += "&gt;"; break;
      case '"': html += "&quot;"; break;
      default: html += c;
    }
  }
  return html;
}

void SendLogin(httplib::Response& response, int status, const std::string& message) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  // The login's form posts to the studio itself.
  response.headers.erase("Content-Security-Policy");
  response.set_header("Content-Security-Policy",
                      "default-src 'self'; frame-ancestors 'none'; form-action 'self'");
  response.set_content(FilledPage("/login.html", {{"{{MESSAGE}}", HtmlText(message)}}), kHtml);
}

}  // namespace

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

bool StudioServer::Authorized(const httplib::Request& request) const {
  if (request.has_param("token")) return SameToken(request.get_param_value("token"), token_);
  if (request.has_header(kTokenHeader)) return SameToken(request.get_header_value(kTokenHeader), token_);
  return SameToken(CookieValue(request, CookieName()), token_);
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
  server_.trusted = [this](const httplib::Request& request) {
    return request.get_header_value_count("Host") == 1 && HostAllowed(request.get_header_value("Host")) &&
           Authorized(request);
  };
  server_.set_default_headers({
      {"X-Content-Type-Options", "nosniff"},
      {"X-Frame-Options", "DENY"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'self'; img-src 'self' blob: data:; frame-ancestors 'none'; form-action 'none'"},
  });

  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (request.get_header_value_count("Host") != 1) {
      SendError(response, kBadRequest, "a request names one Host");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!HostAllowed(request.get_header_value("Host"))) {
      SendError(response, kForbidden, "the Host header does not name the address the studio serves");
      return httplib::Server::HandlerResponse::Handled;
    }
    // The page's style and script hold nothing of the user's; the login
    // page needs the first, and the login itself takes the token.
    const bool open_to_all = (request.method == "GET" && request.path == "/studio.css") ||
                             (request.method == "POST" && request.path == "/login");
    if (open_to_all || Authorized(request)) return httplib::Server::HandlerResponse::Unhandled;
    if (request.method == "GET" && request.path == "/") {
      SendLogin(response, kUnauthorized,
                request.has_param("token") ? "That token is not the studio's." : "");
      return httplib::Server::HandlerResponse::Handled;
    }
    SendError(response, kForbidden, "the token is missing or wrong: open the address the studio printed");
    return httplib::Server::HandlerResponse::Handled;
  });
  server_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const std::string reason = response.status == kTooLarge ? "the picture is larger than 50 MB"
                               : response.status == kNotFound ? "there is nothing at this address"
                                                              : "the request cannot be served (status " +
                                                                    std::to_string(response.status) + ")";
    SendError(response, response.status, reason);
  });

  server_.Get("/", [this](const httplib::Request&, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    // From now on the browser holds the token for the studio alone: no
    // script reads it and no other site's request carries it.
    response.set_header("Set-Cookie", CookieName() + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    response.set_content(
        FilledPage("/index.html", {{"{{TOKEN}}", token_}, {"{{COM}}", HtmlText(TargetName(studio_.com))}}), kHtml);
  });
  server_.Post("/login", [this](const httplib::Request& request, httplib::Response& response) {
    if (!SameToken(request.get_param_value("token"), token_)) {
      return SendLogin(response, kForbidden, "That token is not the studio's.");
    }
    response.status = kSeeOther;
    response.set_header("Location", "/");
    response.set_header("Set-Cookie", CookieName() + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
  });
  server_.Get(R"(/([a-z-]+\.(css|js|svg)))", [](const httplib::Request& request, httplib::Response& response) {
    std::string path = request.matches[1].str();
    path.insert(path.begin(), '/');
    const WebAsset* asset = FindWebAsset(path);
    if (asset == nullptr) return SendError(response, kNotFound, "there is nothing at this address");
    response.set_content(std::string(asset->bytes), std::string(asset->content_type).c_str());
  });
  RouteConversions();
  RouteDownloads();
}

void StudioServer::RouteConversions() {
  // The picture, streamed to its file as it comes.
  server_.Post("/api/picture", [this](const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& content) {
    if (!request.is_multipart_form_data()) {
      return SendError(response, kBadRequest, "send the picture as the multipart field 'picture'");
    }
    PictureUpload upload(studio_.store.MakeDirectory("picture"));
    std::string field;
    std::string browser_name;
    bool has_picture = false;
    content(
        [&](const httplib::MultipartFormData& part) {
          field = part.name;
          if (field == "picture") {
            has_picture = true;
            browser_name = part.filename;
          }
          return true;
        },
        [&](const char* data, std::size_t length) {
          return field != "picture" || upload.Append(std::string_view(data, length), kLargestPicture) ||
                 !upload.too_large();
        });
    if (!has_picture) return SendError(response, kBadRequest, "send the picture as the multipart field 'picture'");
    std::string error;
    auto picture = upload.Finish(browser_name, error);
    if (picture == nullptr) {
      return SendError(response, upload.too_large() ? kTooLarge : upload.bytes() == 0 ? kBadRequest : kServerError,
                       error);
    }
    studio_.pictures.Keep(picture);
    SendJson(response, 200,
             JsonObject()
                 .Add("picture", picture->id)
                 .Add("name", picture->name)
                 .Add("bytes", static_cast<int64_t>(picture->bytes))
                 .Text());
  });

  server_.Post("/api/convert", [this](const httplib::Request& request, httplib::Response& response) {
    ConversionRequest conversion;
    if (request.has_file("picture") && !IsId(request.get_file_value("picture"))) {
      // A picture sent with its conversion: uploaded and converted at once.
      const httplib::MultipartFormData& part = request.get_file_value("picture");
      PictureUpload upload(studio_.store.MakeDirectory("picture"));
      upload.Append(part.content, kLargestPicture);
      std::string error;
      conversion.picture = upload.Finish(part.filename, error);
      if (conversion.picture == nullptr) {
        return SendError(response, upload.too_large() ? kTooLarge : part.content.empty() ? kBadRequest : kServerError,
                         error);
      }
      studio_.pictures.Keep(conversion.picture);  // its id may name it from now on
    } else {
      const std::string id = FormValue(request, "picture");
      if (id.empty()) {
        return SendError(response, kBadRequest,
                         "name the picture by its id (field 'picture'), or send it as the multipart file 'picture'");
      }
      conversion.picture = studio_.pictures.Find(id);
      if (conversion.picture == nullptr) {
        return SendJson(response, kNotFound,
                        JsonObject()
                            .Add("error", "no such picture: it was not uploaded or is no longer kept")
                            .Add("picture_gone", true)
                            .Text());
      }
    }
    conversion.mode = FormValue(request, "mode");
    conversion.options = FormValue(request, "options");
    conversion.fit = FormValue(request, "fit");
    conversion.tones = FormValue(request, "tones");
    conversion.abandoned = &ListeningServer::ClientGone;
    const ConversionOutcome outcome = Convert(conversion, studio_);
    if (outcome.conversion == nullptr) {
      JsonObject failure;
      failure.Add("error", outcome.error).Add("lines", outcome.lines);
      if (!outcome.command.empty()) failure.Add("command", outcome.command);
      return SendJson(response, outcome.http_status, failure.Text());
    }
    SendJson(response, 200, ConversionJson(*outcome.conversion));
  });

  server_.Get(std::string("/api/preview/") + kId + R"(\.png)",
              [this](const httplib::Request& request, httplib::Response& response) {
                const auto conversion = studio_.store.Find(request.matches[1]);
                if (conversion == nullptr) return SendError(response, kNotFound, kPageGone);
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
                if (!PreviewPng(conversion->drcs + conversion->page, preview, png, error)) {
                  return SendError(response, kServerError, "cannot draw the page: " + error);
                }
                // A page never changes under its id: the play button's frames may come from the cache.
                response.set_header("Cache-Control", "private, max-age=600");
                response.set_content(png, "image/png");
              });

  server_.Post(std::string("/api/send/") + kId, [this](const httplib::Request& request, httplib::Response& response) {
    const auto conversion = studio_.store.Find(request.matches[1]);
    if (conversion == nullptr) return SendError(response, kNotFound, kPageGone);
    // The page may name a network link; the studio's own target otherwise.
    SendTarget target = studio_.com;
    std::string error;
    const std::string named = request.get_param_value("to");
    if (!named.empty() && !ParsePageTarget(named, target, error)) return SendError(response, kBadRequest, error);
    if (!studio_.sending.Start(conversion, studio_.miralux, target, studio_.children, error)) {
      return SendError(response, kConflict, error);
    }
    SendJson(response, 202, SendJsonOf(studio_.sending.Status()));
  });
  server_.Get(std::string("/api/send/") + kId, [this](const httplib::Request& request, httplib::Response& response) {
    const SendStatus status = studio_.sending.Status();
    if (status.id != request.matches[1].str()) {
      return SendJson(response, 200, SendJsonOf(SendStatus{SendState::kNone, request.matches[1], "", 0, {}, {}}));
    }
    SendJson(response, 200, SendJsonOf(status));
  });
}

void StudioServer::RouteDownloads() {
  server_.Get(std::string("/api/page/") + kId + R"(\.(vdt|drc))",
              [this](const httplib::Request& request, httplib::Response& response) {
                const auto conversion = studio_.store.Find(request.matches[1]);
                const bool drcs = request.matches[2] == "drc";
                if (conversion == nullptr || (drcs && conversion->drcs_name.empty())) {
                  return SendError(response, kNotFound, kPageGone);
                }
                SendFile(response, drcs ? conversion->drcs_name : conversion->page_name,
                         drcs ? conversion->drcs : conversion->page);
              });

  // The picture's option file, as the program writes it with /CFG.
  server_.Get(std::string("/api/options/") + kId + R"(\.cfg)",
              [this](const httplib::Request& request, httplib::Response& response) {
                const auto conversion = studio_.store.Find(request.matches[1]);
                if (conversion == nullptr) return SendError(response, kNotFound, kPageGone);
                std::string name;
                std::string bytes;
                std::string error;
                if (!SaveOptionFile(*conversion, studio_, name, bytes, error)) {
                  return SendError(response, kServerError, error);
                }
                SendFile(response, name, bytes, "text/plain; charset=utf-8");
              });

  // Several pages in one ZIP file, each with its .DRC file.
  server_.Get("/api/archive.zip", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string ids = request.get_param_value("ids");
    std::vector<ArchivedFile> files;
    std::size_t pages = 0;
    for (std::size_t at = 0; at < ids.size();) {
      std::size_t end = ids.find(',', at);
      if (end == std::string::npos) end = ids.size();
      const auto conversion = studio_.store.Find(ids.substr(at, end - at));
      if (conversion == nullptr) return SendError(response, kNotFound, kPageGone + (": " + ids.substr(at, end - at)));
      if (++pages > kLargestArchive) {
        return SendError(response, kBadRequest, "at most " + std::to_string(kLargestArchive) + " pages in one archive");
      }
      files.push_back({conversion->page_name, conversion->page});
      if (!conversion->drcs_name.empty()) files.push_back({conversion->drcs_name, conversion->drcs});
      at = end + 1;
    }
    if (files.empty()) return SendError(response, kBadRequest, "name the pages: ids=ID,ID,...");
    SendFile(response, "miralux-pages.zip", ZipArchive(files), "application/zip");
  });
}

}  // namespace miralux::studio
