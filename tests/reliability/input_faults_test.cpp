// Oversized, ill-formed and multi-line text reaching the edit fields: pastes of megabytes, whole
// or in pieces, from the clipboard or the primary selection, control characters in a paste, text
// dropped from another program, and characters that UTF-8 cannot hold typed on the keyboard. The
// toolkit alone would crash on the large pastes, and would finish every drop as refused.
#include <X11/keysym.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/program_fixture.h"
#include "tests/support/xdnd_source.h"

namespace reliability {
namespace {

using namespace test_support;

// A text of `bytes` bytes mixing one-, two-, three- and four-byte characters, so that a cut
// in the middle of a character would show.
std::string MixedText(std::size_t bytes) {
  static constexpr std::string_view kPattern = "0123456789 é€𝄞 abc|";
  std::string text;
  text.reserve(bytes);
  while (text.size() + kPattern.size() <= bytes) text += kPattern;
  text.append(bytes - text.size(), 'z');
  return text;
}

// The first `count` characters of well-formed `text`.
std::string FirstCharacters(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 && seen++ == count) break;
  }
  return std::string(text.substr(0, end));
}

enum class Source {
  kClipboardAtOnce,       // our own clipboard, the text in one property
  kClipboardInPieces,     // xclip's clipboard, the text in incremental (INCR) pieces
  kPrimaryByMiddleClick,  // xclip's primary selection, pasted with the middle button
};

struct PasteCase {
  const char* name;
  Source source;
  std::string (*text)();
  // The field afterwards; by default the text's first kFieldMaxLength characters.
  bool (*holds)(const std::string& field, const std::string& text) = nullptr;
};

bool KeepsTheAsciiAroundReplacedBytes(const std::string& field, const std::string&) {
  std::string ascii;
  for (const char c : field) {
    if (static_cast<unsigned char>(c) < 0x80) ascii += c;
  }
  return IsWellFormedUtf8(field) && ascii == "a|b|c|d|e|f";
}

bool HoldsOneLineWithoutControlCharacters(const std::string& field, const std::string&) {
  return field == "a b c def gh";
}

const PasteCase kPasteCases[] = {
    {"OneMegabyteAtOnce", Source::kClipboardAtOnce, [] { return MixedText(1 << 20); }},
    {"TenMegabytesAtOnce", Source::kClipboardAtOnce, [] { return MixedText(10 << 20); }},
    {"TenMegabytesInPieces", Source::kClipboardInPieces, [] { return MixedText(10 << 20); }},
    {"OneMegabyteByMiddleClick", Source::kPrimaryByMiddleClick, [] { return MixedText(1 << 20); }},
    {"IllFormedUtf8", Source::kClipboardAtOnce,
     // A stray continuation byte, an overlong '/', a surrogate, a truncated sequence, a byte
     // that never occurs, and a sequence beyond U+10FFFF.
     [] { return std::string("a\x80|b\xC0\xAF|c\xED\xA0\x80|d\xE2\x82|e\xFF|f\xF4\x90\x80\x80"); },
     KeepsTheAsciiAroundReplacedBytes},
    // Line breaks (LF, CR LF, NEL) and a tab become spaces; other C0 and C1 controls and DEL go.
    {"ControlCharacters", Source::kClipboardAtOnce,
     [] {
       return std::string(
           "a\nb\r\nc\td\x01"
           "e\x7F"
           "f\xC2\x85g\xC2\x9Bh");
     },
     HoldsOneLineWithoutControlCharacters},
};

void PrintTo(const PasteCase& c, std::ostream* out) { *out << c.name; }

