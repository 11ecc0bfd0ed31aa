// Writes one seed per distinct set of time texts among the installed locales (Debian's
// locales-all has about 500), and the hand-made texts below for what no locale has, in the
// fuzzers' input form, into the folder given.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/fuzz/fuzz_input.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  FILE* list = popen("locale -a 2>/dev/null", "r");
  if (list == nullptr) return 1;
  std::set<std::string> seeds;
  char line[256];
  while (std::fgets(line, sizeof line, list) != nullptr) {
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    const std::optional<platform::LocaleTimeTexts> texts = platform::ReadLocaleTimeTexts(name);
    if (!texts) continue;
    // A run of 5.25 s, and one that ends in the afternoon, so both marker texts are used.
    seeds.insert(fuzz::Encode(*texts, 5'250));
    seeds.insert(fuzz::Encode(*texts, 13 * 3'600'000 + 5'250));
  }
  pclose(list);
  // A separator whose bytes come from both patterns: the literal before %r goes on with the
  // start of the 12-hour pattern, which makes an em dash of the two halves.
  seeds.insert(fuzz::Encode({"%H\xE2\x80%r", "\x94%M", "AM", "PM"}, 5'250));
  int number = 0;
  for (const std::string& seed : seeds) {
    std::ofstream(folder / ("locale-" + std::to_string(number++)), std::ios::binary) << seed;
  }
  std::printf("%d seeds from the installed locales in %s\n", number, folder.c_str());
  return number > 0 ? 0 : 1;
}
