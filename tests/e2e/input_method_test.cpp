// Chinese and Korean typed as their users type them, through ibus (libpinyin, hangul) and fcitx5
// (pinyin), each on the test's own bus and display with the engine the test sets up: what is
// being composed shows in the field at the caret, marked as a composition (underlined or
// reversed), with ibus's candidate window below the field's text at both densities, or, with a
// server that draws the composition itself (fcitx5 over the spot), that window following the
// caret; the commit lands in the field. Ending a composition by Escape, a click elsewhere or Tab
// leaves the fields as it leaves GTK entries: what the engine commits on its reset goes into the
// field the composition was in.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/accessibility_buses.h"
#include "tests/support/input_method_servers.h"
#include "tests/support/program_fixture.h"

namespace e2e {
namespace {

using namespace test_support;

struct Key {
  KeySym key;
  KeySym held = NoSymbol;
};

const std::vector<Key> kNihao = {{XK_n}, {XK_i}, {XK_h}, {XK_a}, {XK_o}};
// 안 then 녕, the second still being composed: ㅇㅏㄴ ㄴㅕㅇ on the standard (two-set) layout.
const std::vector<Key> kAnnyeong = {{XK_d}, {XK_k}, {XK_s}, {XK_s}, {XK_u}, {XK_d}};
const Key kToggleHangul{XK_space, XK_Shift_L};
const Key kToggleFcitx{XK_space, XK_Control_L};

// Presses and releases each key 30 ms apart, as a quick typist's keys come (the toolkit takes a
// release and a press of one key at the same time for key repeat). Typed much faster than any
// person types, ibus over XIM loses a key now and then when the machine is busy.
void Press(XSession& session, const std::vector<Key>& keys) {
  constexpr unsigned long kApartMs = 30;
  Display* display = session.Raw();
  for (const Key& key : keys) {
    const KeyCode code = XKeysymToKeycode(display, key.key);
    const KeyCode held = key.held != NoSymbol ? XKeysymToKeycode(display, key.held) : 0;
    if (code == 0) throw std::runtime_error(std::string("no key for ") + XKeysymToString(key.key));
    if (held != 0) XTestFakeKeyEvent(display, held, True, kApartMs);
    XTestFakeKeyEvent(display, code, True, kApartMs);
    XTestFakeKeyEvent(display, code, False, kApartMs);
    if (held != 0) XTestFakeKeyEvent(display, held, False, kApartMs);
  }
  XSync(display, False);
}

// What a field shows, measured inside its frame: where its ink is, and the longest horizontal
// run of dark pixels, which an underline or a reversed block makes as long as the text it marks
// and a glyph's own strokes do not.
struct FieldLook {
  int left = -1;  // first and last columns with ink (the caret's included), root coordinates
  int right = -1;
  int bottom = -1;  // the lowest row with ink
  int longest_run = 0;
  int Width() const { return left < 0 ? 0 : right - left + 1; }
};

FieldLook LookAt(const Screenshot& shot) {
  const Rect area = shot.Area();
  FieldLook look;
  for (int y = area.y; y < area.y + area.height; ++y) {
    int run = 0;
    for (int x = area.x; x < area.x + area.width; ++x) {
      const Rgb pixel = shot.At({x, y});
      const bool ink = std::min({pixel.red, pixel.green, pixel.blue}) < 160;
      const bool dark = std::max({pixel.red, pixel.green, pixel.blue}) < 100;
      if (ink) {
        look.left = look.left < 0 ? x : std::min(look.left, x);
        look.right = std::max(look.right, x);
        look.bottom = std::max(look.bottom, y);
      }
      run = dark ? run + 1 : 0;
      look.longest_run = std::max(look.longest_run, run);
    }
  }
  return look;
}

// The input methods' own windows: override-redirect windows shown on the root.
std::vector<Rect> Popups(Display* display) {
  std::vector<Rect> popups;
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
    return popups;
  }
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) == 0) continue;
    if (attributes.map_state != IsViewable || !attributes.override_redirect) continue;
    // The servers keep tiny windows of their own mapped.
    if (attributes.width < 20 || attributes.height < 10) continue;
    popups.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
  }
  if (children != nullptr) XFree(children);
  return popups;
}

