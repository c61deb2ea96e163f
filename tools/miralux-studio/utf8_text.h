// UTF-8 as the studio checks it in what it names and what it answers: the
// length of a well-formed sequence, and a text made valid.
#pragma once

#include <cstddef>
#include <string>

namespace miralux::studio {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), 0 when the
// bytes there are not one (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short).
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);

// `text` with every byte that starts no well-formed sequence replaced by
// U+FFFD.
std::string ValidUtf8(const std::string& text);

}  // namespace miralux::studio
