// The program on screens it was not laid out for: densities from the user's Xft.dpi, garbage
// in that setting, small screens and visuals of 8 and 16 bits.
#include <string>

#include "tests/support/program_fixture.h"

namespace reliability {
namespace {

using namespace test_support;

struct DensityCase {
  const char* name;
  const char* xft_dpi;  // the resource's text
  int layout_dpi;       // what the layout must be scaled to
};

const DensityCase kDensityCases[] = {
    // Anything that is not a sane density is ignored.
    {"NotANumber", "nan", 96},
    {"Infinite", "inf", 96},
    {"Zero", "0", 96},
    {"Negative", "-96", 96},
    {"Huge", "1e30", 96},
    {"Word", "abc", 96},
    {"Empty", "", 96},
    {"TrailingGarbage", "144dpi", 96},
    // Large densities scale every position and size, rounded to whole pixels; at 300 dpi the
    // window is wider and taller than the screen.
    {"Dpi192", "192", 192},
    {"Dpi300", "300", 300},
    {"Dpi300WithFraction", "299.6", 300},
};

void PrintTo(const DensityCase& c, std::ostream* out) { *out << c.name; }

class ScreenDensity : public ProgramFixture, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(ScreenDensity, LaysTheWindowOutForTheSaneDensityOr96) {
  const DensityCase& c = GetParam();
  Launch({.xft_dpi = c.xft_dpi});
  MainWindow(c.layout_dpi);  // the image, white, where the density puts it
  const Rect image = OnScreen(kImage);
  const Rect client = Client();
  const Rect screen = session_.ScreenArea();
  // The image has exactly the scaled size: the form shows right of and under it, where that is
  // on the screen.
  const Screenshot shot =
      session_.Capture({image.x - 1, image.y - 1, image.width + 2, image.height + 2});
  EXPECT_EQ(shot.FindPixelNot({image.x - 1, image.y, 1, image.height}, kFormGrey), std::nullopt);
  EXPECT_EQ(shot.FindPixelNot({image.x, image.y + image.height, image.width, 1}, kFormGrey),
            std::nullopt);
  EXPECT_GE(client.width,
            Scaled(kImage.area.x, c.layout_dpi) + Scaled(kImage.area.width, c.layout_dpi));
  if (c.layout_dpi == 300) {
    EXPECT_GT(client.width, screen.width) << "the window was shrunk";
  }

  // The controls are where the scaled layout puts them: a click on the scaled button runs it.
  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  EXPECT_TRUE(ImageTurns(kBlue));
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(XftDpi, ScreenDensity, ::testing::ValuesIn(kDensityCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct VisualCase {
  const char* name;
  int depth;
};

constexpr VisualCase kVisualCases[] = {
    {"PseudoColor8", 8}, {"TrueColor16", 16}, {"TrueColor24", 24}};

void PrintTo(const VisualCase& c, std::ostream* out) { *out << c.name; }

// A 640 x 480 screen, narrower than the window.
class SmallScreen : public ProgramFixture, public ::testing::WithParamInterface<VisualCase> {
 protected:
  SmallScreen() : ProgramFixture({.width = 640, .height = 480, .depth = GetParam().depth}) {}
};

TEST_P(SmallScreen, RunsBothBenchmarksAndShowsTheirExactLastColour) {
  Launch();
  MainWindow();
  ASSERT_LT(session_.ScreenArea().width, Client().width);
  // White and pure blue are exact on all three visuals: 5, 6 and 5 bits of 16-bit colour keep
  // 255 and 0, and the 8-bit colour map holds both.
  for (const auto& [button_rect, field] : {std::pair{kScanLinesButton, kEditTimeMatrix},
                                           std::pair{kCanvasPixelsButton, kEditTimeCanvas}}) {
    SCOPED_TRACE(field.name);
    ExpectRunWrites(button_rect, field);
    EXPECT_TRUE(ImageTurns(kBlue));
  }
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Depths, SmallScreen, ::testing::ValuesIn(kVisualCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace reliability
