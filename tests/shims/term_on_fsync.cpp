// Preloaded into a program under test: a SIGTERM arrives while a file is
// flushed to the disk. TERM_ON_FSYNC=file sends it at the first flush of a
// file whose name ends in ".tmp" (a page being put in place), =directory at
// the first flush of a directory (once the page has been renamed); the flush
// itself then goes on as usual.
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int sent = 0;

int NameEndsWithTmp(int fd) {
  char link[64];
  char target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = readlink(link, target, sizeof target - 1);
  if (length < 4) return 0;
  target[length] = '\0';
  return strcmp(target + length - 4, ".tmp") == 0;
}

}  // namespace

extern "C" int fsync(int fd) {
  const char* when = getenv("TERM_ON_FSYNC");
  if (!sent && when != NULL) {
    struct stat info {};
    const int is_directory = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    if ((strcmp(when, "file") == 0 && !is_directory && NameEndsWithTmp(fd)) ||
        (strcmp(when, "directory") == 0 && is_directory)) {
      sent = 1;
      kill(getpid(), SIGTERM);
    }
  }
  return static_cast<int>(syscall(SYS_fsync, fd));
}
