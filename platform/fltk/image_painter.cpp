#include "platform/fltk/image_painter.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/fltk/x_display.h"
#include "platform/system/prefault.h"

namespace platform::fltk {
namespace {

// The shift of an 8-bit channel mask, or -1 when the mask is not eight contiguous bits.
int ChannelShift(unsigned long mask) {
  if (mask == 0) return -1;
  const int shift = std::countr_zero(mask);
  return (mask >> shift) == 0xFF ? shift : -1;
}

constexpr bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

// Shared memory needs the server on this machine. A display reached over TCP may be on another
// one even when its name says "localhost" (ssh forwards it so), so only local sockets count.
bool IsLocalDisplayName(std::string_view name) {
  return name.starts_with(':') || name.starts_with("unix:") || name.starts_with('/');
}

bool ServerOffersSharedMemory(Display* display) {
  if (!IsLocalDisplayName(DisplayString(display))) return false;
  // Asked by name first: XShmQueryVersion prints a warning on stderr when the extension is
  // missing, as it is on many servers.
  int opcode = 0;
  int first_event = 0;
  int first_error = 0;
  if (!XQueryExtension(display, "MIT-SHM", &opcode, &first_event, &first_error)) return false;
  int major = 0;
  int minor = 0;
  Bool pixmaps = False;
  return XShmQueryVersion(display, &major, &minor, &pixmaps) == True;
}

}  // namespace

struct ImagePainter::Buffer {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  bool shared = false;