class InputMethodTyping : public ProgramFixture {
 protected:
  // Starts the program with the user's input method `modifiers` in a UTF-8 character locale at
  // `dpi`, and empties EditTimeCanvas with the keyboard in it.
  void Start(const std::string& modifiers, int dpi = kDesignDpi) {
    Launch({.environment = {{"LC_ALL", std::nullopt},
                            {"LANG", std::nullopt},
                            {"LC_CTYPE", "C.UTF-8"},
                            {"XMODIFIERS", modifiers}},
            .xft_dpi = dpi == kDesignDpi ? std::nullopt : std::optional(std::to_string(dpi))});
    MainWindow(dpi);
    glyph_ = 11 * dpi / kDesignDpi;
  }

  // The field's text, read as a person reads it out (click, Ctrl+A, Ctrl+C), the keys a few
  // milliseconds apart as a person's are: the server hands each back in its own time.
  std::string Read(const DesignedControl& field) {
    return session_.TextCopiedBy([&] {
      Click(field);
      Press(session_, {{XK_a, XK_Control_L}, {XK_c, XK_Control_L}});
    });
  }

  // Starts the program with ibus, and gives the context `engine` once EditTimeCanvas has the
  // keyboard.
  void StartWithIbus(IbusServer& ibus, const IbusEngine& engine, int dpi = kDesignDpi) {
    Start("@im=ibus", dpi);
    Click(kEditTimeCanvas);
    if (!PollUntil(kDeadline, [&] { return ibus.ContextFocused(); })) {
      throw std::runtime_error("the program's context never had the keyboard: " + ibus.Errors());
    }
    ibus.UseEngine(engine);
  }

  void StartWithFcitx(Fcitx5Server& fcitx) {
    Start("@im=fcitx");
    Click(kEditTimeCanvas);
    if (!PollUntil(kDeadline, [&] { return fcitx.ContextFocused("rgb-test"); })) {
      throw std::runtime_error("the program's context never had the keyboard: " + fcitx.Errors());
    }
  }

  // Types `keys` into the focused `field`, expects them composed there as `characters`
  // characters, commits with Space and expects `committed` in the field.
  void ExpectComposedThenCommitted(const DesignedControl& field, const std::vector<Key>& keys,
                                   int characters, const std::string& committed) {
    Press(session_, keys);
    EXPECT_TRUE(ShowsComposition(field, characters));
    Press(session_, {{XK_space}});
    EXPECT_TRUE(ShowsNoComposition(field));
    EXPECT_EQ(Read(field), committed);
  }

  // Empties `field` with the keyboard in it. Keys typed while the daemon makes a context's
  // engine may be lost, so the keys go again until the field shows nothing but the caret.
  void Empty(const DesignedControl& field) {
    Click(field);
    const bool emptied = PollUntil(
        kDeadline,
        [&] {
          Press(session_, {{XK_a, XK_Control_L}, {XK_BackSpace}});
          return PollUntil(milliseconds(500), [&] { return Look(field).Width() <= 3; });
        },
        milliseconds(0));
    if (!emptied) throw std::runtime_error(std::string(field.name) + " did not empty");
  }

  FieldLook Look(const DesignedControl& field) {
    const Rect frame = OnScreen(field);
    return LookAt(session_.Capture({frame.x + 3, frame.y + 3, frame.width - 6, frame.height - 6}));
  }