class Paste : public ProgramFixture, public ::testing::WithParamInterface<PasteCase> {
 protected:
  // Makes another program (xclip) own `selection` with `text`, served in pieces when large.
  std::unique_ptr<ChildProcess> OfferThroughXclip(const char* selection, const std::string& text) {
    file_ =
        std::filesystem::temp_directory_path() / ("rgb-paste-" + std::to_string(getpid()) + ".txt");
    std::ofstream(file_, std::ios::binary) << text;
    // Verbose, xclip runs in the foreground and tells on stderr when it waits for a request.
    auto owner = std::make_unique<ChildProcess>(
        LaunchSpec{.program = "xclip",
                   .arguments = {"-i", "-selection", selection, "-verbose", file_.string()},
                   .environment = {{"DISPLAY", DisplayName()}}});
    const Atom atom = XInternAtom(
        session_.Raw(), selection == std::string("primary") ? "PRIMARY" : "CLIPBOARD", False);
    if (!PollUntil(kDeadline, [&] { return XGetSelectionOwner(session_.Raw(), atom) != None; })) {
      throw std::runtime_error("xclip did not take the selection: " + owner->StandardError());
    }
    return owner;
  }

  // Waits until `owner` has handed out its text once, however many pieces that took.
  static bool WaitUntilServed(ChildProcess& owner) {
    return PollUntil(milliseconds(60000), [&] {
      return owner.StandardError().find("selection request number 2") != std::string::npos;
    });
  }

  ~Paste() override {
    if (!file_.empty()) std::filesystem::remove(file_);
  }

  std::filesystem::path file_;
};

