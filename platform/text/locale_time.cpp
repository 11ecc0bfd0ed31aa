#include "platform/text/locale_time.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/text/utf8.h"

namespace platform {
namespace {

// One piece of a strftime pattern: a field (conversion) or literal text.
struct Piece {
  bool is_field = false;
  char conversion = 0;
  char flag = 0;  // the last of '_', '-', '0', '^', '#', '+', or 0
  std::string text;
};

// %X inside T_FMT or %r inside T_FMT_AMPM would never end; real locales nest once at most.
constexpr int kMaxNesting = 3;

constexpr std::string_view kFieldFlags = "_-0^#+";

bool IsHourField(const Piece& piece) {
  return piece.is_field &&
         std::string_view("HIkl").find(piece.conversion) != std::string_view::npos;
}
bool IsMarkerField(const Piece& piece) {
  return piece.is_field && (piece.conversion == 'p' || piece.conversion == 'P');
}
bool IsField(const Piece& piece, char conversion) {
  return piece.is_field && piece.conversion == conversion;
}

// Adjacent literals are merged, so the text between two fields is always one piece.
void AddLiteral(std::vector<Piece>& pieces, std::string_view text) {
  if (text.empty()) return;
  if (pieces.empty() || pieces.back().is_field) pieces.push_back(Piece{});
  pieces.back().text += text;
}

void AddPieces(std::string_view pattern, const LocaleTimeTexts& texts, int depth,
               std::vector<Piece>& pieces) {
  std::size_t i = 0;
  while (i < pattern.size()) {
    if (pattern[i] != '%') {
      const std::size_t next = std::min(pattern.find('%', i), pattern.size());
      AddLiteral(pieces, pattern.substr(i, next - i));
      i = next;
      continue;
    }
    // %[flags][width][E|O]conversion, as strftime reads it.
    std::size_t j = i + 1;
    char flag = 0;
    while (j < pattern.size() && kFieldFlags.find(pattern[j]) != std::string_view::npos) {
      flag = pattern[j++];
    }
    while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
    if (j < pattern.size() && (pattern[j] == 'E' || pattern[j] == 'O')) ++j;
    if (j >= pattern.size()) {
      // An unfinished field at the end is printed as it stands.
      AddLiteral(pieces, pattern.substr(i));
      return;
    }
    const char conversion = pattern[j];
    i = j + 1;
    switch (conversion) {
      case '%':
        AddLiteral(pieces, "%");
        break;
      case 'n':
        AddLiteral(pieces, "\n");
        break;
      case 't':
        AddLiteral(pieces, "\t");
        break;
      case 'T':
        AddPieces("%H:%M:%S", texts, depth + 1, pieces);
        break;
      case 'R':
        AddPieces("%H:%M", texts, depth + 1, pieces);
        break;
      case 'r':
        if (depth < kMaxNesting) {
          AddPieces(texts.time_format_ampm.empty() ? "%I:%M:%S %p" : texts.time_format_ampm, texts,
                    depth + 1, pieces);
        }
        break;
      case 'X':
        if (depth < kMaxNesting) AddPieces(texts.time_format, texts, depth + 1, pieces);
        break;
      default:
        pieces.push_back(Piece{true, conversion, flag, {}});
    }
  }
}

std::vector<Piece> SplitPattern(std::string_view pattern, const LocaleTimeTexts& texts) {
  std::vector<Piece> pieces;
  AddPieces(pattern, texts, 0, pieces);
  return pieces;
}

// One punctuation or symbol character. Unicode classes come from the C library's C.UTF-8
// locale, so the answer does not depend on the locale being read; without it, ASCII only.
bool IsSeparatorCharacter(std::string_view text) {
  const Utf8Character character = DecodeUtf8(text);
  if (!character.well_formed || character.size != text.size()) return false;
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (unicode == locale_t{}) {
    // The C locale's punctuation, spelled out: the process's own character locale is the
    // user's, whose classes are not this code's to depend on.
    const char32_t c = character.code_point;
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E);
  }
  return iswpunct_l(static_cast<wint_t>(character.code_point), unicode) != 0;
}

std::string Separator(const std::vector<Piece>& pieces, std::vector<Piece>::const_iterator hour) {
  constexpr const char* kDefault = ":";
  const auto between = hour + 1;
  if (between == pieces.end() || between->is_field) return kDefault;
  const auto minute = between + 1;
  if (minute == pieces.end() || !IsField(*minute, 'M')) return kDefault;
  if (!IsSeparatorCharacter(between->text)) return kDefault;
  const auto after_minute = minute + 1;
  if (after_minute != pieces.end()) {
    if (IsField(*after_minute, 'S')) return kDefault;
    const auto second = after_minute + 1;
    if (!after_minute->is_field && second != pieces.end() && IsField(*second, 'S') &&
        after_minute->text != between->text) {
      return kDefault;
    }
  }
  return between->text;
}

bool HasLeadingZero(const Piece& hour) {
  if (hour.flag == '-' || hour.flag == '_') return false;
  if (hour.flag == '0') return true;
  return hour.conversion == 'H' || hour.conversion == 'I';
}

std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Converts texts from a locale's codeset to UTF-8.
class Utf8Converter {
 public:
  explicit Utf8Converter(const char* codeset) : handle_(iconv_open("UTF-8", codeset)) {}
  ~Utf8Converter() {
    if (Valid()) iconv_close(handle_);
  }
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;

