// The windowing backend on FLTK 1.3 and X11. Include this header to make one; it exposes no
// toolkit types.
#pragma once

#include <memory>

#include "platform/api.h"
#include "platform/forms/backend.h"

namespace platform {
namespace fltk {
class Session;
}

class RGB_PLATFORM_API FltkBackend final : public Backend {
 public:
  // Opens /dev/null on any of the standard descriptors 0-2 that the caller left closed, so
  // that nothing opened later takes their place; construct it before anything opens a file.
  FltkBackend();
  ~FltkBackend() override;

  // Opens $DISPLAY and makes the backend's session on it (platform/fltk/session.h), which lives
  // until the backend goes. Throws platform::Exception with one line naming the problem when
  // DISPLAY is unset (and that an X server such as XWayland is needed when only WAYLAND_DISPLAY
  // is set), cannot be reached, is refused by its server (with the server's reason), or names
  // a screen the server does not have. Later calls do nothing.
  void Open() override;
  // Xft.dpi when the user set a sane value, else 96.
  int PixelsPerInch() override;
  std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) override;
  void WaitMessage() override;
  int MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                 UINT type) override;

 private:
  std::unique_ptr<fltk::Session> session_;
};

}  // namespace platform
