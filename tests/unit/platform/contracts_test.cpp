// The contracts written on declarations stop the debug and sanitize builds when broken, at the
// call that breaks them rather than at whatever the broken state corrupts later. Release builds
// leave asserts out (NDEBUG), so there the cases are skipped.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/forms/form.h"
#include "platform/raster/dib.h"
#include "platform/raster/expand.h"
#include "platform/raster/halftone.h"
#include "platform/system/clock.h"
#include "tests/unit/support/owner_form.h"

namespace platform {
namespace {

TEST(ContractsDeathTest, ABrokenPreconditionStopsTheProgramAtTheCall) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are compiled out of this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto dib = Dib8::Create(3, 2, HalftoneColorTable(), 0);
  ASSERT_NE(dib, nullptr);
  std::vector<std::uint32_t> pixels(8);
  const PixelLookup lookup;
  TForm owner(test_support::kOwnerLayout);
  TImage image(owner, "Image");

  struct Case {
    const char* broken;
    std::function<void()> call;
    const char* check;  // the assertion's text
  };
  const Case kCases[] = {
      {"pixel left of the bitmap", [&] { dib->StoreIndex(-1, 0, 1); }, "Contains"},
      {"pixel above the bitmap", [&] { dib->StoreIndex(0, -1, 1); }, "Contains"},
      {"pixel right of the bitmap", [&] { dib->StoreIndex(3, 0, 1); }, "Contains"},
      {"pixel below the bitmap", [&] { dib->StoreIndex(0, 2, 1); }, "Contains"},
      {"expanding rows into themselves",
       [&] {
         auto* bytes = reinterpret_cast<std::uint8_t*>(pixels.data());
         ExpandRowsWith(ExpandKernel::kPortable, lookup, bytes + 4, 8, pixels.data(), 16, 2, 2);
       },
       "Apart"},
      {"no time to fill", [] { GetLocalTime(nullptr); }, "system_time != nullptr"},
      {"an image taken for a button", [&] { ControlAs<TButton>(image); }, "kClass"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.broken);
    EXPECT_DEATH(c.call(), c.check);
  }
#endif
}

}  // namespace
}  // namespace platform
