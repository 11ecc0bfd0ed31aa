// The windowing backend on FLTK 1.3 and X11. Include this header to make one; it exposes no
// toolkit types.
#pragma once

#include <memory>

#include "platform/api.h"
#include "platform/forms/backend.h"

namespace platform {

class RGB_PLATFORM_API FltkBackend final : public Backend {
 public:
  // Opens /dev/null on any of the standard descriptors 0-2 that the caller left closed, so
  // that nothing opened later takes their place; construct it before anything opens a file.
  FltkBackend();
  ~FltkBackend() override;

  // Opens $DISPLAY; throws platform::Exception naming the problem when it is unset (and that an
  // X server such as XWayland is needed when only WAYLAND_DISPLAY is set) or cannot be reached.
  void Open() override;
  // Xft.dpi when the user set a sane value, else 96.
  int PixelsPerInch() override;
  std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) override;
  void WaitMessage() override;
  int MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                 UINT type) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
