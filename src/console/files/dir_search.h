// The directory search's own rules: which names a pattern finds, their
// order, and the text of each in a listing. FileServices (file_services.h)
// searches with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace jotbox {

// The longest name an 8.3 file system can hold, and the name field of a
// listing can give back.
inline constexpr std::size_t kMaxFoundNameLength = 12;
// The width of DirEntryText.
inline constexpr std::size_t kEntryWidth = 37;

// The 37 characters of a file in a directory listing: name (13), size (8,
// right-aligned), a blank, mm-dd-yy, a blank, hh:mm on the 12-hour clock and
// a or p.
std::string DirEntryText(std::string_view name, std::int64_t size, const struct tm& modified);

// Whether a file name matches a search pattern's name part, as on an 8.3 file
// system: `?` matches any one character or none at the end of the base name
// or extension, `*` the rest of it, letters without regard to case.
bool MatchesSpecification(std::string_view pattern, std::string_view name);

// Natural order of names: runs of digits compare as numbers (note2 before
// note10), letters without regard to case.
bool NaturalLess(std::string_view left, std::string_view right);

}  // namespace jotbox
