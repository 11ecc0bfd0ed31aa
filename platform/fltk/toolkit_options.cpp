#include "platform/fltk/toolkit_options.h"

#include <FL/Fl.H>

namespace platform::fltk {
namespace {

// FLTK 1.3.8 fills its option table on the first Fl::option() call, which widgets make as they
// take focus, from two preference files: /etc/fltk/fltk.org/fltk.prefs and
// $HOME/.fltk/fltk.org/fltk.prefs. Reading them marks the preferences changed, and the toolkit
// then writes both files back, creating their folders (a known toolkit fault; 1.4 added a
// switch for it). This program reads and writes no files, so the table is filled here and
// marked read, and the toolkit never opens its preferences. Fl::option(opt, value) cannot do it:
// it reads the files first. The table is private; an explicit template instantiation may name
// private members, which is the standard way to reach it without changing the toolkit.
using OptionTable = unsigned char (*)[Fl::OPTION_LAST];
using ReadFlag = unsigned char*;

OptionTable TheOptionTable();
ReadFlag TheReadFlag();

template <OptionTable kTable, ReadFlag kRead>
struct OptionsAccess {
  friend OptionTable TheOptionTable() { return kTable; }
  friend ReadFlag TheReadFlag() { return kRead; }
};
template struct OptionsAccess<&Fl::options_, &Fl::options_read_>;

}  // namespace

void SetToolkitOptions() {
  unsigned char* options = *TheOptionTable();
  // Tab moves the focus and the arrow keys stay inside a field, as on other desktops.
  options[Fl::OPTION_ARROW_FOCUS] = 0;
  // Keyboard users see which control has the focus.
  options[Fl::OPTION_VISIBLE_FOCUS] = 1;
  // Text can be dragged out of a field, as in other programs' fields.
  options[Fl::OPTION_DND_TEXT] = 1;
  options[Fl::OPTION_SHOW_TOOLTIPS] = 1;
  // The program opens no file dialogs; GTK is never loaded for one.
  options[Fl::OPTION_FNFC_USES_GTK] = 0;
  *TheReadFlag() = 1;
}

}  // namespace platform::fltk
