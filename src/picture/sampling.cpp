#include "picture/sampling.h"

namespace miralux {

void AllocateSampleRows(Sampling& sampling, int count) {
  sampling.sample_rows.assign(static_cast<std::size_t>(count),
                              std::vector<uint8_t>(sampling.target_width, 0));
}

}  // namespace miralux
