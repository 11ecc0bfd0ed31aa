#include "platform/forms/controls.h"

#include <cassert>

#include "platform/forms/application.h"
#include "platform/system/exception.h"

namespace platform {

void TControl::SetBounds(int left, int top, int width, int height) noexcept {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::AttachPeer(std::unique_ptr<ControlPeer> peer) { peer_ = std::move(peer); }

TImage::TImage(TForm& owner, std::string name) : TControl(owner, kClass, std::move(name)) {
  picture_.SetObserver(this);
}

namespace {

// Out of line, so that the message is built only when it is thrown.
[[noreturn, gnu::noinline, gnu::cold]] void ThrowNoBitmap() {
  throw EInvalidOperation("Can only modify an image if it contains a bitmap");
}

}  // namespace

TCanvas* TImage::Canvas() {
  TBitmap* bitmap = picture_.Graphic();
  if (bitmap == nullptr) ThrowNoBitmap();
  return bitmap->Canvas();
}

void TImage::Repaint() {
  // An observer must not repaint from inside a change report (PictureObserver).
  assert(!picture_.TellingObserver());
  Painted();
  if (Peer() != nullptr) Peer()->Repaint();
}

void TImage::PictureChanged(TPicture& picture) noexcept {
  // Without a peer nothing is on screen yet, and its first paint shows the picture as it is
  // then. The change counts as seen: left marked, it would keep the first change after the
  // peer is made from being told, since only a paint clears the mark.
  if (Peer() == nullptr) {
    picture.ChangesSeen();
    return;
  }
  Peer()->Invalidate();
}

void TButton::Click() {
  if (!OnClick) return;
  // Without an application nobody can show an error, so the caller gets it.
  if (Application == nullptr) {
    OnClick(this);
    return;
  }
  Application->Guard([this] { OnClick(this); });
}

std::string TEdit::Text() const { return Peer() != nullptr ? Peer()->Text() : text_; }

void TEdit::SetText(std::string_view text) {
  text_ = std::string(text);
  if (Peer() != nullptr) Peer()->SetText(text_);
}

}  // namespace platform