  bool Valid() const noexcept { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> Convert(std::string_view text) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    // Four bytes out per byte in covers every codeset the C library has; a longer result
    // just grows the buffer.
    std::string out(text.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    std::size_t written = 0;
    for (;;) {
      char* out_at = out.data() + written;
      std::size_t out_left = out.size() - written;
      // A null input flushes the shift state of stateful codesets once the text is done.
      const std::size_t result = in_left > 0 ? iconv(handle_, &in, &in_left, &out_at, &out_left)
                                             : iconv(handle_, nullptr, nullptr, &out_at, &out_left);
      written = out.size() - out_left;
      if (result != static_cast<std::size_t>(-1)) {
        if (in_left == 0) break;
        continue;
      }
      if (errno != E2BIG) return std::nullopt;
      out.resize(out.size() * 2);
    }
    out.resize(written);
    return out;
  }

 private:
  iconv_t handle_;
};

class LocaleHandle {
 public:
  explicit LocaleHandle(locale_t locale) : locale_(locale) {}
  ~LocaleHandle() {
    if (locale_ != locale_t{}) freelocale(locale_);
  }
  LocaleHandle(const LocaleHandle&) = delete;
  LocaleHandle& operator=(const LocaleHandle&) = delete;
  locale_t Get() const noexcept { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace

std::string TimeLocaleName(const EnvironmentLookup& environment) {
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = environment(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

LocaleTimeTexts CLocaleTimeTexts() { return {"%H:%M:%S", "%I:%M:%S %p", "AM", "PM"}; }

std::optional<LocaleTimeTexts> ReadLocaleTimeTexts(const std::string& name) {
  // An empty name would make newlocale read the environment itself.
  if (name.empty()) return std::nullopt;
  // The codeset belongs to the character-type category; taking it from the same name tells
  // how this locale's time texts are encoded, whatever the rest of the process uses.
  const LocaleHandle locale(newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name.c_str(), locale_t{}));
  if (locale.Get() == locale_t{}) return std::nullopt;

  Utf8Converter to_utf8(nl_langinfo_l(CODESET, locale.Get()));
  if (!to_utf8.Valid()) return std::nullopt;
  LocaleTimeTexts texts;
  const std::pair<nl_item, std::string*> items[] = {
      {T_FMT, &texts.time_format},
      {T_FMT_AMPM, &texts.time_format_ampm},
      {AM_STR, &texts.am},
      {PM_STR, &texts.pm},
  };
  for (const auto& [item, target] : items) {
    std::optional<std::string> converted = to_utf8.Convert(nl_langinfo_l(item, locale.Get()));
    if (!converted) return std::nullopt;
    *target = std::move(*converted);
  }
  return texts;
}

TFormatSettings DeriveFormatSettings(const LocaleTimeTexts& texts) {
  std::vector<Piece> pieces = SplitPattern(texts.time_format, texts);
  auto hour = std::find_if(pieces.cbegin(), pieces.cend(), IsHourField);
  if (hour == pieces.cend()) {
    pieces = SplitPattern(CLocaleTimeTexts().time_format, texts);
    hour = std::find_if(pieces.cbegin(), pieces.cend(), IsHourField);
  }

  TFormatSettings settings;
  settings.TimeAMString = texts.am;
  settings.TimePMString = texts.pm;
  settings.TimeSeparator = Separator(pieces, hour);

  const bool twelve_hour = (hour->conversion == 'I' || hour->conversion == 'l') &&
                           !(texts.am.empty() && texts.pm.empty());
  const auto marker = std::find_if(pieces.cbegin(), pieces.cend(), IsMarkerField);
  const bool marker_first = marker < hour;
  if (twelve_hour && marker != pieces.cend() && marker->conversion == 'P') {
    settings.TimeAMString = AsciiLower(settings.TimeAMString);
    settings.TimePMString = AsciiLower(settings.TimePMString);
  }

  std::string pattern = HasLeadingZero(*hour) ? "hh:mm:ss" : "h:mm:ss";
  if (twelve_hour) pattern = marker_first ? "AMPM " + pattern : pattern + " AMPM";
  settings.LongTimeFormat = std::move(pattern);
  return settings;
}

TFormatSettings TimeFormatSettings(const std::string& locale_name) {
  const std::optional<LocaleTimeTexts> texts = ReadLocaleTimeTexts(locale_name);
  return DeriveFormatSettings(texts ? *texts : CLocaleTimeTexts());
}

TFormatSettings FormatSettingsFromEnvironment(const EnvironmentLookup& environment) {
  return TimeFormatSettings(TimeLocaleName(environment));
}

}  // namespace platform
