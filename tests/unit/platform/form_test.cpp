/*
 * Checks how forms load, how button clicks report errors and when images ask to be painted, all
 * against a backend that records messages, invalidations and repaints. Most tests make a
 * NullBackend, a TApplication on top of it and then a form, either through CreateForm or by
 * constructing a ProbeForm and calling Create with a density. They act on the loaded controls and
 * read the outcome from the form's fields and the backend's records. Locals are destroyed in
 * reverse order, so a local form goes before its application, and the application before the
 * backend.
 */
#include "platform/forms/form.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "platform/system/exception.h"
#include "tests/support/probe_form.h"
#include "tests/unit/support/owner_form.h"

namespace platform {
namespace {

using test_support::kProbeControls;
using test_support::kProbeLayout;
using test_support::ProbeForm;
using test_support::ProbeLayout;

// Each layout carries a single fault, so the error can only come from the fault its row describes.
// Create has to report it by throwing EReadError with the offending names in the message.
TEST(TForm, LoadingALayoutWithAnUnknownNameFailsNamingIt) {
  static constexpr std::array kUnknownHandler = {
      ControlLayout{"Button1", ControlClass::TButton, 8, 8, 80, 25, "Go", 0, nullptr, "Vanish"}};
  static constexpr std::array kUnknownField = {
      ControlLayout{"Ghost", ControlClass::TEdit, 8, 40, 60, 21, "0", 1}};
  // The name matches a field of the form, but that field is an edit and the layout declares a
  // button.
  static constexpr std::array kWrongClass = {
      ControlLayout{"Edit1", ControlClass::TButton, 8, 40, 60, 21, "0", 1}};
  static constexpr std::array kClickOnALabel = {
      ControlLayout{"Label1", ControlClass::TStaticText, 8, 70, 30, 17, "ms", 2, nullptr, "Run"}};
  static constexpr FormLayout kUnknownHandlerLayout = ProbeLayout(kUnknownHandler, "");
  static constexpr FormLayout kUnknownFieldLayout = ProbeLayout(kUnknownField, "");
  static constexpr FormLayout kWrongClassLayout = ProbeLayout(kWrongClass, "");
  static constexpr FormLayout kClickOnALabelLayout = ProbeLayout(kClickOnALabel, "");
  // With no controls at all, the form's own create handler is the one name left to fail on.
  static constexpr FormLayout kUnknownCreateLayout = ProbeLayout({}, "Missing");

  struct Case {
    const FormLayout* layout;
    // Both texts must occur in the message. A row repeats its text where there is just one name to
    // look for.
    std::string_view named[2];
  };
  const Case kCases[] = {
      {&kUnknownHandlerLayout, {"Vanish", "Button1"}},
      {&kUnknownFieldLayout, {"Ghost", "Ghost"}},
      {&kWrongClassLayout, {"Edit1", "Edit1"}},
      {&kClickOnALabelLayout, {"Label1", "OnClick"}},
      {&kUnknownCreateLayout, {"Missing", "OnCreate"}},
  };
  NullBackend backend;
  TApplication app(backend);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.named[0]);
    ProbeForm form(*c.layout);
    // The message is inspected, so the exception is caught by hand. One of another type is not
    // caught here and fails the test by escaping.
    try {
      form.Create(app, 96);
      ADD_FAILURE() << "the layout loaded";
    } catch (const EReadError& error) {
      for (const std::string_view name : c.named) {
        EXPECT_NE(error.Message().find(name), std::string::npos) << error.Message();
      }
    }
    EXPECT_EQ(form.Peer(), nullptr) << "no window is made for a broken layout";
  }
  // Loading errors go to the caller of Create, while handler errors become messages. One entry
  // here would mean the two paths had been mixed.
  EXPECT_TRUE(backend.Messages().empty()) << "a broken layout is not an event-handler error";
}

// Controls() must keep the layout's order, because the loop pairs both lists by index. Loading
// also has to set the form's own pointers and bind the handler named in the layout.
TEST(TForm, LoadsControlsInLayoutOrderAndFindsThemByName) {
  NullBackend backend;
  TApplication app(backend);
  ProbeForm* form = nullptr;
  // CreateForm fills in the pointer passed to it, and the first form made this way becomes the
  // main form.
  app.CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(app.MainForm(), form);

  ASSERT_EQ(form->Controls().size(), kProbeControls.size());
  for (std::size_t i = 0; i < kProbeControls.size(); ++i) {
    EXPECT_EQ(form->Controls()[i]->Name(), kProbeControls[i].name);
    EXPECT_EQ(form->FindControl(kProbeControls[i].name), form->Controls()[i]);
  }
  // Looking up an unknown name gives null and does not throw, unlike an unknown name met while
  // loading.
  EXPECT_EQ(form->FindControl("Image2"), nullptr);
  EXPECT_EQ(form->image, form->FindControl("Image1"));
  EXPECT_TRUE(static_cast<bool>(form->button->OnClick));
}

// The field ends at 150 + 60 = 210 across and 100 + 30 = 130 down, past 192 and 123, so the client
// area has to grow on both axes. The bounds are read back from the control after Create, so the
// comparison also holds at 144 pixels per inch, where sizes are scaled by 1.5.
TEST(TForm, ClientAreaHoldsEveryControl) {
  // The edit field reaches past the design's client area (192 x 123 inside the frame).
  static constexpr std::array kOverhanging = {
      ControlLayout{"Edit1", ControlClass::TEdit, 150, 100, 60, 30, "0", 1}};
  static constexpr FormLayout kLayout = ProbeLayout(kOverhanging, "");
  NullBackend backend;
  TApplication app(backend);
  for (const int pixels_per_inch : {96, 144}) {
    SCOPED_TRACE(pixels_per_inch);
    ProbeForm form(kLayout);
    form.Create(app, pixels_per_inch);
    EXPECT_GE(form.ClientWidth(), form.edit->Left() + form.edit->Width());
    EXPECT_GE(form.ClientHeight(), form.edit->Top() + form.edit->Height());
  }
}

