// What a desktop sees of the program's windows, read with Xlib as a taskbar or a person would:
// the error box's lines on screen at two densities, its title, class and type; the icon and
// class of both windows, whatever the binary is called; the form's grey on an 8-bit screen.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "tests/desktop/window_properties.h"
#include "tests/support/program_fixture.h"

namespace desktop {
namespace {

using namespace test_support;

// The class the desktop entry's StartupWMClass names, on every window of the program.
constexpr char kClassName[] = "rgb-test";
constexpr char kClassClass[] = "Rgb-test";
// The message of the table-fault build's error box, line by line as the user must see it.
const std::vector<std::string> kMessageLines = {"Win32 Error.  Code: 6.", "The handle is invalid."};

// The project's icon as the desktop files ship it: 48 x 48 pixels, ARGB as _NET_WM_ICON holds
// them.
std::vector<unsigned long> ShippedIcon() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, RGB_DATA_ICON_48) == 0) {
    throw std::runtime_error(std::string("cannot read the icon: ") + image.message);
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    throw std::runtime_error(std::string("cannot decode the icon: ") + image.message);
  }
  std::vector<unsigned long> argb = {image.width, image.height};
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    argb.push_back((static_cast<unsigned long>(rgba[i + 3]) << 24) | (rgba[i] << 16) |
                   (rgba[i + 1] << 8) | rgba[i + 2]);
  }
  return argb;
}

// The 48 x 48 entry of a _NET_WM_ICON value (width, height, pixels, repeated per size).
std::vector<unsigned long> IconOfSize(const std::vector<unsigned long>& property,
                                      unsigned long size) {
  std::size_t at = 0;
  while (at + 2 <= property.size()) {
    const unsigned long width = property[at];
    const unsigned long height = property[at + 1];
    const std::size_t end = at + 2 + width * height;
    if (end > property.size()) break;
    if (width == size && height == size) {
      return {property.begin() + static_cast<std::ptrdiff_t>(at),
              property.begin() + static_cast<std::ptrdiff_t>(end)};
    }
    at = end;
  }
  return {};
}

::testing::AssertionResult CarriesTheProgramsIdentity(Display* display, Window window) {
  const std::optional<WindowClass> window_class = ClassOf(display, window);
  if (window_class != WindowClass{kClassName, kClassClass}) {
    return ::testing::AssertionFailure()
           << "class " << (window_class ? *window_class : WindowClass{"<none>", ""});
  }
  const std::vector<unsigned long> icon = IconOfSize(
      Property32(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL), 48);
  if (icon.empty()) return ::testing::AssertionFailure() << "no 48 x 48 _NET_WM_ICON";
  const std::vector<unsigned long> shipped = ShippedIcon();
  const auto [ours, theirs] = std::mismatch(icon.begin(), icon.end(), shipped.begin());
  if (ours != icon.end()) {
    return ::testing::AssertionFailure()
           << "the icon differs from data/icons at entry " << (ours - icon.begin()) << ": "
           << std::hex << *ours << " instead of " << *theirs;
  }
  return ::testing::AssertionSuccess();
}

class ProgramWindows : public ProgramFixture {};

// Without a window manager, which could put an icon of its own on a window that has none.
TEST_F(ProgramWindows, BothCarryTheProjectsIconAndClassWhateverTheBinaryIsCalled) {
  Launch({.program = kTableFaultProgram, .argv0 = "renamed-binary"});
  const std::optional<Window> box = session_.WaitForWindow(kTableFaultBoxTitle);
  ASSERT_TRUE(box) << "no error box; stderr: " << program_->StandardError();
  EXPECT_TRUE(CarriesTheProgramsIdentity(session_.Raw(), *box)) << "the error box";
  const std::vector<unsigned long> type = Property32(
      session_.Raw(), *box, XInternAtom(session_.Raw(), "_NET_WM_WINDOW_TYPE", False), XA_ATOM);
  EXPECT_EQ(type, (std::vector<unsigned long>{
                      XInternAtom(session_.Raw(), "_NET_WM_WINDOW_TYPE_DIALOG", False)}));

  DismissErrorBox();
  EXPECT_TRUE(CarriesTheProgramsIdentity(session_.Raw(), MainWindow())) << "the main window";
}

// A band of screen rows with ink in them: one line of text.
struct TextBand {
  int top = 0;
  int bottom = 0;  // inclusive
  int left = 0;
  int right = 0;  // inclusive
};

