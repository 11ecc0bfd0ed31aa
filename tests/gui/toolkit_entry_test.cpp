// The backend's side of the toolkit without a display: every call from the toolkit keeps what
// it throws and hands it on from our own loop (to the error box, or out to the entry when the
// program cannot go on), and the toolkit's options are set without its preference files.
#include "platform/fltk/toolkit_entry.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/fltk/toolkit_options.h"
#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "tests/support/scoped_variable.h"

namespace {

using platform::fltk::CallFromToolkit;
using platform::fltk::CannotGoOn;
using platform::fltk::HandOnToolkitFailure;
using platform::fltk::ToolkitCannotGoOn;

class ToolkitEntry : public ::testing::Test {
 protected:
  ~ToolkitEntry() override {
    // Nothing kept may leak into the next test.
    try {
      HandOnToolkitFailure();
    } catch (...) {
    }
  }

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
