#include "app/option_table.h"

namespace miralux {

uint16_t FindOption(std::string_view keyword) {
  for (std::size_t i = 0; i < kOptionTable.size(); ++i) {
    if (kOptionTable[i].keyword == keyword) return static_cast<uint16_t>(i + 1);
  }
  return 0;
}

}  // namespace miralux
