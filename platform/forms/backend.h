// The seam between the class library and a windowing system. The library decides what exists
// and what happens; a backend only shows it and reports input. FltkBackend is the real one;
// NullBackend runs forms without a display.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/system/types.h"

namespace platform {

class TControl;
class TForm;

// The native side of one control.
class RGB_PLATFORM_API ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetText(std::string_view text) = 0;
  // What the control shows now, including what the user typed.
  virtual std::string Text() const = 0;
  // Paint again once the event loop is idle.
  virtual void Invalidate() = 0;
  // Paint now: the new pixels are on screen when this returns.
  virtual void Repaint() = 0;
};

// The native window of a form. It creates the peers of the form's controls, attaches them, and
// routes input to TControl::Click and TForm::Close.
class RGB_PLATFORM_API FormPeer {
 public:
  virtual ~FormPeer() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

class RGB_PLATFORM_API Backend {
 public:
  virtual ~Backend() = default;

  // Connects to the display. Throws platform::Exception with a one-line reason on failure.
  virtual void Open() = 0;
  // The density the user chose for the screen; 96 unless they chose one.
  virtual int PixelsPerInch() = 0;
  virtual std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) = 0;
  // Waits for input and dispatches it; returns after at least one event or a posted quit.
  virtual void WaitMessage() = 0;
  // A modal message box over `owner` (nullptr: centred on the screen). Returns the id of the
  // button that closed it; 0 when the box could not be shown and the program cannot go on,
  // which the next wait for input reports. Throws for any other failure of the box.
  virtual int MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                         UINT type) = 0;
};

}  // namespace platform
