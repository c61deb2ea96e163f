// The 8250 model: its registers as the chip's data sheet describes them, seen
// through the port bus with a scripted peer on the wire.
#include "platform/pc_uart.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/machine_clock.h"
#include "platform/pc_scripted_peer.h"
#include "pc_test_bench.h"

namespace miralux::platform {
namespace {

using testing::ResetBarePc;
using testing::WaitFor;

constexpr uint16_t kBase = 0x3F8;
constexpr uint8_t kLine = 4;
constexpr LineSettings k9600N81{12, 0x03};
constexpr LineSettings k1200E71{96, 0x1A};

uint8_t Reg(uint16_t offset) { return In(static_cast<uint16_t>(kBase + offset)); }
void SetReg(uint16_t offset, uint8_t value) { Out(static_cast<uint16_t>(kBase + offset), value); }

void Program(const LineSettings& settings) { testing::ProgramUart(kBase, settings); }

class UartModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetBarePc();
    Plug();
  }
  void TearDown() override { ResetBarePc(); }

  // A fresh peer and a fresh UART in front of it.
  void Plug() {
    peer_ = std::make_shared<ScriptedPeer>(k9600N81);
    InstallUart(kBase, kLine, peer_);
  }

  // Runs `observe`, which writes characters and reads what the registers say
  // while the first is on the wire. A busy host may let it leave before the
  // registers are read: then the peer has heard it, and `observe` runs again
  // on a fresh line, up to five times in all. False when no run came in time.
  bool ObserveWhileTheFirstCharacterIsOnTheWire(const std::function<void()>& observe) {
    for (int run = 0; run < 5; ++run) {
      if (run > 0) Plug();
      observe();
      if (peer_->Heard().empty()) return true;
    }
    return false;
  }

  std::shared_ptr<ScriptedPeer> peer_;
};

TEST(PcBus, AddressesWithoutADeviceReadFF) {
  ResetBarePc();
  for (const uint16_t port : {uint16_t{0x3F8}, uint16_t{0x2FD}, uint16_t{0x300}, uint16_t{0x3EA}}) {
    EXPECT_EQ(In(port), 0xFF) << std::hex << port;
  }
  Out(0x2F8 + kUartScratch, 0x12);  // nobody there: nothing happens
  EXPECT_EQ(In(0x2F8 + kUartScratch), 0xFF);
}

TEST_F(UartModel, ResetStateAndScratchRegister) {
  EXPECT_EQ(Reg(kUartIer), 0x00);
  EXPECT_EQ(Reg(kUartIir), kIirNothingPending);
  EXPECT_EQ(Reg(kUartLsr), kLsrTransmitHoldingEmpty | kLsrTransmitterEmpty);
  SetReg(kUartScratch, 0x5A);
  EXPECT_EQ(Reg(kUartScratch), 0x5A);
}

TEST_F(UartModel, ModemStatusHasNoChangeToReportAtTheFirstProgramming) {
  // The machine's thread looks at the idle controller before it is
  // programmed (it sleeps at most 50 ms); that look must not count as a change.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  Program(k9600N81);
  EXPECT_EQ(Reg(kUartMsr), LineBackend::kModemLinesReady);
}

TEST_F(UartModel, DivisorLatchSharesTheFirstTwoRegistersWhileDlabIsSet) {
  SetReg(kUartIer, 0x05);
  SetReg(kUartLcr, kLcrDlab | 0x03);
  SetReg(kUartData, 0x34);
  SetReg(kUartIer, 0x12);
  EXPECT_EQ(Reg(kUartData), 0x34);
  EXPECT_EQ(Reg(kUartIer), 0x12);
  SetReg(kUartLcr, 0x1A);
  EXPECT_EQ(Reg(kUartIer), 0x05);  // IER kept its value under the latch
  EXPECT_EQ(Reg(kUartLcr), 0x1A);
  // The line is configured when the latch closes: divisor 0x1234, 7E1.
  EXPECT_EQ(peer_->Configured(), (LineSettings{0x1234, 0x1A}));
  EXPECT_TRUE(peer_->IsOpen());  // opened at the first programming
}

