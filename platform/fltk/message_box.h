// The modal message box of the user services.
#pragma once

#include <string_view>

#include "platform/forms/form.h"

namespace platform::fltk {

class Session;

// Shows `text` in a modal box titled `caption` on the session's connection, centred
// over `owner`'s window (or where the owner will appear when it is not shown yet; the screen's
// centre without an owner), and returns when the user closes it: OK, Return, Space, Escape or
// the close box. Ctrl+C copies the box's text to the clipboard.
int RunMessageBox(Session& session, const TForm* owner, std::string_view text,
                  std::string_view caption, UINT type);

}  // namespace platform::fltk