// The runs of rows of `shot` that hold dark pixels, with their horizontal extent.
std::vector<TextBand> InkBands(const Screenshot& shot) {
  const Rect& area = shot.Area();
  std::vector<TextBand> bands;
  std::optional<TextBand> open;
  for (int y = area.y; y < area.y + area.height; ++y) {
    std::optional<int> left;
    int right = 0;
    for (int x = area.x; x < area.x + area.width; ++x) {
      const Rgb pixel = shot.At({x, y});
      if (pixel.red < 128 && pixel.green < 128 && pixel.blue < 128) {
        if (!left) left = x;
        right = x;
      }
    }
    if (left && open) {
      open->bottom = y;
      open->left = std::min(open->left, *left);
      open->right = std::max(open->right, right);
    } else if (left) {
      open = TextBand{y, y, *left, right};
    } else if (open) {
      bands.push_back(*open);
      open.reset();
    }
  }
  if (open) bands.push_back(*open);
  return bands;
}

class ErrorBoxAtDensity : public ProgramFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ErrorBoxAtDensity, ShowsEachLineOfTheMessageWholeOnOneLine) {
  const int dpi = GetParam();
  Launch({.program = kTableFaultProgram, .xft_dpi = std::to_string(dpi)});
  const std::optional<Window> box = session_.WaitForWindow(kTableFaultBoxTitle);
  ASSERT_TRUE(box) << "no error box; stderr: " << program_->StandardError();
  EXPECT_EQ(session_.Titles(*box).wm_name, kTableFaultBoxTitle);
  EXPECT_EQ(ClassOf(session_.Raw(), *box), (WindowClass{kClassName, kClassClass}));

  const std::optional<Rect> area = session_.ClientArea(*box);
  ASSERT_TRUE(area);
  // Read from the screen once the box has drawn: its text is black on the form's grey.
  std::vector<TextBand> bands;
  ASSERT_TRUE(PollUntil(kDeadline, [&] {
    bands = InkBands(session_.Capture(*area));
    return bands.size() > kMessageLines.size();
  })) << "the box shows no text";
  // The message is left-aligned: its lines start at the first line's left edge, where the
  // button below (its label, its focus frame) does not.
  std::vector<TextBand> lines;
  for (const TextBand& band : bands) {
    if (std::abs(band.left - bands.front().left) <= 3) lines.push_back(band);
  }
  ASSERT_EQ(lines.size(), kMessageLines.size()) << "the message broke into other lines";
  // The message face is the form's: 11 pixels at 96 dpi, scaled.
  const int pixel_size = Scaled(11, dpi);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(kMessageLines[i]);
    const int shown = lines[i].right - lines[i].left + 1;
    EXPECT_NEAR(shown, InkWidth(session_.Raw(), kMessageLines[i], pixel_size), 3);
    EXPECT_LT(lines[i].right, area->x + area->width - 1) << "cut at the box's edge";
  }
  DismissErrorBox();
  MainWindow(dpi);
}

INSTANTIATE_TEST_SUITE_P(Densities, ErrorBoxAtDensity, ::testing::Values(96, 144),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param); });

class EightBitScreen : public ProgramFixture {
 protected:
  EightBitScreen() : ProgramFixture({.width = 1280, .height = 1024, .depth = 8}) {}
};

// The grey of 240 the layout asks for, as near as the screen's colour map holds it.
Rgb NearestGreyOnScreen(Display* display) {
  const int screen = DefaultScreen(display);
  std::vector<XColor> cells(static_cast<std::size_t>(DisplayCells(display, screen)));
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
  XQueryColors(display, DefaultColormap(display, screen), cells.data(),
               static_cast<int>(cells.size()));
  Rgb nearest;
  long best = -1;
  for (const XColor& cell : cells) {
    const Rgb colour{static_cast<std::uint8_t>(cell.red >> 8),
                     static_cast<std::uint8_t>(cell.green >> 8),
                     static_cast<std::uint8_t>(cell.blue >> 8)};
    long distance = 0;
    for (const int channel : {colour.red, colour.green, colour.blue}) {
      distance += (channel - kFormGrey.red) * (channel - kFormGrey.red);
    }
    if (best < 0 || distance < best) {
      best = distance;
      nearest = colour;
    }
  }
  return nearest;
}

TEST_F(EightBitScreen, FormShowsTheNearestGreyTheScreenOffers) {
  Launch();
  MainWindow();
  const Rgb grey = NearestGreyOnScreen(session_.Raw());
  ASSERT_NE(grey, kWhite);
  const Rect client = Client();
  // Margins of the form that no control covers: the top-left corner, and the gap between the
  // left column and the image.
  for (const Point point : {Point{2, 2}, Point{124, 200}}) {
    SCOPED_TRACE(::testing::Message() << point);
    EXPECT_EQ(session_.PixelAt({client.x + point.x, client.y + point.y}), grey);
  }
}

}  // namespace
}  // namespace desktop
