// The backend's door from the toolkit: every call from the toolkit keeps what it throws in the
// backend's session and hands it on from our own loop (to the error box, or out to the entry when
// the program cannot go on); and the toolkit's options are set without its preference files.
#include "platform/fltk/toolkit_entry.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/fltk/fltk_backend.h"
#include "platform/fltk/session.h"
#include "platform/fltk/toolkit_options.h"
#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "tests/support/private_x_server.h"
#include "tests/support/scoped_variable.h"

namespace {

using platform::fltk::CallFromToolkit;
using platform::fltk::CannotGoOn;
using platform::fltk::HandOnToolkitFailure;
using platform::fltk::ToolkitCannotGoOn;

// The failures are kept by the real backend's session, on a server of the test's own; the
// application that shows them runs on the display-free backend, whose message boxes a test can
// read.
class ToolkitEntry : public ::testing::Test {
 protected:
  ToolkitEntry() { toolkit_.Open(); }
  ~ToolkitEntry() override {
    // Nothing kept may leak into the next test.
    try {
      HandOnToolkitFailure();
    } catch (...) {
    }
  }

  test_support::PrivateXServer server_;
  test_support::ScopedVariable display_{"DISPLAY", server_.DisplayName().c_str()};
  platform::FltkBackend toolkit_;
  platform::NullBackend backend_;
  platform::TApplication application_{backend_};
};

TEST_F(ToolkitEntry, ReturnsTheResultOrTheFailureValueAndNeverThrows) {
  EXPECT_EQ(CallFromToolkit([] { return 7; }, 1), 7);
  EXPECT_EQ(CallFromToolkit([]() -> int { throw std::runtime_error("handler failed"); }, 1), 1);
  EXPECT_NO_THROW(CallFromToolkit([] { throw 42; }));
  static_assert(noexcept(CallFromToolkit([] {})));
}

TEST_F(ToolkitEntry, HandsAnOrdinaryFailureToTheApplicationsErrorBoxOnce) {
  CallFromToolkit([] { throw platform::EWin32Error(6); });
  EXPECT_FALSE(ToolkitCannotGoOn());
  EXPECT_TRUE(backend_.Messages().empty()) << "shown from inside the toolkit's call";
  HandOnToolkitFailure();
  ASSERT_EQ(backend_.Messages().size(), 1u);
  EXPECT_EQ(backend_.Messages()[0].text, "Win32 Error.  Code: 6.\nThe handle is invalid.");
  HandOnToolkitFailure();
  EXPECT_EQ(backend_.Messages().size(), 1u) << "handed on twice";
}

TEST_F(ToolkitEntry, RethrowsAFailureThatEndsTheProgramAheadOfOrdinaryOnes) {
  CallFromToolkit([] { throw std::runtime_error("ordinary"); });
  CallFromToolkit([] { throw CannotGoOn("out of memory: the image cannot be drawn"); });
  CallFromToolkit([] { throw CannotGoOn("a later one"); });
  EXPECT_TRUE(ToolkitCannotGoOn());
  try {
    HandOnToolkitFailure();
    FAIL() << "nothing rethrown";
  } catch (const CannotGoOn& failure) {
    EXPECT_STREQ(failure.what(), "out of memory: the image cannot be drawn");
  }
  EXPECT_FALSE(ToolkitCannotGoOn());
}

TEST_F(ToolkitEntry, AKeptFailureKeepsTheToolkitsWaitFromBlockingUntilHandedOn) {
  ASSERT_EQ(Fl::idle, nullptr);
  CallFromToolkit([] { throw std::runtime_error("while drawing"); });
  EXPECT_NE(Fl::idle, nullptr) << "the loop would block with the failure kept";
  platform::fltk::WaitForToolkitEvents();
  EXPECT_EQ(Fl::idle, nullptr);
}

// The session the backend makes is the one owner of what it changed in the toolkit: when the
// backend goes, the toolkit's own message hooks and raw-event handling are back, and no session
// is left for a later one to trip over.
TEST(BackendSession, PutsBackWhatItChangedInTheToolkitWhenItGoes) {
  test_support::PrivateXServer server;
  const test_support::ScopedVariable display("DISPLAY", server.DisplayName().c_str());
  const auto warning = Fl::warning;
  const auto error = Fl::error;
  const auto fatal = Fl::fatal;
  {
    platform::FltkBackend backend;
    EXPECT_EQ(platform::fltk::Session::Current(), nullptr) << "made before Open";
    backend.Open();
    ASSERT_NE(platform::fltk::Session::Current(), nullptr);
    EXPECT_NE(Fl::error, error);
    EXPECT_NE(Fl::fatal, fatal);
    CallFromToolkit([] { throw std::runtime_error("kept when the session ends"); });
    EXPECT_NE(Fl::idle, nullptr);
  }
  EXPECT_EQ(platform::fltk::Session::Current(), nullptr);
  EXPECT_EQ(Fl::warning, warning);
  EXPECT_EQ(Fl::error, error);
  EXPECT_EQ(Fl::fatal, fatal);
  EXPECT_EQ(Fl::idle, nullptr) << "the kept failure's idle function outlived its session";
}

// Without a display the toolkit still reads its preference files for its options; the backend
// sets them first, and a HOME of its own shows whether anything was written there.
TEST(ToolkitOptions, AreSetWithoutTouchingPreferenceFiles) {
  char home[] = "/tmp/rgb-test-options-XXXXXX";
  ASSERT_NE(mkdtemp(home), nullptr);
  const test_support::ScopedVariable own_home("HOME", home);
  platform::fltk::SetToolkitOptions();
  EXPECT_FALSE(Fl::option(Fl::OPTION_ARROW_FOCUS));
  EXPECT_TRUE(Fl::option(Fl::OPTION_VISIBLE_FOCUS));
  EXPECT_TRUE(Fl::option(Fl::OPTION_DND_TEXT));
  EXPECT_FALSE(Fl::option(Fl::OPTION_FNFC_USES_GTK));
  Fl::option(Fl::OPTION_SHOW_TOOLTIPS, false);
  EXPECT_TRUE(std::filesystem::is_empty(home)) << "the toolkit wrote into HOME";
  std::filesystem::remove_all(home);
}

}  // namespace
