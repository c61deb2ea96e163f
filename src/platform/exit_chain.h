// The program's exit chain and break handling, standing in for DOS's exit
// procedures and Ctrl-Break: hooks run in reverse order of registration at
// every end of the program, normal or not.
#pragma once

#include <cstdint>
#include <functional>

namespace miralux::platform {

using ExitHookId = uint32_t;

// Registers a hook; the newest hook runs first.
ExitHookId RegisterExitHook(std::function<void()> hook);

// Removes a hook whose owner finished normally. Unknown ids are ignored.
void RemoveExitHook(ExitHookId id);

// Runs every registered hook, newest first, and empties the chain. A hook
// runs at most once even when the chain is entered again from inside a hook.
void RunExitChain();

// Runs the exit chain and ends the program with the given status.
[[noreturn]] void ExitProgram(int status);

// Switches break checking on: Ctrl-C, SIGTERM and SIGHUP set a flag that the
// platform's services look at.
void EnableBreakChecking();

// Ignores SIGPIPE (a pipe or socket whose reader went away) and SIGXFSZ (a
// write past the file-size limit), which would otherwise end the program
// without its exit chain: such a write fails with EPIPE or EFBIG instead,
// and the program reports it and ends through the chain. Children started
// by RunCommandInterpreter get both signals back at their default.
void IgnoreWriteSignals();

// Ends the program through the exit chain when a break was requested, with
// the status 128 + the signal's number (130 for Ctrl-C). Called at console
// writes, file operations and tick reads.
void CheckBreak();

// True once a break was requested (for loops that poll without other I/O).
bool BreakRequested();

// Forgets a break requested while a step that cannot be undone was being
// completed (a file renamed into place): the step is done, and the run
// finishes as it would have without the break.
void DiscardBreak();

}  // namespace miralux::platform
