// The pictures uploaded to the studio, each in a directory of its own under
// the studio's working directory, converted by their id as often as the
// page asks. A picture no conversion has used yet is kept among the newest
// kWaitingPictures, as long as they hold no more than kWaitingBytes
// together (the newest is always kept); once converted it lives as long as a kept conversion
// holds it, and its directory goes with the last of them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace miralux::studio {

inline constexpr std::size_t kWaitingPictures = 16;
inline constexpr uint64_t kWaitingBytes = uint64_t{256} << 20;

struct Picture {
  std::string id;         // 32 hexadecimal digits
  std::string directory;  // its own directory, removed with the record
  std::string name;       // the file in it, as the command names it
  uint64_t bytes = 0;

  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  ~Picture();
};

// A picture as its bytes arrive: written into its directory piece by piece,
// named once they are all there.
class PictureUpload {
 public:
  // `directory` is the picture's new directory, empty when it could not be made.
  explicit PictureUpload(std::string directory);
  PictureUpload(const PictureUpload&) = delete;
  PictureUpload& operator=(const PictureUpload&) = delete;
  ~PictureUpload();  // an upload not finished leaves nothing

  // False once a write failed or the picture grew past `limit` bytes.
  bool Append(std::string_view piece, uint64_t limit);
  uint64_t bytes() const { return bytes_; }
  bool too_large() const { return too_large_; }
  // Names the picture after the browser's name and its first bytes; empty
  // when it cannot be kept (`error` says why).
  std::shared_ptr<Picture> Finish(const std::string& browser_name, std::string& error);

 private:
  std::string directory_;
  int fd_ = -1;
  bool failed_ = false;
  bool too_large_ = false;
  uint64_t bytes_ = 0;
  std::string first_bytes_;  // for the format
};

class PictureStore {
 public:
  void Keep(std::shared_ptr<Picture> picture);
  // The picture with that id, while it is kept; null otherwise.
  std::shared_ptr<Picture> Find(const std::string& id);
  // A conversion of `picture` is kept: from now on it lives as long as its conversions.
  void Converted(const std::shared_ptr<Picture>& picture);

 private:
  std::mutex mutex_;
  std::deque<std::shared_ptr<Picture>> waiting_;  // not converted yet, oldest first
  std::vector<std::weak_ptr<Picture>> converted_;
};

}  // namespace miralux::studio