TEST_F(UartModel, TransmittedCharactersReachThePeerWithTheirSettings) {
  uint8_t status_with_a = 0;
  uint8_t status_with_a_and_b = 0;
  ASSERT_TRUE(ObserveWhileTheFirstCharacterIsOnTheWire([&] {
    Program(k1200E71);
    SetReg(kUartData, 'A');
    status_with_a = Reg(kUartLsr);
    SetReg(kUartData, 'B');
    status_with_a_and_b = Reg(kUartLsr);
  }));
  // The holding register passes its byte to the idle shift register at once.
  EXPECT_EQ(status_with_a & (kLsrTransmitHoldingEmpty | kLsrTransmitterEmpty), kLsrTransmitHoldingEmpty);
  EXPECT_EQ(status_with_a_and_b & kLsrTransmitHoldingEmpty, 0);
  ASSERT_TRUE(peer_->WaitHeard(2, std::chrono::milliseconds(2000)));
  EXPECT_TRUE(WaitFor([] { return (Reg(kUartLsr) & kLsrTransmitterEmpty) != 0; }));
  const auto heard = peer_->Heard();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].value, 'A');
  EXPECT_EQ(heard[1].value, 'B');
  EXPECT_EQ(heard[0].settings, k1200E71);
  EXPECT_FALSE(heard[0].understood);  // the peer listens at 9600 8N1
}

TEST_F(UartModel, ACharacterTakesItsTimeOnTheWire) {
  // On the machine's virtual time the moment is exact: 10 bits at 300 baud.
  constexpr LineSettings k300N81{384, 0x03};
  Program(k300N81);
  const testing::VirtualTimeScope virtual_time;
  const MachineTime start = MachineNow();
  SetReg(kUartData, 'x');
  for (int pause = 0; pause < 1000 && peer_->Heard().empty(); ++pause) PauseBetweenPolls();
  ASSERT_EQ(peer_->HeardValues(), "x");
  EXPECT_EQ(MachineNow() - start, CharacterTime(k300N81));
  EXPECT_NEAR(std::chrono::duration<double>(CharacterTime(k300N81)).count(), 10.0 / 300, 1e-9);
}

TEST_F(UartModel, ReceivedCharactersAndMismatchedSettings) {
  Program(k9600N81);
  peer_->Send("hi");
  ASSERT_TRUE(WaitFor([] { return (Reg(kUartLsr) & kLsrDataReady) != 0; }));
  EXPECT_EQ(Reg(kUartData), 'h');
  ASSERT_TRUE(WaitFor([] { return (Reg(kUartLsr) & kLsrDataReady) != 0; }));
  EXPECT_EQ(Reg(kUartData), 'i');
  EXPECT_EQ(Reg(kUartLsr) & kLsrDataReady, 0);

  peer_->Listen(k1200E71);  // the far end now talks at other settings
  peer_->Send("z");
  uint8_t status = 0;
  ASSERT_TRUE(WaitFor([&] { return ((status = Reg(kUartLsr)) & kLsrDataReady) != 0; }));
  EXPECT_EQ(status & kLsrErrors, kLsrFramingError);
  EXPECT_EQ(Reg(kUartData), 0x00);
  EXPECT_EQ(Reg(kUartLsr) & kLsrErrors, 0);  // reading LSR cleared the error
}

TEST_F(UartModel, InterruptIdentificationInPriorityOrderAndWhatClearsEach) {
  Program(k9600N81);
  SetReg(kUartMcr, kMcrDtr | kMcrRts);  // OUT2 off: nothing reaches the controller

  SetReg(kUartIer, kIerModemStatus);
  peer_->SetModemLines(0x30);  // carrier lost
  ASSERT_TRUE(WaitFor([] { return Reg(kUartIir) == kIirModemStatus; }));

  SetReg(kUartIer, kIerModemStatus | kIerLineStatus | kIerReceivedData);
  peer_->Listen(k1200E71);
  peer_->Send("?");  // arrives with a framing error
  ASSERT_TRUE(WaitFor([] { return Reg(kUartIir) == kIirLineStatus; }));

  // Enabling the transmitter interrupt with the holding register empty raises it.
  SetReg(kUartIer, 0x0F);

  EXPECT_EQ(Reg(kUartIir), kIirLineStatus);
  EXPECT_EQ(Reg(kUartLsr) & (kLsrErrors | kLsrDataReady), kLsrFramingError | kLsrDataReady);
  EXPECT_EQ(Reg(kUartIir), kIirReceivedData);
  Reg(kUartData);
  EXPECT_EQ(Reg(kUartIir), kIirTransmitEmpty);  // this read clears it
  EXPECT_EQ(Reg(kUartIir), kIirModemStatus);
  EXPECT_EQ(Reg(kUartMsr), 0x30 | kMsrDeltaDcd);
  EXPECT_EQ(Reg(kUartIir), kIirNothingPending);
  EXPECT_EQ(Reg(kUartMsr), 0x30);  // deltas are cleared by reading
}

