// The extra options a page sends, in the program's own syntax: split into
// items as the program splits a line (at spaces, a quoted piece whole), and
// checked against the options a browser may not give because they name a
// file, a program or a port, make no page the studio can show, or are not
// options of a conversion.
#pragma once

#include <string>
#include <vector>

namespace miralux::studio {

// The items of `text`, in order.
std::vector<std::string> OptionItems(const std::string& text);

// Empty when every item may be given; otherwise why the first that may not
// is refused, in one line.
std::string RefusedItem(const std::vector<std::string>& items);

}  // namespace miralux::studio
