// TFont as a layout names it, and how this platform finds a face for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api.h"
#include "platform/graphics/tcolor.h"

namespace platform {

// Character sets a layout may give a font. Only the symbol set changes how text is read.
enum class TFontCharset : std::uint8_t {
  DEFAULT_CHARSET = 1,
  SYMBOL_CHARSET = 2,
  EASTEUROPE_CHARSET = 238,
};

struct TFont {
  std::string name;
  // Negative: the character height in pixels; positive: the cell height, leading included.
  int height = -11;
  TFontCharset charset = TFontCharset::DEFAULT_CHARSET;
  TColor color = clWindowText;
};

// An installed face: a fontconfig family and a size in pixels.
struct FontFace {
  std::string family;
  int pixel_size;
};

// The layout's font names map to faces that Debian's fonts-dejavu packages install: the UI's
// sans face for "MS Sans Serif" (and any unknown name), the condensed sans for the small
// face "Small Fonts". Symbol fonts draw with the sans face after their text has been translated
// by SymbolTextToUtf8, since symbol-encoded faces are rarely installed and render unreliably.
RGB_PLATFORM_API FontFace ResolveFontFace(const TFont& font);

// Text as a control should draw it: symbol-charset bytes become the Unicode characters they
// stand for (0xD3 → ©); text in any other charset is already UTF-8 and is returned unchanged.
RGB_PLATFORM_API std::string ControlText(std::string_view text, TFontCharset charset);

// The Unicode character that byte `code` shows in the symbol character set, or 0 where the
// set has none.
RGB_PLATFORM_API char32_t SymbolCharsetToUnicode(std::uint8_t code) noexcept;

}  // namespace platform
