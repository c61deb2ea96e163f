#include "miralux-studio/json_text.h"

#include <cstdio>

#include "miralux-studio/utf8_text.h"

namespace miralux::studio {

std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (const char c : ValidUtf8(text)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      json += escaped;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

JsonObject& JsonObject::Member(const std::string& name, const std::string& json) {
  if (!members_.empty()) members_ += ',';
  members_ += JsonString(name) + ":" + json;
  return *this;
}

JsonObject& JsonObject::Add(const std::string& name, const std::string& text) {
  return Member(name, JsonString(text));
}

JsonObject& JsonObject::Add(const std::string& name, int64_t number) {
  return Member(name, std::to_string(number));
}

JsonObject& JsonObject::Add(const std::string& name, double number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", number);
  return Member(name, text);
}

JsonObject& JsonObject::Add(const std::string& name, bool value) {
  return Member(name, value ? "true" : "false");
}

JsonObject& JsonObject::Add(const std::string& name, const std::vector<std::string>& texts) {
  std::string json = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) json += ',';
    json += JsonString(texts[i]);
  }
  return Member(name, json + "]");
}

JsonObject& JsonObject::AddJson(const std::string& name, const std::string& json) {
  return Member(name, json);
}

}  // namespace miralux::studio
