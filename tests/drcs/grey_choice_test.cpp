// The weight of a new character in greys, worked by hand: it grows with the
// characters used and falls as the page ends with characters still free.
#include "drcs/grey_choice.h"

#include <gtest/gtest.h>

namespace miralux {
namespace {

TEST(DefinitionWeight, GrowsWithTheCharactersUsedAndFallsWhenTheyOutlastThePage) {
  struct Case {
    const char* what;
    uint8_t used;
    uint16_t remaining_chars, remaining_cells;
    int64_t weight;
  };
  static_assert(kDefinitionWeight == 900 && kCellsPerFreeCharacter == 8);
  const Case cases[] = {
      {"empty sets", 0, 94, 960, 0},
      {"half used, many cells to come", 47, 47, 960, 450},
      {"exactly 8 cells a free character", 47, 47, 376, 450},
      {"4 cells a free character: half the weight", 47, 47, 188, 225},
      {"the last cell", 47, 47, 0, 0},
      {"full sets", 94, 0, 10, 900},
      {"no character at all", 0, 0, 10, 900},
  };
  for (const Case& c : cases) {
    DrcsState state;
    state.sets[1].used = c.used;
    state.remaining_chars = c.remaining_chars;
    state.remaining_cells = c.remaining_cells;
    EXPECT_EQ(DefinitionWeight(state), c.weight) << c.what;
  }
}

// The weight counts one set's worth of characters: the second set does not
// make characters cheaper on a page that one set serves.
TEST(DefinitionWeight, TheSecondSetKeepsTheWeightOfOneSet) {
  struct Case {
    const char* what;
    uint8_t used0, used1;
    uint16_t remaining_chars, remaining_cells;
    int64_t weight;
  };
  const Case cases[] = {
      {"half of one set used, both open", 0, 47, 141, 960, 450},
      {"half of one set used, few cells", 0, 47, 141, 188, 225},
      {"set 1 full, set 0 empty", 0, 94, 94, 10, 900},
      {"spread over both sets", 30, 64, 94, 10, 900},
  };
  for (const Case& c : cases) {
    DrcsState state;
    state.sets[0].used = c.used0;
    state.sets[1].used = c.used1;
    state.remaining_chars = c.remaining_chars;
    state.remaining_cells = c.remaining_cells;
    EXPECT_EQ(DefinitionWeight(state), c.weight) << c.what;
  }
}

}  // namespace
}  // namespace miralux
