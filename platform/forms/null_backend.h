// A backend without a display: forms load, bind, run their handlers and "paint" into counters.
// Tests and benchmarks use it to drive the class library headless.
#pragma once

#include <string>
#include <vector>

#include "platform/api.h"
#include "platform/forms/backend.h"

namespace platform {

class RGB_PLATFORM_API NullBackend final : public Backend {
 public:
  struct ShownMessage {
    std::string text;
    std::string caption;
    UINT type;
    const TForm* owner;
  };

  explicit NullBackend(int pixels_per_inch = 96) : pixels_per_inch_(pixels_per_inch) {}

  void Open() override {}
  int PixelsPerInch() override { return pixels_per_inch_; }
  std::unique_ptr<FormPeer> CreateFormPeer(TForm& form) override;
  // Nothing ever arrives: it posts the quit message so a loop cannot spin forever.
  void WaitMessage() override;
  int MessageBox(const TForm* owner, std::string_view text, std::string_view caption,
                 UINT type) override;

  const std::vector<ShownMessage>& Messages() const noexcept { return messages_; }
  // Synchronous repaints and invalidations of all controls since the backend was made.
  int Repaints() const noexcept { return repaints_; }
  int Invalidations() const noexcept { return invalidations_; }

 private:
  friend class NullControlPeer;
  std::unique_ptr<ControlPeer> MakeControlPeer(TControl& control);
  int pixels_per_inch_;
  std::vector<ShownMessage> messages_;
  int repaints_ = 0;
  int invalidations_ = 0;
};

}  // namespace platform
