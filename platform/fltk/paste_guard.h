// Pastes and drops into edit fields that the toolkit would get wrong, read from the X selection
// by us instead.
//
// FLTK 1.3.8 crashes inside its own selection handling when an owner sends a large text in
// incremental (INCR) pieces, as owners do from about a megabyte on; and it finishes every drop
// by telling the source that the drop was refused, with no action, so sources that care (GTK's,
// Qt's) show the drag as failed. The guard sees the raw X events first. It takes those two
// transfers: it reads at most what the field can hold, follows incremental transfers to their
// end while keeping only that much, hands the text to the field as an ordinary paste event, and
// finishes a drop with the field's answer and the action taken (copy). Every other transfer is
// the toolkit's.
#pragma once

#include <FL/Fl_Widget.H>
#include <X11/Xlib.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::fltk {

class PasteGuard {
 public:
  // Watches the raw events of the toolkit's connection `display` from now on.
  explicit PasteGuard(Display* display);
  // Stops watching; a transfer under way is left to the owner to give up.
  ~PasteGuard();
  PasteGuard(const PasteGuard&) = delete;
  PasteGuard& operator=(const PasteGuard&) = delete;

  // Tells the guard that `field` is about to ask for a selection (a paste, or the text of a
  // drop) and takes at most `max_bytes`. Called by a field just before the toolkit asks.
  void ExpectPaste(Fl_Widget& field, std::size_t max_bytes);
  // Forgets `field` (it is being destroyed).
  void Forget(const Fl_Widget& field);

 private:
  static int OnSystemEvent(void* event, void* guard);
  int Handle(const XEvent& event);
  void InternAtomsOnce();
  bool IsTextTarget(Atom target) const;
  int TakeSelection(const XSelectionEvent& event);
  bool TakeProperty(std::string& into, std::size_t max_bytes, std::size_t& total);
  void Deliver();
  void FinishDrop(bool accepted);

  Display* display_;
  // Interned at the first transfer, so that a start-up costs no round trip for them; None before.
  Atom incr_ = None;
  Atom text_targets_[5] = {};
  Atom xdnd_enter_ = None;
  Atom xdnd_drop_ = None;
  Atom xdnd_finished_ = None;
  Atom xdnd_selection_ = None;
  Atom xdnd_action_copy_ = None;

  // The field that asked last and what it takes.
  Fl_Widget* field_ = nullptr;
  std::size_t max_bytes_ = 0;
  // The transfer the guard has taken: the requestor's window and property, whether it comes in
  // pieces, and what has arrived.
  Window window_ = None;
  Atom property_ = None;
  bool incremental_ = false;
  std::string received_;
  // The drop under way: its source's window and our window it was dropped on; None when there is
  // none, or once it is finished.
  Window drop_source_ = None;
  Window drop_target_ = None;
  bool taking_drop_ = false;
};

}  // namespace platform::fltk
