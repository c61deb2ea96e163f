// The user timer tick of the PC (interrupt 0x1C, about 18.2 per second),
// as a counter computed from the machine's time (the monotonic clock, or a
// virtual time for fuzzing; see machine_clock.h): 1193182 / 65536 ticks per
// second since it was installed, starting at 1. Waits poll it; between polls
// they may pause up to a millisecond so that the machine is not kept busy.
#pragma once

#include <cstdint>

namespace miralux::platform {

// Starts the count at 1 and registers an exit hook that stops it when the
// program ends before RemoveTimerTick.
void InstallTimerTick();

// Unregisters the hook and stops the count; it keeps its last value, as a
// counter nobody increments would.
void RemoveTimerTick();

// The count, as a signed 32-bit value (0 before the first install). Ends the
// program through the exit chain when a break was requested.
int32_t ReadTimerTick();

// A short pause between two polls of a wait (at most a millisecond). Ends
// the program through the exit chain when a break was requested.
void PauseBetweenPolls();

// For fuzzing: the whole machine leaves the clock for a virtual time (see
// machine_clock.h), which only the waits move. Each PauseBetweenPolls then
// lets the modelled hardware do what is due and moves the time at once to
// its next event or the next tick, whichever comes first, without sleeping:
// a wait polling the counter and the lines sees what it would see on the
// clock, and a time-out of n ticks passes in n pauses. Off: the time goes on
// from where the virtual time left it.
void UseVirtualTicks(bool on);

}  // namespace miralux::platform
