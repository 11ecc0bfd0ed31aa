// Memory that is about to be written whole, made present in one call.
#pragma once

#include <cstddef>

#include "platform/api.h"

namespace platform {

// Faults in the whole pages of [start, start + size) for writing, so that the first writes to
// them do not trap a page at a time: a trap costs about ten times as much in a virtual machine
// as the kernel's own loop does. Nothing is written. A hint only: where the kernel cannot, the
// pages fault in on first touch as they always do.
RGB_PLATFORM_API void PrefaultForWriting(void* start, std::size_t size) noexcept;

}  // namespace platform