TEST_F(UartModel, WritingTheHoldingRegisterClearsTheTransmitterInterrupt) {
  uint8_t enabled = 0;
  uint8_t written = 0;
  ASSERT_TRUE(ObserveWhileTheFirstCharacterIsOnTheWire([&] {
    Program({384, 0x03});
    SetReg(kUartIer, kIerTransmitEmpty);
    enabled = Reg(kUartIir);
    SetReg(kUartIer, kIerTransmitEmpty);
    SetReg(kUartData, 'a');  // moves on to the shift register: empty again
    SetReg(kUartData, 'b');  // waits in the holding register
    written = Reg(kUartIir);
  }));
  EXPECT_EQ(enabled, kIirTransmitEmpty);
  EXPECT_EQ(written, kIirNothingPending);
  // When 'a' has left, 'b' moves on and the holding register asks again.
  EXPECT_TRUE(WaitFor([] { return Reg(kUartIir) == kIirTransmitEmpty; }));
}

TEST_F(UartModel, DroppingDtrReleasesTheDeviceOnceTheTransmitterIsEmpty) {
  bool open_after_the_drop = false;
  ASSERT_TRUE(ObserveWhileTheFirstCharacterIsOnTheWire([&] {
    Program({384, 0x03});
    SetReg(kUartMcr, kMcrDtr | kMcrRts);
    SetReg(kUartData, 'a');
    SetReg(kUartData, 'b');
    SetReg(kUartMcr, 0);
    open_after_the_drop = peer_->IsOpen();
  }));
  EXPECT_TRUE(open_after_the_drop);  // both characters are still on their way
  ASSERT_TRUE(peer_->WaitHeard(2, std::chrono::milliseconds(2000)));
  EXPECT_EQ(peer_->HeardValues(), "ab");
  EXPECT_TRUE(WaitFor([&] { return !peer_->IsOpen(); }));
}

std::atomic<int> line_handler_calls{0};
std::atomic<bool> handler_saw_interrupts_disabled{false};

// A handler that quiets the UART and acknowledges the master controller.
void CountingHandler() {
  handler_saw_interrupts_disabled = InterruptsDisabled();
  ++line_handler_calls;
  In(kBase + kUartIir);
  Out(kMasterPicCommand, kPicEndOfInterrupt);
}

class UartInterrupts : public UartModel {
 protected:
  void SetUp() override {
    UartModel::SetUp();
    line_handler_calls = 0;
    SetInterruptVector(VectorOfLine(kLine), &CountingHandler);
    Out(kMasterPicMask, In(kMasterPicMask) & static_cast<uint8_t>(~(1u << kLine)));
    Program(k9600N81);
  }
};

TEST_F(UartInterrupts, Out2GatesTheInterruptOutputAndTheHandlerRunsWithInterruptsDisabled) {
  SetReg(kUartMcr, kMcrDtr | kMcrRts);
  SetReg(kUartIer, kIerTransmitEmpty);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(line_handler_calls, 0);
  EXPECT_EQ(testing::PendingRequests() & (1u << kLine), 0u);

  SetReg(kUartMcr, kMcrDtr | kMcrRts | kMcrOut2);
  ASSERT_TRUE(WaitFor([] { return line_handler_calls == 1; }));
  EXPECT_TRUE(handler_saw_interrupts_disabled);
  EXPECT_TRUE(testing::SettleLine(kLine));
  EXPECT_EQ(line_handler_calls, 1);
}

