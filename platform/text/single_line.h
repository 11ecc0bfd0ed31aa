// Text bound for a single-line edit field, as single-line edits take a paste: each line break
// and tab becomes one space, every other control character is dropped.
#pragma once

#include <string>
#include <string_view>

#include "platform/api.h"

namespace platform {

// `text` (UTF-8) with CR LF, CR, LF, vertical tab, form feed, NEL (U+0085), the line and
// paragraph separators (U+2028, U+2029) and tab each replaced by one space, and every other C0
// or C1 control character and DEL removed. Ill-formed bytes are kept as they are.
RGB_PLATFORM_API std::string SingleLineText(std::string_view text);

}  // namespace platform
