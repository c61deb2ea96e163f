// The wire of a COM port from its name: a device or a network link, nothing
// for a missing device, a bad name or a refused listener; and the listening
// time a user sets.
#include "platform/pc_com_line.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/scoped_environment.h"

namespace miralux::platform {
namespace {

using ::miralux::testing::ScopedEnvironment;

TEST(ComLine, EachNameGivesItsWireOrNone) {
  struct Case {
    const char* com2;
    bool has_wire;
    bool own_speed;
  };
  const Case cases[] = {
      {"/dev/null", true, false},  // a device that exists
      {"/nonexistent/tty", false, false},
      {"tcp://127.0.0.1:23", true, true},
      {"ws-listen://[::1]:0", true, true},
      {"tcp://", false, false},
      {"tcp-listen://0.0.0.0:23", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com2);
    ScopedEnvironment name("MIRALUX_COM2", c.com2);
    const auto wire = MakeComLine(2);
    EXPECT_EQ(wire != nullptr, c.has_wire);
    if (wire != nullptr) {
      EXPECT_EQ(wire->Traits().own_speed, c.own_speed);
    }
  }
  ScopedEnvironment any("MIRALUX_LISTEN_ANY", "1");
  ScopedEnvironment name("MIRALUX_COM2", "tcp-listen://0.0.0.0:23");
  EXPECT_NE(MakeComLine(2), nullptr) << "allowed by MIRALUX_LISTEN_ANY=1";
}

TEST(ComLine, TheListeningTimeComesFromTheEnvironment) {
  struct Case {
    const char* value;
    std::chrono::milliseconds time;
  };
  const Case cases[] = {
      {"", std::chrono::seconds(60)},     {"5", std::chrono::seconds(5)},
      {"0", std::chrono::seconds(0)},     {"86400", std::chrono::seconds(86400)},
      {"abc", std::chrono::seconds(60)},  {"86401", std::chrono::seconds(60)},
      {"-3", std::chrono::seconds(60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ScopedEnvironment seconds("MIRALUX_LISTEN_SECONDS", c.value);
    EXPECT_EQ(NetworkOptionsFromEnvironment().listen_time, c.time);
  }
}

}  // namespace
}  // namespace miralux::platform
