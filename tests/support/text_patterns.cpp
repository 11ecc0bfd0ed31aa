/*
 * Compiles an ECMAScript expression once and runs it over texts given as pointer ranges, so a text
 * needs no terminating zero. The queries share that compiled expression and change nothing in it.
 * Two of them answer yes or no; the other two pass their matches through one helper that copies
 * the groups into strings of their own.
 */
#include "tests/support/text_patterns.h"

#include <regex>

namespace test_support {

struct TextPattern::Compiled {
  std::regex expression;
};

namespace {

// A cmatch holds pointers into the text, so the copies let the result outlive it.
std::vector<std::string> Groups(const std::cmatch& match) {
  std::vector<std::string> groups;
  groups.reserve(match.size());
  for (const auto& group : match) groups.push_back(group.str());
  return groups;
}

}  // namespace

TextPattern::TextPattern(std::string_view pattern)
    : compiled_(std::make_unique<const Compiled>(
          Compiled{std::regex(pattern.begin(), pattern.end(), std::regex::ECMAScript)})) {}

TextPattern::~TextPattern() = default;
// Leaves the source without an expression: it may then be assigned to or destroyed, but not asked
// to match.
TextPattern::TextPattern(TextPattern&&) noexcept = default;
TextPattern& TextPattern::operator=(TextPattern&&) noexcept = default;

bool TextPattern::Matches(std::string_view text) const {
  return std::regex_match(text.data(), text.data() + text.size(), compiled_->expression);
}

bool TextPattern::FoundIn(std::string_view text) const {
  return std::regex_search(text.data(), text.data() + text.size(), compiled_->expression);
}

std::optional<std::vector<std::string>> TextPattern::MatchGroups(std::string_view text) const {
  std::cmatch match;
  if (!std::regex_match(text.data(), text.data() + text.size(), match, compiled_->expression)) {
    return std::nullopt;
  }
  return Groups(match);
}

std::vector<std::vector<std::string>> TextPattern::AllMatches(std::string_view text) const {
  std::vector<std::vector<std::string>> matches;
  for (std::cregex_iterator match(text.data(), text.data() + text.size(), compiled_->expression),
       end;
       match != end; ++match) {
    matches.push_back(Groups(*match));
  }
  return matches;
}

}  // namespace test_support
