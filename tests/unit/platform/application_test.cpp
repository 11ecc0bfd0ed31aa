/*
 * Checks the application object, its message boxes and its shutdown against a NullBackend, which
 * records each box for the test to read. The Application pointer, the last error and the quit
 * message are global state, so the tests limit the object's lifetime or reset these values around
 * the calls they check.
 */
#include "platform/forms/application.h"

#include <gtest/gtest.h>

#include <string_view>

#include "platform/forms/null_backend.h"
#include "platform/system/last_error.h"

namespace platform {
namespace {

TEST(WithClosingFullStop, AddsAFullStopOnlyAfterACharacterThatSortsAfterIt) {
  struct Case {
    std::string_view message;
    std::string_view shown;
  };
  // The last byte has to be compared as unsigned: 0x9F, the end of U+00DF, sorts after '.' (0x2E),
  // but as a signed char it would be negative and get no full stop. The empty message has no last
  // character and stays empty.
  constexpr Case kCases[] = {
      {"", ""},
      {"Done.", "Done."},
      {".", "."},
      // '!', ',', '-', ')', a blank and a line break all sort before '.'.
      {"Stop!", "Stop!"},
      {"a,", "a,"},
      {"x-", "x-"},
      {"(see above)", "(see above)"},
      {"trailing ", "trailing "},
      {"line\n", "line\n"},
      // '/', digits and letters sort after it.
      {"path/", "path/."},
      {"Code: 6", "Code: 6."},
      {"The handle is invalid", "The handle is invalid."},
      {"Z", "Z."},
      // Characters of more than one byte: U+00DF, U+20AC, U+2026.
      {"Ma\xC3\x9F", "Ma\xC3\x9F."},
      {"Preis \xE2\x82\xAC", "Preis \xE2\x82\xAC."},
      {"wait\xE2\x80\xA6", "wait\xE2\x80\xA6."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << '"' << c.message << '"');
    EXPECT_EQ(WithClosingFullStop(std::string(c.message)), c.shown);
  }
}

TEST(TApplication, RegistersItselfWhileItLives) {
  // Declared before the application, which refers to it, so that it is destroyed after it.
  NullBackend backend;
  {
    TApplication app(backend);
    EXPECT_EQ(Application, &app);
    EXPECT_EQ(&app.WindowBackend(), &backend);
    EXPECT_FALSE(app.Title().empty());
  }
  EXPECT_EQ(Application, nullptr);
}

TEST(TApplication, ShowExceptionShowsOneErrorBoxTitledWithTheApplication) {
  NullBackend backend;
  TApplication app(backend);
  app.SetTitle("RGB");

  app.ShowException("Out of paper");

  ASSERT_EQ(backend.Messages().size(), 1u);
  const NullBackend::ShownMessage& shown = backend.Messages()[0];
  EXPECT_EQ(shown.text, "Out of paper.");
  EXPECT_EQ(shown.caption, "RGB");
  EXPECT_EQ(shown.type & MB_ICONERROR, MB_ICONERROR);
  EXPECT_EQ(shown.owner, nullptr) << "no main form yet";
}

TEST(TApplication, TerminatePostsQuitOnlyWhenEveryCheckAgrees) {
  NullBackend backend;
  TApplication app(backend);
  ClearQuitMessage();
  bool allow = false;
  int asked = 0;
  // The check captures by reference, so the test can change its answer between the two Terminate
  // calls. A refusal is not final: the second call asks again.
  app.AddTerminateCheck([&] {
    ++asked;
    return allow;
  });

  app.Terminate();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(QuitMessagePosted());
  EXPECT_FALSE(app.Terminated());

  allow = true;
  app.Terminate();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(QuitMessagePosted());
  EXPECT_EQ(QuitExitCode(), 0);
  EXPECT_TRUE(app.Terminated());
  ClearQuitMessage();
}

TEST(MessageBoxA, FailsWithoutAnApplicationOrForAnUnknownOwner) {
  // No application exists yet, so even a null owner fails here; once one does, the same call
  // returns IDOK.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(MessageBoxA(HWND{}, "text", "caption", MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

  NullBackend backend;
  TApplication app(backend);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(MessageBoxA(HWND{0xDEAD0}, "text", "caption", MB_OK), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_TRUE(backend.Messages().empty());

  EXPECT_EQ(MessageBoxA(HWND{}, "text", "caption", MB_OK), IDOK);
  ASSERT_EQ(backend.Messages().size(), 1u);
  EXPECT_EQ(backend.Messages()[0].text, "text") << "the box itself adds nothing";
}

}  // namespace
}  // namespace platform
