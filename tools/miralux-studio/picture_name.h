// The name an uploaded picture gets in the studio's directories and in the
// command shown: the base name the user chose, kept as it was wherever a
// file name and the program's reading of names allow, its extension the one
// its first bytes show.
#pragma once

#include <string>
#include <string_view>

namespace miralux::studio {

inline constexpr std::size_t kLongestName = 200;  // bytes, well within a file system's 255

// The browser's name reduced to its base name; "/", "\" and ":" (which end
// a directory part for the program), control characters and bytes that are
// not UTF-8 become "_", as do "." and "-" at its start (a hidden file, an
// option); at most kLongestName bytes, the end kept. The extension is the
// one the bytes show (kept as written when it is that one), so that a name
// the program would read as an option file or a page never reaches it.
std::string PictureFileName(const std::string& browser_name, std::string_view bytes);

}  // namespace miralux::studio
