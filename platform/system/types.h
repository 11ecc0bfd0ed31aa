// The scalar types and opaque handles that every part of the layer speaks in. They live here,
// below everything else, so that a unit needs no other unit's header for a type name.
#pragma once

#include <cstdint>

namespace platform {

using BOOL = int;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;

// Opaque handles; the value 0 is "no handle".
enum class HDC : std::uint32_t {};
enum class HPALETTE : std::uint32_t {};
enum class HWND : std::uintptr_t {};

}  // namespace platform
