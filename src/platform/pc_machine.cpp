#include "platform/pc_machine.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/pc_bios.h"
#include "platform/pc_com_line.h"
#include "platform/pc_interrupts.h"
#include "platform/pc_pic.h"
#include "platform/pc_port_bus.h"
#include "platform/pc_uart.h"

namespace miralux::platform {
namespace {

constexpr uint8_t kAbsent = 0xFF;  // an address where no device sits
constexpr uint8_t kSlaveLineOffset = 8;
// The longest the machine's thread sleeps without looking at its devices.
constexpr auto kLongestSleep = std::chrono::milliseconds(50);
// The longest the end of the program waits for the UARTs' last characters:
// the two a UART can hold take 73 ms at 300 baud; the rest is for a machine
// that is slow to get round to them. A wire that takes nothing more is not
// waited for beyond it.
constexpr auto kLongestDrain = std::chrono::seconds(2);

thread_local bool on_machine_thread = false;

class Machine {
 public:
  Machine() {
    // Statics are destroyed in the reverse order of their construction: the
    // processor, built before the machine, outlives it.
    PrepareProcessor();
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    BuildStandardPc();
    thread_ = std::thread([this] { Run(); });
  }

  ~Machine() {
    ReleaseInterruptsForShutdown();
    FinishTransmitters();
    {
      std::lock_guard guard(lock_);
      stop_ = true;
    }
    settled_changed_.notify_all();
    Wake();
    thread_.join();
    ::close(wake_fd_);
  }

  void Reset() {
    std::lock_guard guard(lock_);
    BuildStandardPc();
    ResetInterruptVectors();
  }

  uint8_t In(uint16_t port) {
    uint8_t value = kAbsent;
    {
      std::lock_guard guard(lock_);
      if (IoDevice* device = DeviceAt(port, &port)) value = device->Read(port);
      UpdateLines();
    }
    Wake();
    return value;
  }

  void Out(uint16_t port, uint8_t value) {
    {
      std::lock_guard guard(lock_);
      if (IoDevice* device = DeviceAt(port, &port)) device->Write(port, value);
      UpdateLines();
    }
    Wake();
  }

  void InstallUart(uint16_t base, uint8_t irq, std::shared_ptr<LineBackend> backend) {
    {
      std::lock_guard guard(lock_);
      RemoveUartLocked(base);
      uarts_.push_back(std::make_unique<Uart8250>(base, irq, std::move(backend)));
      UpdateLines();
    }
    Wake();
  }

  void RemoveUart(uint16_t base) {
    std::lock_guard guard(lock_);
    RemoveUartLocked(base);
    UpdateLines();
  }

  bool UartDeviceOpen(uint16_t base) {
    std::lock_guard guard(lock_);
    for (const auto& uart : uarts_) {
      if (uart->base() == base) return uart->DeviceOpen();
    }
    return false;
  }

  LineTraits TraitsAt(uint16_t base) {
    std::lock_guard guard(lock_);
    for (const auto& uart : uarts_) {
      if (uart->base() == base) return uart->Traits();
    }
    return {};
  }

  uint16_t ReadBiosWord(uint16_t offset) {
    std::lock_guard guard(lock_);
    return static_cast<uint16_t>(bios_data_[offset & 0xFF] | (bios_data_[(offset + 1) & 0xFF] << 8));
  }

  void WriteBiosWord(uint16_t offset, uint16_t value) {
    std::lock_guard guard(lock_);
    bios_data_[offset & 0xFF] = static_cast<uint8_t>(value & 0xFF);
    bios_data_[(offset + 1) & 0xFF] = static_cast<uint8_t>(value >> 8);
  }

