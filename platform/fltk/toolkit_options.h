// The toolkit's global options, set by the program rather than read from preference files.
#pragma once

namespace platform::fltk {

// Fills the toolkit's option table with the values this backend is built for and marks it read.
// Call before any widget exists.
void SetToolkitOptions();

}  // namespace platform::fltk
