// What nearly every test file includes, compiled once per build tree into the precompiled
// header that all test targets share (tests/CMakeLists.txt): GoogleTest and the standard
// headers the tests use most. No FLTK or X11 header: unit tests include this too and must stay
// display-free.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