  // Waits until `field` shows a composition of `characters` characters: ink as wide as they
  // are, marked by an underline or a reversed block at least one character long.
  ::testing::AssertionResult ShowsComposition(const DesignedControl& field, int characters) {
    FieldLook look;
    const bool shown = PollUntil(kDeadline, [&] {
      look = Look(field);
      return look.Width() >= characters * glyph_ * 8 / 10 && look.longest_run >= glyph_ * 8 / 10;
    });
    if (shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << field.name << " shows ink " << look.Width()
                                         << " wide, marked over " << look.longest_run << " pixels";
  }

  // Waits until the field shows its text unmarked, nothing being composed in it.
  ::testing::AssertionResult ShowsNoComposition(const DesignedControl& field) {
    FieldLook look;
    if (PollUntil(kDeadline, [&] { return (look = Look(field)).longest_run < glyph_ * 8 / 10; })) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << field.name << " still marked over " << look.longest_run << " pixels";
  }

  // Keys reach an engine only some time after its context has the keyboard (the daemon makes
  // the context's engine then); before, they come back untouched and type themselves. So the
  // test types `probe` into the emptied `field` until the engine composes it (in the field, or
  // in a window of its own), then takes it back and empties the field again. Between tries
  // `again` may ask the daemon once more.
  void WaitForEngine(
      const DesignedControl& field, const std::vector<Key>& probe,
      const std::function<void()>& again = [] {}) {
    server_windows_ = Popups(session_.Raw());
    const auto composing = [&] {
      if (Look(field).longest_run >= glyph_ * 8 / 10) return true;
      for (const Rect& popup : Popups(session_.Raw())) {
        if (std::find(server_windows_.begin(), server_windows_.end(), popup) ==
            server_windows_.end()) {
          return true;
        }
      }
      return false;
    };
    // BackSpace takes the composition back a letter at a time, as Escape does not everywhere
    // (ibus-hangul leaves Hangul for Latin on Escape).
    const auto drop = [&] {
      for (int letter = 0; letter < 10 && composing(); ++letter) {
        Press(session_, {{XK_BackSpace}});
        PollUntil(milliseconds(500), [&] { return !composing(); });
      }
      Empty(field);
      return PollUntil(kDeadline, [&] { return !composing(); });
    };
    const bool composed = PollUntil(
        kDeadline,
        [&] {
          Press(session_, probe);
          if (PollUntil(kDeadline / 3, composing)) return true;
          drop();
          again();
          return false;
        },
        milliseconds(0));
    ASSERT_TRUE(composed) << "the engine never took the keys";
    ASSERT_TRUE(drop());
  }

  // A window of the input method's that opens by `field`: its left edge within a few characters
  // of the field's and its top between the field's top and a character below the field.
  std::optional<Rect> PopupBy(const DesignedControl& field) {
    const Rect area = OnScreen(field);
    std::optional<Rect> found;
    PollUntil(kDeadline, [&] {
      for (const Rect& popup : Popups(session_.Raw())) {
        if (popup.x >= area.x - 3 * glyph_ && popup.x <= area.x + area.width && popup.y >= area.y &&
            popup.y <= area.y + area.height + glyph_) {
          found = popup;
        }
      }
      return found.has_value();
    });
    return found;
  }

  // A window of the input method's that was not shown in `before` and stands `where` it should,
  // waiting for one: a server may map its window where the last composition was and move it
  // once it has read the new caret. Without one, the window last seen that was new, if any.
  std::optional<Rect> NewPopup(const std::vector<Rect>& before,
                               const std::function<bool(const Rect&)>& where) {
    std::optional<Rect> seen;
    const bool found = PollUntil(kDeadline, [&] {
      for (const Rect& popup : Popups(session_.Raw())) {
        if (std::find(before.begin(), before.end(), popup) != before.end()) continue;
        seen = popup;
        if (where(popup)) return true;
      }
      return false;
    });
    return found ? seen : std::nullopt;
  }

  accessibility_tests::SessionBus bus_;
  // The servers' own windows shown before anything was composed.
  std::vector<Rect> server_windows_;
  int glyph_ = 11;  // a CJK character's width, about the face's pixel size
};

class IbusPinyinAtDensity : public InputMethodTyping, public ::testing::WithParamInterface<int> {};

TEST_P(IbusPinyinAtDensity, ComposesInTheFieldWithTheCandidatesBelowItsTextAndCommits) {
  const int dpi = GetParam();
  IbusServer ibus(bus_, DisplayName(), session_.Raw(), kLibpinyin);
  StartWithIbus(ibus, kLibpinyin, dpi);
  WaitForEngine(kEditTimeCanvas, {{XK_n}, {XK_i}}, [&] { ibus.UseEngine(kLibpinyin); });

  Press(session_, kNihao);
  EXPECT_TRUE(ShowsComposition(kEditTimeCanvas, 2));
  const std::optional<Rect> candidates = PopupBy(kEditTimeCanvas);
  ASSERT_TRUE(candidates.has_value()) << "no candidate window by the field; shown: " << [&] {
    std::string shown;
    for (const Rect& popup : Popups(session_.Raw())) shown += ::testing::PrintToString(popup) + " ";
    return shown;
  }();
  const FieldLook composing = Look(kEditTimeCanvas);
  // Below every row of the field's text, the composition's underline included, and beside the
  // field, not somewhere else on the screen.
  EXPECT_GT(candidates->y, composing.bottom) << *candidates;
  EXPECT_LE(candidates->y, OnScreen(kEditTimeCanvas).y + OnScreen(kEditTimeCanvas).height + 4);
  EXPECT_LE(std::abs(candidates->x - composing.left), 3 * glyph_) << *candidates;

  Press(session_, {{XK_space}});
  EXPECT_TRUE(ShowsNoComposition(kEditTimeCanvas));
  EXPECT_EQ(Read(kEditTimeCanvas), "你好");

  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Densities, IbusPinyinAtDensity, ::testing::Values(96, 144),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param); });