TEST_F(UartInterrupts, DeliveryWaitsWhileTheProgramHasInterruptsDisabled) {
  SetReg(kUartIer, kIerTransmitEmpty);
  DisableInterrupts();
  SetReg(kUartMcr, kMcrDtr | kMcrRts | kMcrOut2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(line_handler_calls, 0);
  EXPECT_NE(testing::PendingRequests() & (1u << kLine), 0u);
  EnableInterrupts();
  EXPECT_TRUE(WaitFor([] { return line_handler_calls == 1; }));
}

TEST_F(UartInterrupts, AMaskedLineKeepsItsRequestUntilUnmasked) {
  Out(kMasterPicMask, In(kMasterPicMask) | (1u << kLine));
  SetReg(kUartIer, kIerTransmitEmpty);
  SetReg(kUartMcr, kMcrDtr | kMcrRts | kMcrOut2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(line_handler_calls, 0);
  Out(kMasterPicMask, In(kMasterPicMask) & static_cast<uint8_t>(~(1u << kLine)));
  EXPECT_TRUE(WaitFor([] { return line_handler_calls == 1; }));
}

std::atomic<int> unacknowledged_calls{0};
void HandlerWithoutEoi() {
  ++unacknowledged_calls;
  In(kBase + kUartData);  // takes the character, acknowledges nothing
}

TEST_F(UartModel, ALineInServiceWaitsForTheEndOfInterrupt) {
  unacknowledged_calls = 0;
  SetInterruptVector(VectorOfLine(kLine), &HandlerWithoutEoi);
  Out(kMasterPicMask, In(kMasterPicMask) & static_cast<uint8_t>(~(1u << kLine)));
  Program(k9600N81);
  SetReg(kUartIer, kIerReceivedData);
  SetReg(kUartMcr, kMcrDtr | kMcrRts | kMcrOut2);
  peer_->Send("a");
  ASSERT_TRUE(WaitFor([] { return unacknowledged_calls == 1; }));
  peer_->Send("b");
  ASSERT_TRUE(WaitFor([] { return (testing::PendingRequests() & (1u << kLine)) != 0; }));
  EXPECT_EQ(unacknowledged_calls, 1);
  EXPECT_EQ(testing::InService(), 1u << kLine);
  Out(kMasterPicCommand, kPicEndOfInterrupt);
  EXPECT_TRUE(WaitFor([] { return unacknowledged_calls == 2; }));
}

std::atomic<int> slave_line_calls{0};
void SlaveLineHandler() {
  ++slave_line_calls;
  In(0x2E8 + kUartIir);
  Out(kSlavePicCommand, kPicEndOfInterrupt);
  Out(kMasterPicCommand, kPicEndOfInterrupt);
}

TEST(PcInterruptControllers, ASlaveLineArrivesThroughTheCascadeAtItsVector) {
  ResetBarePc();
  constexpr uint8_t kSlaveLine = 10;
  EXPECT_EQ(VectorOfLine(kSlaveLine), 0x72);
  EXPECT_EQ(VectorOfLine(3), 0x0B);
  auto peer = std::make_shared<ScriptedPeer>();
  InstallUart(0x2E8, kSlaveLine, peer);
  slave_line_calls = 0;
  SetInterruptVector(0x72, &SlaveLineHandler);
  EXPECT_EQ(In(kSlavePicMask), kBiosSlaveMask);
  Out(kSlavePicMask, kBiosSlaveMask & static_cast<uint8_t>(~(1u << (kSlaveLine - 8))));
  Out(0x2E8 + kUartIer, kIerTransmitEmpty);
  Out(0x2E8 + kUartMcr, kMcrOut2);
  EXPECT_TRUE(WaitFor([] { return slave_line_calls == 1; }));
  EXPECT_TRUE(testing::SettleLine(kSlaveLine));
  EXPECT_EQ(testing::InService(), 0u);
  ResetBarePc();
}

TEST(PcInterruptControllers, TheBiosHandlersAcknowledgeAndCount) {
  ResetBarePc();
  auto peer = std::make_shared<ScriptedPeer>();
  InstallUart(0x2F8, 3, peer);
  EXPECT_EQ(GetInterruptVector(0x0B), BiosLineHandler(3));
  EXPECT_EQ(In(kMasterPicMask), kBiosMasterMask);
  Out(kMasterPicMask, kBiosMasterMask & static_cast<uint8_t>(~0x08));
  Out(0x2F8 + kUartIer, kIerTransmitEmpty);
  Out(0x2F8 + kUartMcr, kMcrOut2);
  EXPECT_TRUE(WaitFor([] { return BiosLineHandlerCalls(3) == 1; }));
  EXPECT_TRUE(testing::SettleLine(3));
  ResetBarePc();
}

}  // namespace
}  // namespace miralux::platform
