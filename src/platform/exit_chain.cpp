#include "platform/exit_chain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <utility>
#include <vector>

namespace miralux::platform {
namespace {

struct Hook {
  ExitHookId id;
  std::function<void()> run;
};

struct ExitChain {
  std::mutex lock;
  std::vector<Hook> hooks;  // oldest first
  ExitHookId next_id = 1;
};

ExitChain& Chain() {
  static ExitChain chain;
  return chain;
}

volatile std::sig_atomic_t break_flag = 0;

void OnBreakSignal(int signal) { break_flag = signal; }

// A run ended by a signal tells its caller which, as the shell does for a
// program the signal killed.
constexpr int kSignalStatusBase = 128;

}  // namespace

ExitHookId RegisterExitHook(std::function<void()> hook) {
  ExitChain& chain = Chain();
  std::lock_guard guard(chain.lock);
  const ExitHookId id = chain.next_id++;
  chain.hooks.push_back({id, std::move(hook)});
  return id;
}

void RemoveExitHook(ExitHookId id) {
  ExitChain& chain = Chain();
  std::lock_guard guard(chain.lock);
  for (auto it = chain.hooks.begin(); it != chain.hooks.end(); ++it) {
    if (it->id == id) {
      chain.hooks.erase(it);
      return;
    }
  }
}

void RunExitChain() {
  ExitChain& chain = Chain();
  for (;;) {
    Hook hook;
    {
      std::lock_guard guard(chain.lock);
      if (chain.hooks.empty()) return;
      hook = std::move(chain.hooks.back());
      chain.hooks.pop_back();
    }
    hook.run();
  }
}

void ExitProgram(int status) {
  RunExitChain();
  std::fflush(stdout);
  std::exit(status);
}

namespace {

void SetHandler(std::initializer_list<int> signals, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (const int signal : signals) sigaction(signal, &action, nullptr);
}

}  // namespace

void EnableBreakChecking() { SetHandler({SIGINT, SIGTERM, SIGHUP}, OnBreakSignal); }

void IgnoreWriteSignals() { SetHandler({SIGPIPE, SIGXFSZ}, SIG_IGN); }

bool BreakRequested() { return break_flag != 0; }

void DiscardBreak() { break_flag = 0; }

void CheckBreak() {
  if (break_flag != 0) {
    const int signal = break_flag;
    break_flag = 0;
    ExitProgram(kSignalStatusBase + signal);
  }
}

}  // namespace miralux::platform
