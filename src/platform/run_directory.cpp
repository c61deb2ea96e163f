#include "platform/run_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace miralux::platform {
namespace {

std::string TemporaryRoot() {
  const char* root = std::getenv("TMPDIR");
  std::string path = (root != nullptr && *root != '\0') ? root : "/tmp";
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Removes a tree without following symbolic links: a link inside is
// removed, never what it points to.
void RemoveTree(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (S_ISDIR(info.st_mode)) {
    std::vector<std::string> entries;
    if (DIR* dir = ::opendir(path.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back(path + "/" + name);
      }
      ::closedir(dir);
    }
    for (const std::string& entry : entries) RemoveTree(entry);
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace

bool MakeRunDirectory(RunDirectory& directory) {
  if (!directory.path.empty()) return true;
  std::string pattern = TemporaryRoot() + "/miralux-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  directory.path = pattern;
  // The hook holds its own copy of the path: the record may be gone when the
  // chain runs.
  directory.exit_hook = RegisterExitHook([path = directory.path] { RemoveTree(path); });
  return true;
}

std::string RunDirectoryFile(RunDirectory& directory, const std::string& name) {
  if (!MakeRunDirectory(directory)) return "";
  return directory.path + "/" + name;
}

void RemoveRunDirectory(RunDirectory& directory) {
  if (directory.path.empty()) return;
  RemoveTree(directory.path);
  if (directory.exit_hook != 0) RemoveExitHook(directory.exit_hook);
  directory = RunDirectory{};
}

}  // namespace miralux::platform
