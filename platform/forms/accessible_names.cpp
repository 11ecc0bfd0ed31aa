/*
 * Names a field from the form's layout: the bounds of its controls decide which static text and
 * which push button belong to it. AccessibleFieldName asks GroupHeadOf and LabelOf, each one pass
 * over the form's controls that keeps the nearest match, then joins the two trimmed texts. Nothing
 * is cached, so a name follows the current bounds and captions.
 */
#include "platform/forms/accessible_names.h"

#include <climits>

namespace platform {
namespace {

struct Span {
  int begin;
  int end;
};

// Ends are exclusive, so ranges that only touch do not overlap: 0 to 10 and 10 to 20 give false.
bool Overlap(Span a, Span b) noexcept { return a.begin < b.end && b.begin < a.end; }

Span Columns(const TControl& control) noexcept {
  return {control.Left(), control.Left() + control.Width()};
}

Span Rows(const TControl& control) noexcept {
  return {control.Top(), control.Top() + control.Height()};
}

// How far `label` is from `control` when it sits above it or right of it, or -1.
int LabelGap(const TControl& label, const TControl& control) noexcept {
  const int gap_above = control.Top() - (label.Top() + label.Height());
  if (gap_above >= 0 && Overlap(Columns(label), Columns(control))) return gap_above;
  const int gap_right = label.Left() - (control.Left() + control.Width());
  if (gap_right >= 0 && Overlap(Rows(label), Rows(control))) return gap_right;
  return -1;
}

std::string Trimmed(std::string text) {
  const auto first = text.find_first_not_of(' ');
  // Text of nothing but spaces ends here; substr would throw on a start of npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

const TStaticText* LabelOf(const TForm& form, const TControl& control) noexcept {
  const TStaticText* nearest = nullptr;
  int nearest_gap = INT_MAX;
  for (const TControl* candidate : form.Controls()) {
    if (candidate->Class() != ControlClass::TStaticText || candidate == &control) continue;
    const auto* label = &ControlAs<TStaticText>(*candidate);
    const int gap = LabelGap(*label, control);
    // A field 21 high takes a label up to 21 away. On equal gaps the earlier control in the form's
    // order stays.
    if (gap < 0 || gap > control.Height() || gap >= nearest_gap) continue;
    nearest = label;
    nearest_gap = gap;
  }
  return nearest;
}

const TButton* GroupHeadOf(const TForm& form, const TControl& control) noexcept {
  const TButton* nearest = nullptr;
  int nearest_gap = INT_MAX;
  for (const TControl* candidate : form.Controls()) {
    if (candidate->Class() != ControlClass::TButton || candidate == &control) continue;
    const auto* button = &ControlAs<TButton>(*candidate);
    const int gap = control.Top() - (button->Top() + button->Height());
    // Unlike a label's, this gap has no upper limit, so a button heads fields far below it until a
    // nearer one takes over.
    if (gap < 0 || !Overlap(Columns(*button), Columns(control)) || gap >= nearest_gap) continue;
    nearest = button;
    nearest_gap = gap;
  }
  return nearest;
}

std::string AccessibleFieldName(const TForm& form, const TControl& control) {
  const TButton* head = GroupHeadOf(form, control);
  const TStaticText* label = LabelOf(form, control);
  std::string name = head != nullptr ? Trimmed(head->Caption()) : std::string();
  const std::string label_name = label != nullptr ? StaticTextName(*label) : std::string();
  // Tested after trimming, so a caption of only spaces adds no stray separator.
  if (!name.empty() && !label_name.empty()) name += ' ';
  return name + label_name;
}

std::string StaticTextName(const TStaticText& label) {
  return Trimmed(ControlText(label.Caption(), label.Font().charset));
}

}  // namespace platform