TEST(TButton, ClickRunsTheHandlerWithTheButtonAsSender) {
  NullBackend backend;
  TApplication app(backend);
  ProbeForm* form = nullptr;
  app.CreateForm(form);

  form->button->Click();

  EXPECT_EQ(form->runs, 1);
  EXPECT_EQ(form->last_sender, form->button);
  EXPECT_TRUE(backend.Messages().empty());
}

TEST(TButton, AnExceptionFromTheHandlerIsShownOnceAndGoesNoFurther) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string_view shown;
  };
  // The expected texts pin the wording too: "Out of paper" gains a full stop, while "disk full!"
  // already ends in a mark and stays as it is. A thrown int carries no text, so a fixed sentence
  // stands in for it.
  const Case kCases[] = {
      {"class library error", [] { throw EInvalidOperation("Out of paper"); }, "Out of paper."},
      {"OS error", [] { throw EWin32Error(ERROR_INVALID_HANDLE); },
       "Win32 Error.  Code: 6.\nThe handle is invalid."},
      {"standard exception", [] { throw std::runtime_error("disk full!"); }, "disk full!"},
      {"anything else", [] { throw 42; }, "Unknown exception."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new backend for each case starts the message list empty, so the counts below belong to
    // this case alone.
    NullBackend backend;
    TApplication app(backend);
    ProbeForm* form = nullptr;
    app.CreateForm(form);
    form->on_run = c.raise;

    form->button->Click();

    EXPECT_EQ(form->runs, 1);
    ASSERT_EQ(backend.Messages().size(), 1u);
    const NullBackend::ShownMessage& shown = backend.Messages()[0];
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.caption, app.Title());
    // Masking leaves the other bits of the type free, such as the choice of buttons.
    EXPECT_EQ(shown.type & MB_ICONERROR, MB_ICONERROR);
    EXPECT_EQ(shown.owner, form);

    // The application carries on: the next click runs and shows its own error.
    form->button->Click();
    EXPECT_EQ(form->runs, 2);
    EXPECT_EQ(backend.Messages().size(), 2u);
  }
}

// Nobody shows an error without an application: the handler's exception goes to the caller
// rather than vanishing.
TEST(TButton, WithoutAnApplicationTheHandlersExceptionReachesTheCaller) {
  // The case means something only while no application is registered. With one present, the click
  // would show the error and nothing would reach the caller.
  ASSERT_EQ(Application, nullptr);
  TForm owner(test_support::kOwnerLayout);
  TButton button(owner, "Loose");
  int runs = 0;
  button.OnClick = [&runs](TObject*) {
    ++runs;
    throw EInvalidOperation("Out of paper");
  };

  EXPECT_THROW(button.Click(), EInvalidOperation);
  EXPECT_EQ(runs, 1);
}

// The first change after a paint invalidates the peer, and further changes stay silent until the
// next paint. Ten pixels, a repaint, ten more pixels, a paint by the peer and one last pixel
// therefore make three invalidations, not 21.
TEST(TImage, InvalidatesItsPeerOncePerPaintedState) {
  NullBackend backend;
  TApplication app(backend);
  ProbeForm* form = nullptr;
  app.CreateForm(form);
  ASSERT_NE(form->image->Peer(), nullptr);
  TCanvas* canvas = form->image->Canvas();
  // Creating the form may already have invalidated something, so later counts are taken relative
  // to this one.
  const int invalidations = backend.Invalidations();

  for (int x = 0; x < 10; ++x) canvas->SetPixels(x, 0, clRed);
  EXPECT_EQ(backend.Invalidations(), invalidations + 1);
  EXPECT_TRUE(form->image->Invalid());

  form->image->Repaint();
  EXPECT_EQ(backend.Repaints(), 1);
  EXPECT_FALSE(form->image->Invalid());

  for (int x = 0; x < 10; ++x) canvas->SetPixels(x, 1, clBlue);
  EXPECT_EQ(backend.Invalidations(), invalidations + 2);

  // A paint the peer makes on its own (an expose, an idle redraw) counts as much as Repaint.
  form->image->Painted();
  canvas->SetPixels(0, 2, clGreen);
  EXPECT_EQ(backend.Invalidations(), invalidations + 3);
}

// Asking the image for a canvas must not create a bitmap as a side effect, whereas asking the
// picture for its bitmap does supply one.
TEST(TImage, CanvasNeedsABitmap) {
  static constexpr std::array kImageOnly = {
      ControlLayout{"Image1", ControlClass::TImage, 100, 8, 40, 30}};
  static constexpr FormLayout kLayout = ProbeLayout(kImageOnly, "");
  NullBackend backend;
  TApplication app(backend);
  ProbeForm form(kLayout);
  form.Create(app, 96);

  // Without a bitmap there is no canvas: asking for one throws, and nothing is made or changed.
  EXPECT_THROW(form.image->Canvas(), EInvalidOperation);
  EXPECT_FALSE(form.image->Picture()->HasUnseenChange());
  EXPECT_EQ(form.image->Picture()->Graphic(), nullptr);

  // Graphic() was null just above, so this call provides the bitmap. From here on the image hands
  // out that bitmap's own canvas.
  TBitmap* bitmap = form.image->Picture()->Bitmap();
  EXPECT_EQ(form.image->Canvas(), bitmap->Canvas());
}

}  // namespace
}  // namespace platform
