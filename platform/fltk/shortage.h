// Why a library that reports only "failed" most likely failed: fontconfig, Xft and Xlib say
// nothing of the open-file limit or of memory, so the backend looks for itself before it names
// a cause.
#pragma once

#include <cstddef>
#include <string>

namespace platform::fltk {

// "too many open files (the limit is N)" when no descriptor can be opened now, "out of memory"
// when `bytes` (more than 0) of address space cannot be had now, else the empty string.
std::string ResourceShortage(std::size_t bytes);

}  // namespace platform::fltk