TEST_F(InputMethodTyping, IbusHangulComposesSyllablesInTheFieldAndCommits) {
  IbusServer ibus(bus_, DisplayName(), session_.Raw(), kHangul);
  StartWithIbus(ibus, kHangul);
  // The engine starts in Latin; Shift+Space switches it to Hangul.
  WaitForEngine(kEditTimeCanvas, {kToggleHangul, {XK_d}}, [&] { ibus.UseEngine(kHangul); });
  // 안 committed, 녕 composed after it; Space commits the syllable and is typed after it.
  ExpectComposedThenCommitted(kEditTimeCanvas, kAnnyeong, 2, "안녕 ");
  ExpectCloseEndsCleanly();
}

TEST_F(InputMethodTyping, IbusEscapeBackSpaceAndAClickElsewhereEndACompositionAsInGtk) {
  IbusServer ibus(bus_, DisplayName(), session_.Raw(), kLibpinyin);
  StartWithIbus(ibus, kLibpinyin);
  WaitForEngine(kEditTimeCanvas, {{XK_n}, {XK_i}}, [&] { ibus.UseEngine(kLibpinyin); });
  Empty(kEditMatrixMS);
  Click(kEditTimeCanvas);

  // BackSpace takes back a letter of the composition, not a character of the field; Escape
  // drops what is left, committing nothing.
  Press(session_, kNihao);
  ASSERT_TRUE(ShowsComposition(kEditTimeCanvas, 2));
  Press(session_, {{XK_BackSpace}});
  EXPECT_TRUE(ShowsComposition(kEditTimeCanvas, 2));
  Press(session_, {{XK_Escape}});
  EXPECT_TRUE(PollUntil(kDeadline, [&] { return Look(kEditTimeCanvas).Width() <= 3; }));

  // A click into another field ends the composition (the engine drops it on its reset), and
  // the new field composes and commits on its own.
  Press(session_, kNihao);
  ASSERT_TRUE(ShowsComposition(kEditTimeCanvas, 2));
  Click(kEditMatrixMS);
  EXPECT_TRUE(PollUntil(kDeadline, [&] { return Look(kEditTimeCanvas).Width() <= 3; }));
  ExpectComposedThenCommitted(kEditMatrixMS, kNihao, 2, "你好");
  // Empty, without the caret: a read through the clipboard would wait in vain.
  EXPECT_EQ(Look(kEditTimeCanvas).Width(), 0);

  // The composition shows beside the selection, and the commit takes the selection's place, as
  // typing does.
  Click(kEditMatrixMS);
  Press(session_, {{XK_a, XK_Control_L}});
  ExpectComposedThenCommitted(kEditMatrixMS, kNihao, 4, "你好");
  ExpectCloseEndsCleanly();
}

