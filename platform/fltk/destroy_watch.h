// Windows that another client destroys.
#pragma once

namespace platform::fltk {

// Closes a form whose window another client destroyed, as if its user had; once per process.
void WatchForDestroyedWindows();

}  // namespace platform::fltk
