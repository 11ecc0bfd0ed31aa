// Text bound for a single-line edit field from outside (typed, pasted, dropped, or written by a
// screen reader), as single-line edits take a paste: well-formed UTF-8 no longer than the field
// holds, each line break and tab one space, every other control character dropped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

// `text` (UTF-8) with CR LF, CR, LF, vertical tab, form feed, NEL (U+0085), the line and
// paragraph separators (U+2028, U+2029) and tab each replaced by one space, and every other C0
// or C1 control character and DEL removed. Ill-formed bytes are kept as they are.
RGB_PLATFORM_API std::string SingleLineText(std::string_view text);

// The longest prefix of `text` (at most `max_bytes` bytes) that ends on a whole UTF-8 character,
// with every ill-formed byte replaced by U+FFFD.
RGB_PLATFORM_API std::string WellFormedPrefix(std::string_view text, std::size_t max_bytes);

// Both: what a single-line field takes of `text` when it holds at most `max_bytes` bytes.
RGB_PLATFORM_API std::string FieldLineText(std::string_view text, std::size_t max_bytes);

}  // namespace platform