// ibus-hangul commits the syllable being composed when its context is reset: on a click into
// another field, or Tab to the next, that syllable goes into the field it was composed in.
TEST_F(InputMethodTyping, IbusHangulCommitsIntoTheFieldItComposedInWhenTheFocusMoves) {
  IbusServer ibus(bus_, DisplayName(), session_.Raw(), kHangul);
  StartWithIbus(ibus, kHangul);
  WaitForEngine(kEditTimeCanvas, {kToggleHangul, {XK_d}}, [&] { ibus.UseEngine(kHangul); });
  for (const DesignedControl* field : {&kEditTimeMatrix, &kEditMatrixMS}) Empty(*field);
  Click(kEditTimeCanvas);

  Press(session_, {{XK_d}, {XK_k}});  // 아
  ASSERT_TRUE(ShowsComposition(kEditTimeCanvas, 1));
  Click(kEditMatrixMS);
  // The syllable shows committed, unmarked, before the user goes on.
  EXPECT_TRUE(ShowsNoComposition(kEditTimeCanvas));
  EXPECT_TRUE(
      PollUntil(kDeadline, [&] { return Look(kEditTimeCanvas).Width() >= glyph_ * 8 / 10; }));

  Click(kEditTimeMatrix);
  Press(session_, {{XK_r}, {XK_k}});  // 가
  ASSERT_TRUE(ShowsComposition(kEditTimeMatrix, 1));
  Press(session_, {{XK_Tab}});
  EXPECT_TRUE(ShowsNoComposition(kEditTimeMatrix));
  EXPECT_TRUE(
      PollUntil(kDeadline, [&] { return Look(kEditTimeMatrix).Width() >= glyph_ * 8 / 10; }));

  EXPECT_EQ(Read(kEditTimeCanvas), "아");
  EXPECT_EQ(Read(kEditTimeMatrix), "가");
  EXPECT_EQ(Look(kEditMatrixMS).Width(), 0);
  ExpectCloseEndsCleanly();
}

TEST_F(InputMethodTyping, Fcitx5OnTheSpotComposesInTheFieldAndCommits) {
  Fcitx5Server fcitx(bus_, DisplayName(), session_.Raw(), Fcitx5Server::Style::kOnTheSpot);
  StartWithFcitx(fcitx);
  // Every new context starts with the keyboard layout; Ctrl+Space turns pinyin on.
  WaitForEngine(kEditTimeCanvas, {kToggleFcitx, {XK_n}, {XK_i}});
  // fcitx5 shows the letters typed ("ni hao") until the choice is made.
  ExpectComposedThenCommitted(kEditTimeCanvas, kNihao, 2, "你好");
  ExpectCloseEndsCleanly();
}

// By default fcitx5 offers XIM programs only the over-the-spot style: it draws the composition
// in its own window, which must stand below the caret's line and move with the caret.
TEST_F(InputMethodTyping, Fcitx5OverTheSpotWindowFollowsTheCaret) {
  Fcitx5Server fcitx(bus_, DisplayName(), session_.Raw(), Fcitx5Server::Style::kOverTheSpot);
  StartWithFcitx(fcitx);
  WaitForEngine(kEditTimeCanvas, {kToggleFcitx, {XK_n}, {XK_i}});

  std::vector<int> lefts;
  for (int round = 0; round < 2; ++round) {
    const FieldLook text = Look(kEditTimeCanvas);
    const std::vector<Rect> before = Popups(session_.Raw());
    Press(session_, kNihao);
    // Below the field's text; the second time, 你好 went in between, so about two characters
    // further right than the first.
    const std::optional<Rect> window = NewPopup(before, [&](const Rect& popup) {
      return popup.y > text.bottom && (lefts.empty() || popup.x - lefts[0] >= 2 * glyph_ * 8 / 10);
    });
    ASSERT_TRUE(window.has_value()) << "no composition window below the caret; shown: " << [&] {
      std::string shown;
      for (const Rect& popup : Popups(session_.Raw())) {
        shown += ::testing::PrintToString(popup) + " ";
      }
      return shown + "below row " + std::to_string(text.bottom);
    }();
    // The field itself shows no composition: its text is as it was.
    EXPECT_EQ(Look(kEditTimeCanvas).Width(), text.Width());
    lefts.push_back(window->x);
    Press(session_, {{XK_space}});
    ASSERT_TRUE(PollUntil(kDeadline, [&] { return Look(kEditTimeCanvas).Width() > text.Width(); }));
    // The window goes once the composition is committed.
    ASSERT_TRUE(PollUntil(kDeadline, [&] {
      const std::vector<Rect> shown = Popups(session_.Raw());
      return std::find(shown.begin(), shown.end(), *window) == shown.end();
    }));
  }
  EXPECT_EQ(Read(kEditTimeCanvas), "你好你好");
  ExpectCloseEndsCleanly();
}

}  // namespace
}  // namespace e2e
