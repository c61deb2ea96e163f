// The modelled PC as a whole: the I/O port bus with its devices (two 8259A
// interrupt controllers, 8250 UARTs at the serial ports' addresses), the
// BIOS data area, and the thread that stands for the hardware: it moves
// characters between the UARTs and their line backends and delivers the
// interrupts the controllers raise, concurrently with the program.
//
// The machine is built on first use as a standard PC: COM1 to COM4 at 0x3F8,
// 0x2F8, 0x3E8 and 0x2E8 on lines 4, 3, 4 and 3, each present (and listed in
// the BIOS data area) only when its terminal device exists.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/pc_line_backend.h"

namespace miralux::platform {

// Interrupt mask registers as the BIOS leaves them: on the master, the timer,
// the keyboard, the cascade and the floppy disk enabled (the serial lines 3
// and 4 masked); on the slave, lines 9 and 14 enabled.
inline constexpr uint8_t kBiosMasterMask = 0xB8;
inline constexpr uint8_t kBiosSlaveMask = 0xBD;

// One of the PC's standard serial ports.
struct StandardComPort {
  uint16_t base;
  uint8_t irq;
};
inline constexpr StandardComPort kStandardComPorts[4] = {
    {0x3F8, 4},  // COM1
    {0x2F8, 3},  // COM2
    {0x3E8, 4},  // COM3
    {0x2E8, 3},  // COM4
};

// Puts a freshly started standard PC in place: controllers with the BIOS's
// masks, the BIOS's vectors, the BIOS data area, and a UART on a terminal
// device for each COM port whose device exists (read from MIRALUX_COMn now).
void ResetPc();

// Plugs a UART at `base`, its interrupt output wired to `irq`, with the given
// wire (replacing a UART already there). The BIOS data area is not changed.
void InstallUart(uint16_t base, uint8_t irq, std::shared_ptr<LineBackend> backend);

// Takes the UART at `base` out: the addresses read 0xFF again.
void RemoveUart(uint16_t base);

// True while the UART at `base` has its device open.
bool UartDeviceOpen(uint16_t base);

// What the wire of the UART at `base` is (the traits of no particular wire
// when no UART sits there).
LineTraits LineTraitsAt(uint16_t base);

// Makes the machine's thread look at its devices again at once (a backend's
// peer has something new).
void WakeMachine();

// For virtual time: waits until the machine's thread has looked at its
// devices after everything done so far and has nothing left to do at the
// present time (characters due, interrupts delivered and served), and returns
// the next moment a device has something to do (MachineTime::max() for none).
// Returns at once, with MachineTime::max(), on the machine's own thread.
MachineTime SettleMachine();

}  // namespace miralux::platform
