// miralux-studio: MIRALUX on a local web page. Serves the page and its JSON
// interface on the loopback address, runs the converter for every
// conversion and draws the previews with the viewer's decoder; prints the
// address to open, with its token, on one line (--open hands the browser a
// private file that leads there).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "miralux-studio/studio.h"
#include "miralux-studio/studio_options.h"
#include "miralux-studio/studio_server.h"
#include "platform/program_info.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1;
constexpr int kStatusBadUsage = 2;

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "miralux-studio: %s\n", message.c_str());
  return status;
}

// A program built and installed beside this one.
std::string CompanionPath(const char* name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? "" : (self.parent_path() / name).string();
}

// A file only this user reads, in the studio's private working directory,
// that sends the browser on to `address`: the token never stands on a
// command line, which any user of the machine may read. Empty when it
// cannot be written.
std::string OpeningFile(const std::string& directory, const std::string& address) {
  const std::string path = directory + "/open.html";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  const std::string html =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
      "<meta http-equiv=\"refresh\" content=\"0;url=" + address + "\">"
      "<title>MIRALUX studio</title></head>\n<body><p><a href=\"" + address +
      "\">Open the MIRALUX studio</a></p></body></html>\n";
  const bool written = write(fd, html.data(), html.size()) == static_cast<ssize_t>(html.size());
  return close(fd) == 0 && written ? path : "";
}

// Starts the desktop's browser on `address` and does not wait for it: the
// opener runs in a session of its own, reaped by the system.
void OpenBrowser(const std::string& address) {
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (fork() == 0) {
      close_range(3, ~0U, 0);
      signal(SIGPIPE, SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      execlp("xdg-open", "xdg-open", address.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    _exit(0);
  }
  if (pid > 0) waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace miralux::studio;
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  StudioOptions options;
  std::string error;
  if (!ParseStudioOptions(arguments, options, error)) {
    Fail(kStatusBadUsage, error);
    std::fputs(kStudioUsage, stderr);
    return kStatusBadUsage;
  }
  if (options.help) {
    std::fputs(kStudioUsage, stdout);
    return kStatusDone;
  }
  if (options.version) {
    std::printf("miralux-studio %s\n", miralux::platform::kProgramVersion);
    return kStatusDone;
  }

  // The ending signals are taken by a thread of their own; a browser that
  // goes away leaves no SIGPIPE.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  signal(SIGPIPE, SIG_IGN);

  Studio studio(UsableProcessors());
  studio.miralux = CompanionPath("miralux");
  studio.prep = CompanionPath("miralux-prep");
  studio.com = options.com;
  if (studio.miralux.empty() || access(studio.miralux.c_str(), X_OK) != 0) {
    return Fail(kStatusFailed, "cannot find the converter 'miralux' next to the studio (" + studio.miralux + ")");
  }
  if (!studio.store.Open()) {
    return Fail(kStatusFailed, std::string("cannot make a working directory: ") + std::strerror(errno));
  }
  StudioServer server(studio, RandomHex());
  if (!server.Bind(options.listen, options.port, !options.port_given)) {
    studio.store.Close();
    return Fail(kStatusFailed, "cannot listen on " + options.listen + " port " + std::to_string(options.port) +
                                   (options.port_given ? "" : " or the next ones") +
                                   " (taken, or not an address of this machine)");
  }
  std::printf("MIRALUX studio: open %s (Ctrl-C stops it)\n", server.Address().c_str());
  std::fflush(stdout);
  if (options.open) {
    const std::string opening = OpeningFile(studio.store.root(), server.Address());
    if (opening.empty()) {
      std::fprintf(stderr, "miralux-studio: cannot write the page that opens the studio: %s\n", std::strerror(errno));
    } else {
      OpenBrowser("file://" + opening);
    }
  }

  std::thread stopper([&] {
    int signal_number = 0;
    sigwait(&ending, &signal_number);
    studio.slots.Close();
    StopAllChildren(studio.children);
    server.Stop();
  });
  server.Serve();
  pthread_kill(stopper.native_handle(), SIGTERM);  // when serving ended by itself
  stopper.join();
  studio.store.Close();
  return kStatusDone;
}