  // A PC's UARTs go on shifting out the characters they hold after the
  // program has ended: the machine's thread sends them before it stops.
  void FinishTransmitters() {
    if (on_machine_thread) return;  // nobody else would send them
    const MachineTime until = MachineNow() + kLongestDrain;
    for (;;) {
      {
        std::lock_guard guard(lock_);
        if (std::none_of(uarts_.begin(), uarts_.end(), [](const auto& uart) { return uart->Transmitting(); })) {
          return;
        }
      }
      if (MachineNow() >= until) return;
      if (VirtualMachineTime()) {
        // Nobody waits any more: the virtual time goes on to the next
        // character by itself.
        AdvanceVirtualTime(std::max(Settle(), MachineNow() + std::chrono::microseconds(1)));
        continue;
      }
      Wake();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Tells the thread to look again; a handler on the thread itself needs not.
  // Returns the request's number (0 on the thread itself).
  uint64_t Wake() {
    if (on_machine_thread) return 0;
    const uint64_t request = requests_.fetch_add(1) + 1;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
    return request;
  }

  // Waits until the thread has looked at every device after everything done
  // so far and has nothing left to do at the present time; the next moment a
  // device has something to do. A handler (on the thread itself) cannot wait
  // for its own thread.
  MachineTime Settle() {
    if (on_machine_thread) return MachineTime::max();
    {
      // Nothing asked of the devices and no time passed since the thread
      // last settled: it would find what it found then.
      std::lock_guard guard(lock_);
      if (settled_ == requests_.load() && settled_at_ == MachineNow()) return next_event_;
    }
    const uint64_t request = Wake();
    std::unique_lock guard(lock_);
    settled_changed_.wait(guard, [&] { return settled_ >= request || stop_; });
    return next_event_;
  }

 private:
  void BuildStandardPc() {
    master_ = Pic8259(kBiosMasterMask);
    slave_ = Pic8259(kBiosSlaveMask);
    uarts_.clear();
    bios_data_.fill(0);
    for (uint8_t com = 1; com <= 4; ++com) {
      std::shared_ptr<LineBackend> line = MakeComLine(com);
      if (line == nullptr) continue;
      const StandardComPort& port = kStandardComPorts[com - 1];
      const uint16_t offset = static_cast<uint16_t>(kBiosComAddresses + 2 * (com - 1));
      bios_data_[offset] = static_cast<uint8_t>(port.base & 0xFF);
      bios_data_[offset + 1] = static_cast<uint8_t>(port.base >> 8);
      uarts_.push_back(std::make_unique<Uart8250>(port.base, port.irq, std::move(line)));
    }
    UpdateLines();
  }

  void RemoveUartLocked(uint16_t base) {
    std::erase_if(uarts_, [base](const auto& uart) { return uart->base() == base; });
  }

  // The device answering at `port`; `port` becomes the offset inside it.
  IoDevice* DeviceAt(uint16_t port, uint16_t* offset) {
    if (port == kMasterPicCommand || port == kMasterPicMask) {
      *offset = static_cast<uint16_t>(port - kMasterPicCommand);
      return &master_;
    }
    if (port == kSlavePicCommand || port == kSlavePicMask) {
      *offset = static_cast<uint16_t>(port - kSlavePicCommand);
      return &slave_;
    }
    for (const auto& uart : uarts_) {
      if (port >= uart->base() && port < uart->base() + kUartRegisterCount) {
        *offset = static_cast<uint16_t>(port - uart->base());
        return uart.get();
      }
    }
    return nullptr;
  }

  // Carries the UARTs' interrupt outputs to the controllers' inputs; the
  // slave's output is the master's input 2.
  void UpdateLines() {
    uint16_t levels = 0;
    for (const auto& uart : uarts_) {
      if (uart->InterruptOutput()) levels |= static_cast<uint16_t>(1u << (uart->irq() & 0x0F));
    }
    slave_.SetInputs(static_cast<uint8_t>(levels >> kSlaveLineOffset));
    uint8_t master_levels = static_cast<uint8_t>(levels & 0xFF);
    if (slave_.HighestRequest() >= 0) master_levels |= 1u << kCascadeInput;
    master_.SetInputs(master_levels);
  }

  // The processor's acknowledge cycle: the vector of the line to serve, or -1.
  int Acknowledge() {
    const int input = master_.HighestRequest();
    if (input < 0) return -1;
    if (input != kCascadeInput) {
      master_.Acknowledge(input);
      UpdateLines();
      return VectorOfLine(static_cast<uint8_t>(input));
    }
    const int slave_input = slave_.HighestRequest();
    if (slave_input < 0) {
      master_.CancelRequest(kCascadeInput);
      return -1;
    }
    master_.Acknowledge(kCascadeInput);
    slave_.Acknowledge(slave_input);
    UpdateLines();
    return VectorOfLine(static_cast<uint8_t>(kSlaveLineOffset + slave_input));
  }

  void Run() {
    on_machine_thread = true;
    std::unique_lock guard(lock_);
    while (!stop_) {
      const uint64_t seen = requests_.load();  // what this pass answers
      const MachineTime now = MachineNow();
      for (const auto& uart : uarts_) uart->Advance(now);
      UpdateLines();
      if (master_.HighestRequest() >= 0) {
        guard.unlock();
        DeliverInterrupt([this] {
          std::lock_guard inner(lock_);
          return Acknowledge();
        });
        guard.lock();
        continue;
      }
      WaitSet wait;
      wait.WatchFd(wake_fd_, POLLIN);
      for (const auto& uart : uarts_) uart->PrepareWait(wait);
      next_event_ = wait.deadline;
      settled_ = seen;
      settled_at_ = now;
      settled_changed_.notify_all();
      guard.unlock();
      // Virtual time does not pass while the thread sleeps: only a wake
      // request (after the time was moved) gives it something to do.
      const MachineTime now_after = MachineNow();
      const MachineTime until =
          VirtualMachineTime() ? now_after + kLongestSleep : std::min(wait.deadline, now_after + kLongestSleep);
      const auto left = std::max(until - now_after, MachineClock::duration::zero());
      const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timespec timeout{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
      ::ppoll(wait.fds.data(), wait.fds.size(), &timeout, nullptr);
      uint64_t drained = 0;
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &drained, sizeof drained);
      guard.lock();
    }
  }

  std::mutex lock_;  // every device's state
  Pic8259 master_{kBiosMasterMask};
  Pic8259 slave_{kBiosSlaveMask};
  std::vector<std::unique_ptr<Uart8250>> uarts_;
  std::array<uint8_t, 256> bios_data_{};
  bool stop_ = false;
  int wake_fd_ = -1;
  std::atomic<uint64_t> requests_{0};  // wake requests so far
  uint64_t settled_ = 0;               // the last request a pass with nothing left to do answered
  MachineTime next_event_ = MachineTime::max();  // what that pass found next
  MachineTime settled_at_{};                     // the time it looked at
  std::condition_variable settled_changed_;
  std::thread thread_;
};

Machine& ThePc() {
  static Machine machine;
  return machine;
}

}  // namespace

uint8_t In(uint16_t port) { return ThePc().In(port); }
void Out(uint16_t port, uint8_t value) { ThePc().Out(port, value); }

void ResetPc() { ThePc().Reset(); }

void InstallUart(uint16_t base, uint8_t irq, std::shared_ptr<LineBackend> backend) {
  ThePc().InstallUart(base, irq, std::move(backend));
}

void RemoveUart(uint16_t base) { ThePc().RemoveUart(base); }

bool UartDeviceOpen(uint16_t base) { return ThePc().UartDeviceOpen(base); }

LineTraits LineTraitsAt(uint16_t base) { return ThePc().TraitsAt(base); }

void WakeMachine() { ThePc().Wake(); }

MachineTime SettleMachine() { return ThePc().Settle(); }

uint16_t ReadBiosDataWord(uint16_t offset) { return ThePc().ReadBiosWord(offset); }

void WriteBiosDataWord(uint16_t offset, uint16_t value) { ThePc().WriteBiosWord(offset, value); }

}  // namespace miralux::platform
