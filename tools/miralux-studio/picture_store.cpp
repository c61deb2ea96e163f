/*
 * Takes an uploaded picture from its first piece to its last use. PictureUpload writes the pieces
 * to a part file, and Finish renames it and passes the directory to a Picture, which removes it
 * when destroyed. PictureStore owns the pictures waiting for a conversion, dropping the oldest
 * when there are too many; once Converted is called it keeps a weak reference, and the picture
 * lives as long as others hold it.
 */
#include "miralux-studio/picture_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "miralux-studio/conversion_store.h"
#include "miralux-studio/picture_name.h"
#include "picture/picture_format.h"

namespace miralux::studio {
namespace {

constexpr const char* kPartName = "upload.part";

}  // namespace

Picture::~Picture() {
  std::error_code ignored;
  if (!directory.empty()) std::filesystem::remove_all(directory, ignored);
}

PictureUpload::PictureUpload(std::string directory) : directory_(std::move(directory)) {
  if (directory_.empty()) {
    failed_ = true;
    return;
  }
  fd_ = open((directory_ + "/" + kPartName).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  failed_ = fd_ < 0;
}

PictureUpload::~PictureUpload() {
  if (fd_ >= 0) close(fd_);
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

bool PictureUpload::Append(std::string_view piece, uint64_t limit) {
  if (failed_) return false;
  // Checked before anything is written, so a piece that would pass the limit leaves no part of
  // itself in the file.
  if (bytes_ + piece.size() > limit) {
    too_large_ = true;
    failed_ = true;
    return false;
  }
  // The start is kept in memory because Finish chooses the name's extension from it; it may take
  // several small pieces to fill.
  if (first_bytes_.size() < kPictureSniffBytes) {
    first_bytes_.append(piece.substr(0, kPictureSniffBytes - first_bytes_.size()));
  }
  for (std::size_t done = 0; done < piece.size();) {
    // write may take part of the piece, so the loop goes on from done.
    const ssize_t n = write(fd_, piece.data() + done, piece.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  bytes_ += piece.size();
  return true;
}

std::shared_ptr<Picture> PictureUpload::Finish(const std::string& browser_name, std::string& error) {
  // Asked before failed_, which is set as well, so that the user gets the real reason.
  if (too_large_) {
    error = "the picture is larger than 50 MB";
    return nullptr;
  }
  const bool closed = fd_ >= 0 && close(fd_) == 0;
  // Keeps the destructor from closing the descriptor again.
  fd_ = -1;
  if (failed_ || !closed) {
    error = "cannot write the picture into its working directory";
    return nullptr;
  }
  if (bytes_ == 0) {
    error = "the picture is empty";
    return nullptr;
  }
  auto picture = std::make_shared<Picture>();
  picture->id = RandomHex();
  picture->name = PictureFileName(browser_name, first_bytes_);
  picture->bytes = bytes_;
  if (rename((directory_ + "/" + kPartName).c_str(), (directory_ + "/" + picture->name).c_str()) != 0) {
    error = std::string("cannot name the picture: ") + std::strerror(errno);
    return nullptr;
  }
  picture->directory = std::move(directory_);
  // A moved-from string may still hold text; left so, the destructor would remove the directory
  // the picture now owns. On the error returns above it stays set and is removed.
  directory_.clear();
  return picture;
}

void PictureStore::Keep(std::shared_ptr<Picture> picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  waiting_.push_back(std::move(picture));
  uint64_t bytes = 0;
  for (const auto& waiting : waiting_) bytes += waiting->bytes;
  // The newest picture stays even when it alone exceeds kWaitingBytes. Dropping one deletes its
  // files once nobody else holds it.
  while (waiting_.size() > kWaitingPictures || (waiting_.size() > 1 && bytes > kWaitingBytes)) {
    bytes -= waiting_.front()->bytes;
    waiting_.pop_front();
  }
}

std::shared_ptr<Picture> PictureStore::Find(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& picture : waiting_) {
    if (picture->id == id) return picture;
  }
  std::erase_if(converted_, [](const std::weak_ptr<Picture>& picture) { return picture.expired(); });
  for (const auto& weak : converted_) {
    // The lock may come back empty, as the last holder can let go after the expired ones were
    // cleared.
    auto picture = weak.lock();
    if (picture && picture->id == id) return picture;
  }
  return nullptr;
}

void PictureStore::Converted(const std::shared_ptr<Picture>& picture) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto waiting = std::find(waiting_.begin(), waiting_.end(), picture);
  // Already moved or dropped: a second call adds no duplicate.
  if (waiting == waiting_.end()) return;
  waiting_.erase(waiting);
  converted_.push_back(picture);
}

}  // namespace miralux::studio
