#include "platform/spinner.h"

#include <gtest/gtest.h>

#include "platform/console.h"

namespace miralux::platform {
namespace {

TEST(Spinner, CyclesThroughItsFourCharactersAfterABackspace) {
  ConsoleCapture capture;
  Spinner spinner;
  for (int i = 0; i < 6; ++i) DrawSpinner(spinner);
  EXPECT_EQ(capture.Text(), "\b-\b\\\b|\b/\b-\b\\");
  EXPECT_EQ(spinner.position, 2);
}

TEST(Spinner, StartsWhereItsPositionSays) {
  ConsoleCapture capture;
  Spinner spinner{3};
  DrawSpinner(spinner);
  DrawSpinner(spinner);
  EXPECT_EQ(capture.Text(), "\b/\b-");
}

}  // namespace
}  // namespace miralux::platform
