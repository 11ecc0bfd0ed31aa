/*
 * Turns the X server's notice that a form's window is gone into a call to that form's Close,
 * through an event handler registered while a DestroyWatch lives.
 */
#include "platform/fltk/destroy_watch.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include "platform/fltk/form_window.h"
#include "platform/fltk/toolkit_entry.h"

namespace platform::fltk {
namespace {

int OnWindowDestroyed(void* raw, void*) {
  return CallFromToolkit(
      [raw] {
        const XEvent& event = *static_cast<XEvent*>(raw);
        if (event.type != DestroyNotify) return 0;
        // A window the program hides itself has left the toolkit's list before its notice arrives,
        // so it matches nothing here.
        for (Fl_Window* window = Fl::first_window(); window != nullptr;
             window = Fl::next_window(window)) {
          auto* form_window = dynamic_cast<FormWindow*>(window);
          if (form_window == nullptr || fl_xid(window) != event.xdestroywindow.window) continue;
          // Another client destroyed the window: as far as the user can tell it was closed.
          form_window->Form().Close();
          return 1;
        }
        // Zero leaves the event to the toolkit's own handling.
        return 0;
      },
      0);
}

}  // namespace

DestroyWatch::DestroyWatch() { Fl::add_system_handler(OnWindowDestroyed, nullptr); }

DestroyWatch::~DestroyWatch() { Fl::remove_system_handler(OnWindowDestroyed); }

}  // namespace platform::fltk
