// The calls a "Canvas.Pixels" click makes, counted by valgrind's callgrind on the program as
// built: at every pixel of the three passes, one canvas lookup of Image1 and one pixel set through
// that canvas, each a call into the platform's library, none folded into the fill. Everything
// runs some fifty times slower under callgrind, hence the long limits.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/program_fixture.h"

namespace calls {
namespace {

using namespace test_support;

// Calls made while collecting, per function called, from a callgrind profile. Names are
// compressed: "(7) name" the first time a function appears, "(7)" after; each call site is a
// "cfn=" line (the function called) followed by "calls=COUNT ...".
std::map<std::string, std::uint64_t> CallsPerFunction(const std::filesystem::path& profile) {
  std::ifstream in(profile);
  std::map<std::string, std::string> names;  // "(7)" → name
  std::map<std::string, std::uint64_t> calls;
  const auto name_of = [&names](const std::string& reference) {
    const std::size_t end = reference.find(')');
    if (end == std::string::npos) return reference;
    const std::string id = reference.substr(0, end + 1);
    if (end + 1 < reference.size()) names[id] = reference.substr(end + 2);
    return names[id];
  };
  std::string line;
  std::string called;
  while (std::getline(in, line)) {
    if (line.starts_with("fn=")) {
      name_of(line.substr(3));
    } else if (line.starts_with("cfn=")) {
      called = name_of(line.substr(4));
    } else if (line.starts_with("calls=")) {
      std::istringstream count(line.substr(6));
      std::uint64_t n = 0;
      count >> n;
      calls[called] += n;
    }
  }
  return calls;
}

class PerPixelCalls : public ProgramFixture {};

TEST_F(PerPixelCalls, ACanvasPixelsClickMakesTheCanvasLookupAndThePixelSetAtEveryPixel) {
  const std::filesystem::path profile = std::filesystem::temp_directory_path() /
                                        ("rgb-test-calls-" + std::to_string(getpid()) + ".out");
  Launch(UnderCallgrind(profile, "TForm1::PointFillingOfCanvas*"));
  MainWindow(kDesignDpi, kMemcheckDeadline);
  Click(kCanvasPixelsButton);
  // The run has written its time once its field reads back a time.
  EXPECT_TRUE(IsCLocaleTimeText(Read(kEditTimeCanvas, kMemcheckDeadline)));
  Click(kExitButton);
  const std::optional<ExitStatus> status = program_->WaitForExit(kMemcheckDeadline);
  ASSERT_EQ(status, (ExitStatus{.code = 0})) << program_->StandardError();

  const std::map<std::string, std::uint64_t> calls = CallsPerFunction(profile);
  std::filesystem::remove(profile);
  const std::uint64_t pixels = 3ull * kImage.area.width * kImage.area.height;
  ASSERT_EQ(pixels, 561'603u);
  const auto count = [&calls](const std::string& function) {
    const auto found = calls.find(function);
    return found == calls.end() ? std::uint64_t{0} : found->second;
  };
  EXPECT_EQ(count("platform::TImage::Canvas()"), pixels);
  EXPECT_EQ(count("platform::TCanvas::SetPixels(int, int, int)"), pixels);
}

}  // namespace
}  // namespace calls
