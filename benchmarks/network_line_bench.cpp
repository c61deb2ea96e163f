// A Minitel on the network: pages sent through the serial driver, the
// modelled UART and the network line backend to a far end on the loopback
// interface, over TCP and over WebSocket (text frames).
//
// BM_PageLineTime: one page of 960 codes at 1200, 4800 and 9600 baud on the
// clock. `line_ratio` is the time from the first code queued to the last
// code's arrival at the far end, divided by the page's line time (960
// characters of 10 bits: 8.0 s, 2.0 s and 1.0 s); the aim is within 5 %
// of 1. `lost` counts the codes that did not arrive as sent (0).
//
// BM_TenThousandPages: 10 000 such pages one after another over one link,
// handed to the network line backend as fast as it takes them (the pacing
// at the character time is the UART's, measured above): `lost` must stay 0,
// and `rss_growth_kib` (the resident size after the 10 000th page minus the
// one after the 1000th) flat.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <random>
#include <string>
#include <thread>

#include "link/minitel_link.h"
#include "link/serial_driver.h"
#include "link/speed_table.h"
#include "platform/link_name.h"
#include "platform/network_connection.h"
#include "platform/pc_line_backend.h"
#include "platform/pc_machine.h"
#include "platform/pc_network_line.h"
#include "platform/pc_timer_tick.h"

namespace {

using namespace miralux;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kPageSize = 960;
constexpr uint8_t kFormat7E1 = 0x1A;
constexpr uint16_t kCom1 = 0x3F8;
constexpr uint8_t kCom1Irq = 4;

std::string Page() {
  std::mt19937 random(11);
  std::string page = "\x0C\x0E";
  while (page.size() < kPageSize) {
    page += '\x1B';
    page += static_cast<char>(0x40 + random() % 8);
    page += static_cast<char>(0x21 + random() % 0x5E);
  }
  page.resize(kPageSize);
  return page;
}

long ResidentKib() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * 4;
}

// The far end: listens, then checks every byte against the pages expected.
class FarEnd {
 public:
  FarEnd(const std::string& listen, std::string page) : page_(std::move(page)) {
    platform::LinkName name;
    std::string error;
    platform::ParseLinkName(listen, name, error);
    platform::NetworkOptions options;
    std::promise<void> listening;
    auto told = listening.get_future();
    options.listening = [&listening](const std::string&) { listening.set_value(); };
    connection_ = std::make_unique<platform::NetworkConnection>(name, options);
    thread_ = std::thread([this] { Serve(); });
    told.wait();
  }
  ~FarEnd() {
    stop_ = true;
    thread_.join();
  }
  uint16_t port() const { return connection_->ListeningPort(); }
  uint64_t received() const { return received_; }
  uint64_t lost() const { return lost_; }
  Clock::time_point last_arrival() const { return Clock::time_point(Clock::duration(last_arrival_.load())); }

 private:
  void Serve() {
    std::string error;
    if (!connection_->Open(error)) return;
    char chunk[4096];
    while (!stop_) {
      pollfd entry{connection_->ReadyFd(), POLLIN, 0};
      poll(&entry, 1, 20);
      connection_->DrainReady();
      const std::size_t got = connection_->Receive(chunk, sizeof chunk);
      if (got > 0) last_arrival_ = Clock::now().time_since_epoch().count();
      for (std::size_t i = 0; i < got; ++i) {
        if (chunk[i] != page_[received_ % page_.size()]) ++lost_;
        ++received_;
      }
    }
  }

  std::string page_;
  std::unique_ptr<platform::NetworkConnection> connection_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::atomic<uint64_t> lost_{0};
  std::atomic<Clock::rep> last_arrival_{0};
};

const char* kListeners[] = {"tcp-listen://127.0.0.1:0", "ws-listen://127.0.0.1:0"};
const char* kSchemes[] = {"tcp://127.0.0.1:", "ws://127.0.0.1:"};

// Opens COM1 on the far end's link; false when it cannot.
bool OpenLinkTo(int kind, const FarEnd& far_end, uint8_t speed, MinitelLink& link) {
  setenv("MIRALUX_COM1", (kSchemes[kind] + std::to_string(far_end.port()) + (kind == 1 ? "/" : "")).c_str(), 1);
  platform::ResetPc();
  return OpenPort(kCom1, kCom1Irq, SpeedOf(speed).divisor, kFormat7E1, kLinkReceiveRing, 8192, link.port);
}

bool WaitReceived(const FarEnd& far_end, uint64_t count) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (far_end.received() < count) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

void BM_PageLineTime(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const uint8_t speed = static_cast<uint8_t>(state.range(1));
  const std::string page = Page();
  const auto line_time = kPageSize * platform::CharacterTime({SpeedOf(speed).divisor, kFormat7E1});
  double ratio = 0;
  uint64_t lost = 0;
  for (auto _ : state) {
    FarEnd far_end(kListeners[kind], page);
    MinitelLink link;
    if (!OpenLinkTo(kind, far_end, speed, link)) {
      state.SkipWithError("the link did not open");
      return;
    }
    const auto start = Clock::now();
    WriteAll(link, page);
    WaitTransmitEmpty(link);
    const bool all = WaitReceived(far_end, page.size());
    ratio = std::chrono::duration<double>(far_end.last_arrival() - start) / line_time;
    lost = far_end.lost() + (all ? 0 : page.size() - far_end.received());
    ClosePort(link.port);
  }
  state.counters["line_ratio"] = ratio;
  state.counters["lost"] = static_cast<double>(lost);
}

void BM_TenThousandPages(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int pages = static_cast<int>(state.range(1));
  const std::string page = Page();
  const platform::LineSettings settings{SpeedOf(2).divisor, kFormat7E1};
  long rss_after_first_thousand = 0;
  long rss_at_end = 0;
  uint64_t lost = 0;
  for (auto _ : state) {
    FarEnd far_end(kListeners[kind], page);
    platform::LinkName name;
    std::string error;
    platform::ParseLinkName(kSchemes[kind] + std::to_string(far_end.port()) + (kind == 1 ? "/" : ""), name, error);
    platform::NetworkLine line(name, {});
    if (!line.Open(settings)) {
      state.SkipWithError("the link did not open");
      return;
    }
    for (int n = 1; n <= pages; ++n) {
      for (char code : page) {
        while (!line.Transmit(static_cast<uint8_t>(code), settings, platform::MachineNow())) std::this_thread::yield();
      }
      if (n == std::min(1000, pages)) rss_after_first_thousand = ResidentKib();
    }
    const uint64_t expected = static_cast<uint64_t>(pages) * page.size();
    const bool all = WaitReceived(far_end, expected);
    rss_at_end = ResidentKib();
    lost = far_end.lost() + (all ? 0 : expected - far_end.received());
    line.Close();
  }
  state.counters["pages"] = pages;
  state.counters["lost"] = static_cast<double>(lost);
  state.counters["rss_kib"] = static_cast<double>(rss_at_end);
  state.counters["rss_growth_kib"] = static_cast<double>(rss_at_end - rss_after_first_thousand);
}

// kind (0 TCP, 1 WebSocket), speed index (0 1200, 1 4800, 2 9600)
BENCHMARK(BM_PageLineTime)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
// kind, pages
BENCHMARK(BM_TenThousandPages)->Args({0, 10000})->Args({1, 10000})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  InitialiseSerialDriver();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