TEST_P(Paste, KeepsAtMostTheFieldsLengthAndTheNextRunOverwritesIt) {
  const PasteCase& c = GetParam();
  const std::string text = c.text();
  Launch();
  MainWindow();
  const Point field = Centre(kEditTimeMatrix.area);

  std::unique_ptr<ChildProcess> owner;
  switch (c.source) {
    case Source::kClipboardAtOnce:
      session_.OwnClipboard(text);
      break;
    case Source::kClipboardInPieces:
      owner = OfferThroughXclip("clipboard", text);
      break;
    case Source::kPrimaryByMiddleClick:
      owner = OfferThroughXclip("primary", text);
      break;
  }
  // Select the field's "0" so that the paste replaces it.
  session_.ClickIn(window_, field);
  session_.PressKey(XK_a, {XK_Control_L});
  if (c.source == Source::kPrimaryByMiddleClick) {
    session_.PressKey(XK_BackSpace);
    session_.ClickIn(window_, field, Button2);
  } else {
    session_.PressKey(XK_v, {XK_Control_L});
  }
  // The paste goes on while the program handles other input, so the test waits for its end:
  // the owner has sent the text, and the field shows something new.
  if (owner) {
    ASSERT_TRUE(WaitUntilServed(*owner)) << owner->StandardError();
  } else {
    ASSERT_TRUE(session_.WaitForClipboardRead()) << "the program never asked for the text";
  }
  std::string pasted;
  PollUntil(kDeadline, [&] {
    pasted = Read(kEditTimeMatrix, milliseconds(60000));
    return pasted != "0" && !pasted.empty();
  });

  EXPECT_TRUE(program_->Running()) << program_->StandardError();
  if (c.holds != nullptr) {
    EXPECT_TRUE(c.holds(pasted, text)) << "the field holds \"" << pasted << "\"";
  } else {
    ASSERT_TRUE(IsWellFormedUtf8(pasted));
    EXPECT_EQ(CountCharacters(pasted), kFieldMaxLength);
    EXPECT_TRUE(pasted == FirstCharacters(text, kFieldMaxLength))
        << "the field holds " << pasted.size() << " bytes that are not the text's beginning";
  }
  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Sources, Paste, ::testing::ValuesIn(kPasteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct DropCase {
  const char* name;
  std::string (*text)();
  std::vector<std::string> types;
  bool refuse_conversion;
  // The field afterwards, given the text dropped.
  std::string (*field)(const std::string& text);
  bool accepted;
};

const DropCase kDropCases[] = {
    // Lands as a paste does: one line, no control characters.
    {"LinesTabsAndControlCharacters",
     [] {
       return std::string(
           "a\nb\r\nc\td\x01"
           "e\x7F");
     },
     {"text/plain;charset=utf-8", "UTF8_STRING"},
     false,
     [](const std::string&) { return std::string("a b c de"); },
     true},
    // GTK's way of naming UTF-8 text, and a text larger than the toolkit can take at once.
    {"TwoMegabytesAsGtkNamesThem",
     [] { return MixedText(2 << 20); },
     {"text/plain;charset=UTF-8", "text/plain", "TEXT", "STRING"},
     false,
     [](const std::string& text) { return FirstCharacters(text, kFieldMaxLength); },
     true},
    // The source cannot give the text after all: the drop is finished as not taken, and the
    // field keeps what it had.
    {"SourceRefusesTheConversion",
     [] { return std::string("never sent"); },
     {"UTF8_STRING"},
     true,
     [](const std::string&) { return std::string("0"); },
     false},
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class Drop : public ProgramFixture, public ::testing::WithParamInterface<DropCase> {};

TEST_P(Drop, TheFieldTakesItAsAPasteAndTheSourceHearsHowItEnded) {
  const DropCase& c = GetParam();
  const std::string text = c.text();
  Launch();
  MainWindow();
  // A field that takes the drop starts empty, so it holds exactly what the drop brings.
  if (c.accepted) {
    session_.ClickIn(window_, Centre(kEditTimeMatrix.area));
    session_.PressKey(XK_a, {XK_Control_L});
    session_.PressKey(XK_BackSpace);
  }

  XdndSource source(DisplayName());
  const DropOutcome outcome = source.Drop({.target = window_,
                                           .root_point = Centre(OnScreen(kEditTimeMatrix)),
                                           .text = text,
                                           .types = c.types,
                                           .refuse_conversion = c.refuse_conversion});
  EXPECT_TRUE(outcome.accepted_while_dragging);
  EXPECT_EQ(outcome.text_requests, 1);
  ASSERT_TRUE(outcome.finished) << "the drop was never finished";
  EXPECT_EQ(outcome.finished_by, window_);
  EXPECT_EQ(outcome.finished_accepted, c.accepted);
  EXPECT_EQ(outcome.finished_action, c.accepted ? "XdndActionCopy" : "");

  const std::string field = Read(kEditTimeMatrix);
  EXPECT_TRUE(program_->Running()) << program_->StandardError();
  EXPECT_TRUE(field == c.field(text))
      << "the field holds " << field.size() << " bytes: \"" << field.substr(0, 80) << "\"";
  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  ExpectCloseEndsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Sources, Drop, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Typing : public ProgramFixture {};

TEST_F(Typing, CharactersUtf8CannotHoldLeaveTheProgramRunning) {
  Launch();
  MainWindow();
  session_.ClickIn(window_, Centre(kEditTimeMatrix.area));
  session_.PressKey(XK_a, {XK_Control_L});
  // Keysyms 0x1000000 + n stand for the character n: a surrogate, the first number past
  // Unicode, the largest such keysym; then keysyms that stand for no character at all.
  for (const KeySym key : {KeySym{0x100D800}, KeySym{0x1110000}, KeySym{0x1FFFFFF},
                           KeySym{0x10000E9}, KeySym{0x20000000}, KeySym{0xFFFFFF}}) {
    session_.TypeKeysym(key);
  }
  session_.TypeText("end");
  const std::string typed = Read(kEditTimeMatrix);
  EXPECT_TRUE(program_->Running()) << program_->StandardError();
  EXPECT_TRUE(typed.ends_with("end")) << typed;
  EXPECT_TRUE(IsWellFormedUtf8(typed)) << typed;
  ExpectRunWrites(kScanLinesButton, kEditTimeMatrix);
  ExpectCloseEndsCleanly();
}

}  // namespace
}  // namespace reliability
