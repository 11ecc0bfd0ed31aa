// Text entry as people type it: dead keys and compose sequences of the US international layout
// in the user's character locale, at two densities and under a window manager; an input-method
// server's text; characters the field's face lacks drawn from a fallback face, the caret after
// them; control characters in a paste.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/desktop/managed_program.h"
#include "tests/support/program_fixture.h"
#include "tests/support/x_properties.h"

namespace e2e {
namespace {

using namespace test_support;

using Environment = std::map<std::string, std::optional<std::string>>;

// A UTF-8 character locale that every Debian system has; formatting stays "C".
const Environment kUtf8CharacterLocale{
    {"LC_ALL", std::nullopt}, {"LANG", std::nullopt}, {"LC_CTYPE", "C.UTF-8"}};

// dead_caron c, dead_macron a, Multi_key = e, Multi_key - - -.
const std::vector<KeySym> kComposeKeys = {XK_dead_caron, XK_c,     XK_dead_macron, XK_a,
                                          XK_Multi_key,  XK_equal, XK_e,           XK_Multi_key,
                                          XK_minus,      XK_minus, XK_minus};
constexpr std::string_view kComposedInUtf8 = "čā€—";
// What the C locale's Latin-1 table makes of the same keys: no caron or macron, no euro, and a
// soft hyphen then '-' for the dash.
constexpr std::string_view kComposedInC = "ca\u00AD-";

// The user's keyboard: the keys of the US international layout, and a spare key code for each
// keysym it puts on no plain key (Multi_key, the caron and macron dead keys), set up before the
// program starts. A code lent only for one press would be taken back before the program
// looked the press up.
class Keyboard {
 public:
  Keyboard(XSession& session, const std::vector<KeySym>& keys) : session_(session) {
    UseUsInternationalLayout(session.Raw());
    Display* display = session.Raw();
    for (const KeySym key : keys) {
      const KeyCode code = XKeysymToKeycode(display, key);
      if (code != 0 && XkbKeycodeToKeysym(display, code, 0, 0) == key) continue;
      if (!lent_.contains(key)) lent_[key] = session.LendKeysym(key);
    }
  }

  // Presses and releases each key in turn, a few milliseconds apart as a typist's keys are.
  // The toolkit takes a release and a press of the same key with the same time stamp for key
  // repeat and hands the press on past the input method, which XTEST's instant keys would
  // otherwise make happen in "- - -".
  void Press(const std::vector<KeySym>& keys) {
    constexpr unsigned long kApartMs = 5;
    Display* display = session_.Raw();
    for (const KeySym key : keys) {
      const auto lent = lent_.find(key);
      const KeyCode code = lent != lent_.end() ? lent->second : XKeysymToKeycode(display, key);
      if (code == 0) throw std::runtime_error(std::string("no key for ") + XKeysymToString(key));
      XTestFakeKeyEvent(display, code, True, kApartMs);
      XTestFakeKeyEvent(display, code, False, kApartMs);
    }
    XSync(display, False);
  }

 private:
  static void UseUsInternationalLayout(Display* display) {
    ChildProcess layout(
        {.program = "setxkbmap",
         .arguments = {"-display", DisplayString(display), "-layout", "us", "-variant", "intl"}});
    const std::optional<ExitStatus> status = layout.WaitForExit(kDeadline);
    if (!status || status->code != 0) {
      throw std::runtime_error("setxkbmap failed: " + layout.StandardError());
    }
  }

  XSession& session_;
  std::map<KeySym, KeyCode> lent_;
};

// The input method opens once the first frame is on screen, and keys typed before then go
// through without it. A person takes longer than that to start typing; a test waits until a
// dead key works (it does in every locale's table, the C locale's included).
template <typename ReadField>
bool WaitForInputMethod(Keyboard& keyboard, XSession& session, ReadField read) {
  return PollUntil(kDeadline, [&] {
    session.PressKey(XK_a, {XK_Control_L});
    keyboard.Press({XK_dead_acute, XK_e});
    return read() == "é";
  });
}

class Compose : public ProgramFixture {
 protected:
  Keyboard keyboard_{session_, kComposeKeys};

  void WaitForInputMethodIn(const DesignedControl& field) {
    Click(field);
    ASSERT_TRUE(WaitForInputMethod(keyboard_, session_, [&] { return Read(field); }));
  }

