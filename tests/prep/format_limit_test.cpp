// The format's limit worked by hand on single cells: the best pair of the
// shown greys for the six blocks, each block in the nearer one.
#include "prep-measure/format_limit.h"

#include <gtest/gtest.h>

#include <vector>

namespace miralux::measure {
namespace {

constexpr ShownGreys kGreys = {0, 102, 128, 153, 179, 204, 230, 255};

TEST(FormatLimitTest, TheBestPairOfEveryCell) {
  struct Case {
    std::vector<double> blocks;  // one cell: 2 across, 3 down
    double limit;
  };
  const Case cases[] = {
      {{128, 128, 128, 128, 128, 128}, 0.0},
      // Black and white exact; the middle block 128 from white is 127.
      {{0, 0, 0, 255, 255, 128}, 127.0 / 6},
      // Between 102 and 128: 13 from either.
      {{115, 115, 115, 115, 115, 115}, 13.0},
      // Three greys: the pair (0, 230) leaves 204 at 26; (0, 204) leaves 230
      // at 26 too; (204, 230) leaves black at 204. Two blocks of each.
      {{0, 0, 204, 204, 230, 230}, 52.0 / 6},
      // Above white and below black count their full distance.
      {{-10, -10, -10, 265, 265, 265}, 60.0 / 6},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(FormatLimit(c.blocks, 2, 3, kGreys), c.limit) << c.blocks[0] << " " << c.blocks[5];
  }
}

TEST(FormatLimitTest, TheMeanOverCellsAndTheirPlaces) {
  // Two cells side by side in a grid of 4 x 3 blocks, row by row: the left
  // one exact (0 and 255), the right one all at 115 (13 a block).
  const std::vector<double> blocks = {0, 255, 115, 115, 255, 0, 115, 115, 0, 0, 115, 115};
  EXPECT_DOUBLE_EQ(FormatLimit(blocks, 4, 3, kGreys), 6 * 13.0 / 12);
  EXPECT_NEAR(AboveLimit(13.65, 13.0), 0.05, 1e-12);
  EXPECT_EQ(AboveLimit(0.0, 0.0), 0.0);  // a picture the format shows exactly
}

}  // namespace
}  // namespace miralux::measure
