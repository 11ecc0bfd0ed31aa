// What a screen reader calls the test window's fields, found from the layout's geometry: the
// rule must find the same label and group at every density the layout is scaled to, where
// rounding moves every edge by a pixel or so.
#include "platform/forms/accessible_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "platform/forms/application.h"
#include "platform/forms/null_backend.h"
#include "shell/test_window.h"

namespace {

struct FieldCase {
  std::string_view field;
  std::string_view label;  // the control's name
  std::string_view accessible_name;
};
constexpr FieldCase kFields[] = {
    {"EditTimeCanvas", "StaticText1", "Canvas.Pixels time"},
    {"EditCanvasMs", "StaticText3", "Canvas.Pixels ms"},
    {"EditTimeMatrix", "StaticText2", "Scan Lines time"},
    {"EditMatrixMS", "StaticText4", "Scan Lines ms"},
};

class AccessibleNames : public ::testing::TestWithParam<int> {};

TEST_P(AccessibleNames, EachFieldIsLabelledByItsStaticTextAndNamedAfterItsGroup) {
  platform::NullBackend backend(GetParam());
  {
    platform::TApplication application(backend);
    application.Initialize();
    application.CreateForm(Form1);
    for (const FieldCase& expected : kFields) {
      SCOPED_TRACE(std::string(expected.field));
      const platform::TControl* field = Form1->FindControl(expected.field);
      ASSERT_NE(field, nullptr);
      const platform::TStaticText* label = platform::LabelOf(*Form1, *field);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->Name(), expected.label);
      EXPECT_EQ(platform::AccessibleFieldName(*Form1, *field), expected.accessible_name);
    }
    // Nothing sits close enough above or right of the top button or the image to name them,
    // and nothing heads the top button's group.
    for (std::string_view name : {"Button9", "Image1"}) {
      EXPECT_EQ(platform::LabelOf(*Form1, *Form1->FindControl(name)), nullptr) << name;
    }
    EXPECT_EQ(platform::GroupHeadOf(*Form1, *Form1->FindControl("Button9")), nullptr);
  }
  Form1 = nullptr;
  platform::ClearQuitMessage();
}

INSTANTIATE_TEST_SUITE_P(Densities, AccessibleNames, ::testing::Values(72, 96, 120, 144, 192, 288));

}  // namespace
