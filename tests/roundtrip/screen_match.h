// The round trip of a conversion: the page's codes played on the viewer's
// Minitel (an independent decoder) must show what the encoder's screen
// model believes, cell for cell. A difference names the first differing
// cell (row by row from row 0) and what differs there.
//
// Use: after a conversion, play its codes and compare with its model, e.g.
//   EXPECT_TRUE(testing::PageShowsModel(codes, conversion.model, {.glyphs = &conversion.glyphs}));
// or play the codes yourself and call ScreenShowsModel on the decoder's
// screen (to compare at several moments of a page).
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "videotex/screen_model.h"
#include "viewer/minitel_screen.h"

namespace miralux::testing {

// What the comparison allows for.
struct ScreenMatchOptions {
  // With glyphs, the DRCS patterns the terminal holds must be the ones the
  // encoder believes it loaded (all-zero patterns, never loaded, are not
  // compared).
  const TerminalGlyphs* glyphs = nullptr;
};

// Compares what every cell shows: the character (set, DRCS or standard,
// code, diacritic; the space, DEL and the full mosaic block from either
// set), the colours where they show, flashing, size, inverse, underline or
// separated blocks, masking; never-written cells show nothing on black;
// covered cells show a half of a double-size character.
::testing::AssertionResult ScreenShowsModel(const viewer::MinitelScreen& screen,
                                            const ScreenModel& model,
                                            const ScreenMatchOptions& options = {});

// Plays `codes` on a Minitel just switched on (page mode, cursor at row 1)
// and compares its screen with the model.
::testing::AssertionResult PageShowsModel(std::string_view codes, const ScreenModel& model,
                                          const ScreenMatchOptions& options = {});

}  // namespace miralux::testing