  // Replaces the field's text with what the compose keys give, and returns it.
  std::string ComposeInto(const DesignedControl& field) {
    Click(field);
    session_.PressKey(XK_a, {XK_Control_L});
    keyboard_.Press(kComposeKeys);
    return Read(field);
  }
};

struct DensityCase {
  const char* name;
  std::optional<std::string> xft_dpi;
  int layout_dpi;
};

constexpr DensityCase kDensities[] = {{"Dpi96", std::nullopt, 96}, {"Dpi144", "144", 144}};

class ComposeAtDensity : public Compose, public ::testing::WithParamInterface<DensityCase> {};

TEST_P(ComposeAtDensity, DeadKeysAndComposeGiveTheLocalesCharacters) {
  const DensityCase& density = GetParam();
  Launch({.environment = kUtf8CharacterLocale, .xft_dpi = density.xft_dpi});
  MainWindow(density.layout_dpi);
  WaitForInputMethodIn(kEditTimeCanvas);
  for (const DesignedControl& field : {kEditTimeCanvas, kEditMatrixMS}) {
    SCOPED_TRACE(field.name);
    EXPECT_EQ(ComposeInto(field), kComposedInUtf8);
  }
  // The character locale is all that changed: a run still writes the C locale's time text.
  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Densities, ComposeAtDensity, ::testing::ValuesIn(kDensities),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnusableLocaleCase {
  const char* name;
  std::optional<std::string> lc_ctype;
};

const UnusableLocaleCase kUnusableLocales[] = {
    {"Unset", std::nullopt},
    {"UnknownCodeset", "de_DE.NO-SUCH-CODESET"},
    {"NotInstalled", "xx_YY.UTF-8"},
};

class ComposeInUnusableLocale : public Compose,
                                public ::testing::WithParamInterface<UnusableLocaleCase> {};

TEST_P(ComposeInUnusableLocale, FallsBackToTheCLocaleQuietly) {
  Environment environment{{"LC_ALL", std::nullopt}, {"LANG", std::nullopt}};
  environment["LC_CTYPE"] = GetParam().lc_ctype;
  Launch({.environment = environment});
  MainWindow();
  WaitForInputMethodIn(kEditTimeCanvas);
  EXPECT_EQ(ComposeInto(kEditTimeCanvas), kComposedInC);
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Locales, ComposeInUnusableLocale, ::testing::ValuesIn(kUnusableLocales),
                         [](const auto& info) { return std::string(info.param.name); });

class ComposeUnderManager : public desktop::ManagedProgram {
 protected:
  ComposeUnderManager() : ManagedProgram(Manager::kOpenbox) {}
  Keyboard keyboard_{session_, kComposeKeys};
};

TEST_F(ComposeUnderManager, DeadKeysAndComposeGiveTheLocalesCharacters) {
  Launch({.environment = kUtf8CharacterLocale});
  MainWindow();
  SettledClick(kEditTimeMatrix);
  ASSERT_TRUE(
      WaitForInputMethod(keyboard_, session_, [&] { return SettledRead(kEditTimeMatrix); }));
  SettledClick(kEditTimeMatrix);
  session_.PressKey(XK_a, {XK_Control_L});
  keyboard_.Press(kComposeKeys);
  EXPECT_EQ(SettledRead(kEditTimeMatrix), kComposedInUtf8);
  ExpectCloseEndsCleanly();
}

// uim-xim, the XIM server of uim, with its default engine: it takes every key of a client that
// connected and sends back the text, dead keys composed by its own table.
const std::vector<KeySym> kServerKeys = {XK_h, XK_i, XK_dead_acute, XK_e};

class InputMethodServer : public ProgramFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void StartServer() {
    server_ = std::make_unique<ChildProcess>(
        LaunchSpec{.program = "uim-xim",
                   .environment = {{"DISPLAY", DisplayName()}, {"LC_ALL", "C.UTF-8"}},
                   .signal_when_starter_ends = SIGKILL});
    const Atom servers = XInternAtom(session_.Raw(), "XIM_SERVERS", False);
    const bool announced = PollUntil(kDeadline, [&] {
      return !Property32(session_.Raw(), DefaultRootWindow(session_.Raw()), servers, XA_ATOM)
                  .empty();
    });
    if (!announced) throw std::runtime_error("uim-xim did not start: " + server_->StandardError());
  }

  std::unique_ptr<ChildProcess> server_;
};

TEST_P(InputMethodServer, TextTypedThroughTheServerReachesTheField) {
  const bool server_runs = GetParam();
  Keyboard keyboard(session_, kServerKeys);
  if (server_runs) StartServer();
  Environment environment = kUtf8CharacterLocale;
  environment["XMODIFIERS"] = "@im=uim";
  Launch({.environment = environment});
  MainWindow();
  Click(kEditTimeCanvas);
  // With the server, wait until the program has connected to it.
  if (server_runs) {
    ASSERT_TRUE(WaitForInputMethod(keyboard, session_, [&] { return Read(kEditTimeCanvas); }));
  }
  session_.PressKey(XK_a, {XK_Control_L});
  keyboard.Press(kServerKeys);
  // Without the server the user named there is no input method at all, and the dead key
  // types its accent alone: the composed letter comes from the server.
  EXPECT_EQ(Read(kEditTimeCanvas), server_runs ? "hié" : "hi´e");
  if (server_runs) {
    EXPECT_TRUE(server_->Running()) << server_->StandardError();
  }
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Server, InputMethodServer, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Running" : "Absent"; });

// The ink of a single-line field holding one character and the caret after it.
struct FieldInk {
  std::vector<Point> glyph;  // relative to the field's area
  int caret_left = -1;       // the caret's first column, -1 when none shows
};

bool IsInk(Rgb pixel) { return std::min({pixel.red, pixel.green, pixel.blue}) < 200; }
bool IsBlack(Rgb pixel) { return pixel.red < 40 && pixel.green < 40 && pixel.blue < 40; }

// The caret is the tallest solid black column of the field's inside; glyphs are shorter than
// the line it spans.
FieldInk ReadFieldInk(const Screenshot& shot, Rect inside) {
  FieldInk ink;
  int tallest = 0;
  for (int x = inside.x; x < inside.x + inside.width; ++x) {
    int run = 0;
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
      run = IsBlack(shot.At({x, y})) ? run + 1 : 0;
      if (run > tallest) {
        tallest = run;
        ink.caret_left = x - inside.x;
      }
    }
  }
  // A caret is two columns wide; the tallest run is found in its first.
  for (int x = inside.x; x < inside.x + inside.width; ++x) {
    if (x - inside.x >= ink.caret_left && x - inside.x <= ink.caret_left + 1) continue;
    for (int y = inside.y; y < inside.y + inside.height; ++y) {
      if (IsInk(shot.At({x, y}))) ink.glyph.push_back({x - inside.x, y - inside.y});
    }
  }
  return ink;
}

class FallbackGlyph : public ProgramFixture {
 protected:
  // Pastes `text` into EditTimeMatrix over its selected text and returns the field's ink once
  // the pasted text and the caret show.
  FieldInk PasteAndLook(const std::string& text) {
    session_.OwnClipboard(text);
    Click(kEditTimeMatrix);
    session_.PressKey(XK_a, {XK_Control_L});
    session_.PressKey(XK_v, {XK_Control_L});
    EXPECT_TRUE(session_.WaitForClipboardRead());
    const Rect field = OnScreen(kEditTimeMatrix);
    // Inside the field's sunken frame.
    const Rect inside{field.x + 3, field.y + 3, field.width - 6, field.height - 6};
    FieldInk ink;
    PollUntil(kDeadline, [&] {
      ink = ReadFieldInk(session_.Capture(inside), inside);
      // The "0" it held is narrow; a wide character has ink over several columns.
      return !ink.glyph.empty() && ink.caret_left > 0;
    });
    return ink;
  }

