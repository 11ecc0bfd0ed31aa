// Regular expressions for the texts the tests read (time fields, strace and valgrind logs):
// ECMAScript syntax, compiled once where a pattern is declared. The engine (std::regex) lives in
// text_patterns.cpp alone, so the test files that match texts do not each pay for compiling it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class TextPattern {
 public:
  // Throws std::regex_error (a std::runtime_error) when `pattern` is not a valid expression.
  explicit TextPattern(std::string_view pattern);
  ~TextPattern();
  TextPattern(TextPattern&&) noexcept;
  TextPattern& operator=(TextPattern&&) noexcept;

  // Whether the whole of `text` matches.
  bool Matches(std::string_view text) const;
  // Whether some part of `text` matches.
  bool FoundIn(std::string_view text) const;
  // When the whole of `text` matches: the match ([0]) and its groups ([1], [2]...; empty for
  // a group that took no part). Nothing when it does not match.
  std::optional<std::vector<std::string>> MatchGroups(std::string_view text) const;
  // Every match in `text`, left to right and not overlapping, each as the match and its groups.
  std::vector<std::vector<std::string>> AllMatches(std::string_view text) const;

 private:
  struct Compiled;
  std::unique_ptr<const Compiled> compiled_;
};

}  // namespace test_support
