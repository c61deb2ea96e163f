#include "miralux-studio/conversion_store.h"

#include <stdlib.h>
#include <sys/random.h>

#include <cstdio>
#include <filesystem>

namespace miralux::studio {

Conversion::~Conversion() {
  std::error_code ignored;
  if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
}

bool ConversionStore::Open() {
  const char* tmpdir = std::getenv("TMPDIR");
  std::string pattern = (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
  pattern += "/miralux-studio-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  root_ = pattern;
  return true;
}

void ConversionStore::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.clear();
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::string ConversionStore::MakeDirectory(const std::string& kind) {
  std::string pattern = root_ + "/" + kind + "-XXXXXX";
  return mkdtemp(pattern.data()) == nullptr ? "" : pattern;
}

void ConversionStore::Keep(std::shared_ptr<Conversion> conversion) {
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.push_back(std::move(conversion));
  while (kept_.size() > kKeptConversions) kept_.pop_front();
}

std::shared_ptr<Conversion> ConversionStore::Find(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& conversion : kept_) {
    if (conversion->id == id) return conversion;
  }
  return nullptr;
}

std::string RandomHex() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string hex;
  for (const unsigned char byte : bytes) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", byte);
    hex += digits;
  }
  return hex;
}

}  // namespace miralux::studio
