// Writing the small JSON objects the studio answers with: members added in
// order, strings escaped, numbers as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace miralux::studio {

// `text` as a JSON string, quotes included (UTF-8 passes as it is, a byte
// that is not UTF-8 becomes U+FFFD; control characters are escaped).
std::string JsonString(const std::string& text);

class JsonObject {
 public:
  JsonObject& Add(const std::string& name, const std::string& text);
  JsonObject& Add(const std::string& name, const char* text) { return Add(name, std::string(text)); }
  JsonObject& Add(const std::string& name, int64_t number);
  JsonObject& Add(const std::string& name, double number);
  JsonObject& Add(const std::string& name, bool value);
  JsonObject& Add(const std::string& name, const std::vector<std::string>& texts);
  // A member whose value is already JSON (an object).
  JsonObject& AddJson(const std::string& name, const std::string& json);
  std::string Text() const { return "{" + members_ + "}"; }

 private:
  JsonObject& Member(const std::string& name, const std::string& json);
  std::string members_;
};

}  // namespace miralux::studio
