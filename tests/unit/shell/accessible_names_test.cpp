// What a screen reader calls the test window's fields, found from the layout's geometry: the
// rule must find the same label and group at every density the layout is scaled to, where
// rounding moves every edge by a pixel or so.
#include "platform/forms/accessible_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/headless_window.h"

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
  test_support::HeadlessWindow window(GetParam());
  TForm1& form = window.Form();
  for (const FieldCase& expected : kFields) {
    SCOPED_TRACE(std::string(expected.field));
    const platform::TControl* field = form.FindControl(expected.field);
    ASSERT_NE(field, nullptr);
    const platform::TStaticText* label = platform::LabelOf(form, *field);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Name(), expected.label);
    EXPECT_EQ(platform::AccessibleFieldName(form, *field), expected.accessible_name);
  }
  // Nothing sits close enough above or right of the top button or the image to name them,
  // and nothing heads the top button's group.
  for (std::string_view name : {"Button9", "Image1"}) {
    EXPECT_EQ(platform::LabelOf(form, *form.FindControl(name)), nullptr) << name;
  }
  EXPECT_EQ(platform::GroupHeadOf(form, *form.FindControl("Button9")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Densities, AccessibleNames, ::testing::Values(72, 96, 120, 144, 192, 288));

}  // namespace
