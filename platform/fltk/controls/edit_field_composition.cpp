// The field while the input method composes in it: its text with the composition at the caret,
// drawn as the toolkit draws the field (same face, line and scrolling rule) so that nothing moves
// when a composition starts or ends. The composition is underlined, its reversed or highlighted
// segment drawn as the input method asks, and the caret is the input method's.
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fltk/controls/edit_field.h"

namespace platform::fltk {
namespace {

enum class Role { kText, kSelected, kComposed };

struct Piece {
  std::string text;
  Role role;
  unsigned look;  // for composed pieces
};

// The field's text split where the selection and the caret fall, with the composition at the
// caret (`at`, a byte offset into the text) in runs of one look each.
std::vector<Piece> Pieces(std::string_view text, int selection_start, int selection_end, int at,
                          const Composition& composition) {
  std::vector<Piece> pieces;
  std::vector<int> cuts = {0, selection_start, selection_end, at, static_cast<int>(text.size())};
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (cuts[i] == at) {
      std::size_t run = 0;
      for (std::size_t c = 1; c <= composition.Length(); ++c) {
        if (c < composition.Length() && composition.LookAt(c) == composition.LookAt(run)) continue;
        pieces.push_back({composition.Utf8(run, c), Role::kComposed, composition.LookAt(run)});
        run = c;
      }
    }
    if (i + 1 == cuts.size()) break;
    const auto from = static_cast<std::size_t>(cuts[i]);
    const auto to = static_cast<std::size_t>(cuts[i + 1]);
    const bool selected = cuts[i] >= selection_start && cuts[i + 1] <= selection_end;
    pieces.push_back({std::string(text.substr(from, to - from)),
                      selected ? Role::kSelected : Role::kText, kPreeditPlain});
  }
  return pieces;
}

}  // namespace

void Field::DrawComposition(const Composition& composition) {
  const Fl_Boxtype frame = box();
  draw_box(frame, color());
  const int inside_x = x() + Fl::box_dx(frame);
  const int inside_y = y() + Fl::box_dy(frame);
  const int inside_w = w() - Fl::box_dw(frame);
  const int inside_h = h() - Fl::box_dh(frame);
  fl_font(textfont(), textsize());
  const int height = fl_height();
  const int line_top = inside_y + (inside_h - height) / 2;
  const int baseline = line_top + height - fl_descent();

  const std::string_view text(value(), static_cast<std::size_t>(size()));
  const int selection_start = std::min(position(), mark());
  const int selection_end = std::max(position(), mark());
  const std::vector<Piece> pieces =
      Pieces(text, selection_start, selection_end, position(), composition);

  // Where the input method's caret falls: the text before the caret, then the composition up to
  // its own caret.
  const std::string before_caret =
      std::string(text.substr(0, static_cast<std::size_t>(position()))) +
      composition.Utf8(0, composition.Caret());
  const int caret =
      static_cast<int>(fl_width(before_caret.data(), static_cast<int>(before_caret.size())) + 0.5);
  int total = 0;
  for (const Piece& piece : pieces) {
    total +=
        static_cast<int>(fl_width(piece.text.data(), static_cast<int>(piece.text.size())) + 0.5);
  }
  // The toolkit's rule: half a line of room on either side of the caret, and no scrolling past
  // the end of the text.
  if (!drew_composition_) composition_scroll_ = xscroll();
  drew_composition_ = true;
  const int threshold = height / 2;
  if (caret > composition_scroll_ + inside_w - threshold) {
    composition_scroll_ = std::min(caret + threshold - inside_w, total + 4 - inside_w);
  } else if (caret < composition_scroll_ + threshold) {
    composition_scroll_ = caret - threshold;
  }
  composition_scroll_ = std::max(composition_scroll_, 0);

  fl_push_clip(inside_x, inside_y, inside_w, inside_h);
  const Fl_Color text_color = active_r() ? textcolor() : fl_inactive(textcolor());
  double left = inside_x - composition_scroll_ + 1;
  for (const Piece& piece : pieces) {
    const int length = static_cast<int>(piece.text.size());
    const double width = fl_width(piece.text.data(), length);
    Fl_Color foreground = text_color;
    Fl_Color background = color();
    if (piece.role == Role::kSelected || (piece.look & kPreeditHighlight)) {
      background = selection_color();
      foreground = fl_contrast(textcolor(), selection_color());
    }
    if (piece.look & kPreeditReverse) {
      background = text_color;
      foreground = color();
    }
    if (background != color()) {
      fl_color(background);
      fl_rectf(static_cast<int>(left + 0.5), line_top, static_cast<int>(width + 0.5), height);
    }
    fl_color(foreground);
    fl_draw(piece.text.data(), length, static_cast<float>(left), static_cast<float>(baseline));
    if (piece.look & kPreeditUnderline) {
      fl_rectf(static_cast<int>(left + 0.5), baseline + 1, static_cast<int>(width + 0.5), 1);
    }
    left += width;
  }
  fl_color(cursor_color());
  fl_rectf(inside_x - composition_scroll_ + 1 + caret, line_top, 2, height);
  fl_pop_clip();
  if (Fl::focus() == this) ReportCaret(caret - composition_scroll_);
}

}  // namespace platform::fltk
