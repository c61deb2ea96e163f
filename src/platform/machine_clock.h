// The time of the modelled PC: what its UARTs shift characters by, what its
// lines deliver them at and what the timer tick counts. It is the monotonic
// clock, or, for fuzzing, a virtual time that moves only when a wait of the
// program moves it (see UseVirtualTicks).
#pragma once

#include <chrono>

namespace miralux::platform {

using MachineClock = std::chrono::steady_clock;
using MachineTime = MachineClock::time_point;

// The machine's present time.
MachineTime MachineNow();

// Switches between the monotonic clock and the virtual time. Either way the
// time goes on from where it is: the virtual time starts at the present
// time, and the clock resumes from the virtual time reached.
void UseVirtualMachineTime(bool on);
bool VirtualMachineTime();

// Moves the virtual time forward to `when`; an earlier moment leaves it.
void AdvanceVirtualTime(MachineTime when);

}  // namespace miralux::platform
