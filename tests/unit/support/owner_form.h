// A form with no controls of its own, for tests that need a TForm to own loose controls.
#pragma once

#include "platform/forms/form.h"

namespace test_support {

inline constexpr platform::FormLayout kOwnerLayout{.name = "Owner",
                                                   .caption = "Owner",
                                                   .left = 0,
                                                   .top = 0,
                                                   .width = 100,
                                                   .height = 100,
                                                   .font = {"MS Sans Serif", -11},
                                                   .pixels_per_inch = 96,
                                                   .on_create = "",
                                                   .controls = {}};

}  // namespace test_support
