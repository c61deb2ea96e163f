// What the running studio holds: where the converter is, where pages are
// sent, the pictures and conversions kept, the slots they run in, and the
// children running.
#pragma once

#include <string>

#include "miralux-studio/child_process.h"
#include "miralux-studio/conversion_slots.h"
#include "miralux-studio/conversion_store.h"
#include "miralux-studio/page_sending.h"
#include "miralux-studio/picture_store.h"
#include "miralux-studio/send_target.h"

namespace miralux::studio {

inline constexpr std::chrono::seconds kConversionTimeLimit{60};

struct Studio {
  explicit Studio(int slot_count) : slots(slot_count) {}
  std::string miralux;  // the converter's path (next to the studio)
  std::string prep;     // the companion's path (next to the studio)
  SendTarget com;       // where pages are sent unless the page names a link
  ChildRegistry children;
  ConversionStore store;
  PictureStore pictures;
  ConversionSlots slots;
  PageSending sending;
};

}  // namespace miralux::studio