  // The last column of the selection's highlight in the field (all of its text selected), -1
  // when none shows within the deadline.
  int SelectionEnd() {
    const Rect field = OnScreen(kEditTimeMatrix);
    const Rect inside{field.x + 3, field.y + 3, field.width - 6, field.height - 6};
    int end = -1;
    PollUntil(kDeadline, [&] {
      const Screenshot shot = session_.Capture(inside);
      for (int x = inside.x; x < inside.x + inside.width; ++x) {
        for (int y = inside.y; y < inside.y + inside.height; ++y) {
          const Rgb pixel = shot.At({x, y});
          if (pixel.blue > pixel.red + 60 && pixel.blue > pixel.green + 30) end = x - inside.x;
        }
      }
      return end >= 0;
    });
    return end;
  }
};

TEST_F(FallbackGlyph, CharactersTheFaceLacksDrawAsTheirOwnGlyphsWithCaretAndSelectionRightAfter) {
  Launch({.environment = kUtf8CharacterLocale});
  MainWindow();
  // Reading a field out selects all of its text (Ctrl+A), which then shows highlighted.
  const FieldInk first = PasteAndLook("漢");
  EXPECT_EQ(Read(kEditTimeMatrix), "漢");
  const int first_selection_end = SelectionEnd();
  session_.PressKey(XK_End);
  const FieldInk second = PasteAndLook("字");
  EXPECT_EQ(Read(kEditTimeMatrix), "字");
  const int second_selection_end = SelectionEnd();

  for (const auto& [ink, selection_end] :
       {std::pair(&first, first_selection_end), std::pair(&second, second_selection_end)}) {
    ASSERT_FALSE(ink->glyph.empty());
    ASSERT_GT(ink->caret_left, 0);
    const auto [left, right] = std::minmax_element(ink->glyph.begin(), ink->glyph.end(),
                                                   [](Point a, Point b) { return a.x < b.x; });
    // A CJK glyph is about as wide as the face is high (11 pixels here).
    EXPECT_GE(right->x - left->x + 1, 8);
    // The caret stands right after the glyph: not inside it, not past a gap.
    EXPECT_LT(right->x, ink->caret_left);
    EXPECT_LE(ink->caret_left - right->x, 3);
    // So does the end of the selection.
    EXPECT_GE(selection_end, right->x);
    EXPECT_LE(selection_end - right->x, 3);
  }
  // The face's missing-glyph box is the same for every character it lacks; two glyphs are not.
  EXPECT_NE(first.glyph, second.glyph);
  ExpectCloseEndsCleanly();
}

}  // namespace
}  // namespace e2e