  ~Buffer() {
    if (image == nullptr) return;
    if (shared) {
      XShmDetach(display, &segment);
      // The server must have let go of the segment before it goes.
      XSync(display, False);
      shmdt(segment.shmaddr);
    } else {
      std::free(image->data);
    }
    image->data = nullptr;
    XDestroyImage(image);
  }
};

ImagePainter::ImagePainter(Display* display, const XVisualInfo& visual)
    : display_(display), visual_(visual.visual), depth_(visual.depth), path_(Path::kToolkit) {
  red_shift_ = ChannelShift(visual.red_mask);
  green_shift_ = ChannelShift(visual.green_mask);
  blue_shift_ = ChannelShift(visual.blue_mask);
  const bool direct = visual.c_class == TrueColor && red_shift_ >= 0 && green_shift_ >= 0 &&
                      blue_shift_ >= 0 && (depth_ == 24 || depth_ == 32) &&
                      (ImageByteOrder(display) == LSBFirst) == HostIsLittleEndian();
  if (!direct) return;
  path_ = ServerOffersSharedMemory(display) ? Path::kSharedMemory : Path::kPutImage;
}

ImagePainter::~ImagePainter() = default;

void ImagePainter::UpdateLookup(const Dib8& dib) {
  if (lookup_generation_ == dib.TableGeneration()) return;
  const ColorTable& table = dib.Table();
  std::array<std::uint32_t, 256> values{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    values[i] = (std::uint32_t{table[i].rgbRed} << red_shift_) |
                (std::uint32_t{table[i].rgbGreen} << green_shift_) |
                (std::uint32_t{table[i].rgbBlue} << blue_shift_);
  }
  lookup_.Assign(values);
  lookup_generation_ = dib.TableGeneration();
}

bool ImagePainter::EnsureBuffer(int width, int height) {
  // Exactly as wide as the paint. Xlib sends the rows of a narrower part of an image through a
  // copy, those of the whole width straight from the buffer; and the server puts part of a wider
  // shared image through a slower path (padding the rows to whole cache lines that way made a
  // "Scan Lines" run at 16 × the area nearly twice as slow).
  if (buffer_ && buffer_->image->width == width && buffer_->image->height >= height) return true;
  buffer_.reset();
  auto buffer = std::make_unique<Buffer>();
  buffer->display = display_;
  if (path_ == Path::kSharedMemory) {
    buffer->image = XShmCreateImage(display_, visual_, depth_, ZPixmap, nullptr, &buffer->segment,
                                    width, height);
    if (buffer->image != nullptr && buffer->image->bits_per_pixel == 32) {
      const std::size_t size = static_cast<std::size_t>(buffer->image->bytes_per_line) * height;
      buffer->segment.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
      if (buffer->segment.shmid >= 0) {
        buffer->segment.shmaddr = static_cast<char*>(shmat(buffer->segment.shmid, nullptr, 0));
        buffer->segment.readOnly = False;
        bool attached = false;
        if (buffer->segment.shmaddr != reinterpret_cast<char*>(-1)) {
          XErrorTrap trap(display_);
          XShmAttach(display_, &buffer->segment);
          attached = !trap.Failed();
        }
        // Marked for removal now, so the segment goes with the last detach whatever happens.
        shmctl(buffer->segment.shmid, IPC_RMID, nullptr);
        if (attached) {
          // The first paint writes the whole buffer.
          PrefaultForWriting(buffer->segment.shmaddr, size);
          buffer->image->data = buffer->segment.shmaddr;
          buffer->shared = true;
          buffer_ = std::move(buffer);
          return true;
        }
        if (buffer->segment.shmaddr != reinterpret_cast<char*>(-1)) shmdt(buffer->segment.shmaddr);
      }
    }
    if (buffer->image != nullptr) {
      buffer->image->data = nullptr;
      XDestroyImage(buffer->image);
      buffer->image = nullptr;
    }
    // A remote server, or one that refuses the segment: ordinary requests from now on.
    path_ = Path::kPutImage;
  }
  buffer->image =
      XCreateImage(display_, visual_, depth_, ZPixmap, 0, nullptr, width, height, 32, 0);
  if (buffer->image == nullptr || buffer->image->bits_per_pixel != 32) {
    if (buffer->image != nullptr) XDestroyImage(buffer->image);
    buffer->image = nullptr;
    path_ = Path::kToolkit;
    return false;
  }
  buffer->image->data = static_cast<char*>(
      std::malloc(static_cast<std::size_t>(buffer->image->bytes_per_line) * height));
  if (buffer->image->data == nullptr) {
    XDestroyImage(buffer->image);
    buffer->image = nullptr;
    return false;
  }
  buffer_ = std::move(buffer);
  return true;
}

void ImagePainter::Paint(const Dib8& dib, Drawable window, GC gc, int x, int y, int width,
                         int height) {
  width = std::min(width, dib.Width());
  height = std::min(height, dib.Height());
  if (width <= 0 || height <= 0) return;

  if (path_ != Path::kToolkit && EnsureBuffer(width, height)) {
    UpdateLookup(dib);
    XImage* image = buffer_->image;
    ExpandRows(lookup_, dib.Row(0), dib.Stride(), reinterpret_cast<std::uint32_t*>(image->data),
               image->bytes_per_line, width, height);
    // One put for the whole image and no flush of our own: sending it in bands, each flushed so
    // that the server could copy one band while the next was expanded, measured slower at every
    // size (every flush is a write and a wake-up of the server).
    if (buffer_->shared) {
      XShmPutImage(display_, window, gc, image, 0, 0, x, y, width, height, False);
    } else {
      XPutImage(display_, window, gc, image, 0, 0, x, y, width, height);
    }
    return;
  }
  // No memory for the buffer: the toolkit's drawing would need as much again, and would throw
  // from inside the toolkit.
  if (path_ != Path::kToolkit) throw std::bad_alloc();

  // Any other visual: the toolkit converts RGB rows to whatever the screen takes.
  struct Rows {
    const Dib8* dib;
  } rows{&dib};
  fl_draw_image(
      [](void* data, int column, int row, int count, uchar* out) {
        const Dib8& source = *static_cast<Rows*>(data)->dib;
        const std::uint8_t* indices = source.Row(row) + column;
        for (int i = 0; i < count; ++i) {
          const RGBQUAD& entry = source.Table()[indices[i]];
          out[3 * i] = entry.rgbRed;
          out[3 * i + 1] = entry.rgbGreen;
          out[3 * i + 2] = entry.rgbBlue;
        }
      },
      &rows, x, y, width, height, 3);
}

}  // namespace platform::fltk
