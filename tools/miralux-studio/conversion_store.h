// The conversions the studio keeps: each in a directory of its own under the
// studio's working directory, the newest kKeptConversions of them; an older
// one's directory is removed as soon as no request uses it any more, and
// the whole working directory when the studio ends.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "miralux-studio/picture_store.h"

namespace miralux::studio {

inline constexpr std::size_t kKeptConversions = 50;

struct Conversion {
  std::string id;            // 32 hexadecimal digits
  std::string directory;     // its own directory, removed with the record
  std::shared_ptr<Picture> picture;  // the picture converted, kept while the conversion is
  std::string page_name;     // the page written ("COFFEE.VDT")
  std::string drcs_name;     // the DRCS file of /MT=3 ("COFFEE.DRC"), empty when none
  std::string page;          // the page's bytes
  std::string drcs;          // the DRCS file's bytes, sent before the page
  std::vector<std::string> arguments;  // the converter's, after its name
  std::string command;       // the command line that made it, for a shell
  std::vector<std::string> lines;  // the program's console lines, banner left out
  double program_seconds = -1;  // the display time of the program's report, -1 when none
  bool photo = false;        // a photo page (its time is the program's)
  std::mutex saving;         // its option file is written by one request at a time

  Conversion() = default;
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;
  ~Conversion();  // removes the directory
};

class ConversionStore {
 public:
  // Makes the working directory (mkdtemp under $TMPDIR, else /tmp); false
  // with errno set when it cannot.
  bool Open();
  // Removes the working directory with everything in it.
  void Close();
  const std::string& root() const { return root_; }

  // A new directory for a conversion or a picture ("run", "picture"
  // and six random characters), empty when it cannot be made.
  std::string MakeDirectory(const std::string& kind);
  // Keeps `conversion`, forgetting the oldest beyond kKeptConversions.
  void Keep(std::shared_ptr<Conversion> conversion);
  std::shared_ptr<Conversion> Find(const std::string& id);

 private:
  std::mutex mutex_;
  std::string root_;
  std::deque<std::shared_ptr<Conversion>> kept_;  // oldest first
};

// 32 random hexadecimal digits (the kernel's random source).
std::string RandomHex();

}  // namespace miralux::studio
