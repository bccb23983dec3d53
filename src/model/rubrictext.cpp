#include "model/rubrictext.h"

#include <algorithm>
#include <vector>

#include "model/repertory.h"
#include "text/cp1251.h"

namespace {

// A bold or italic tag ("<B>", "<I>", either case) standing at position k.
bool tagAt(std::string_view text, std::size_t k) {
  if (k + 2 >= text.size() || text[k] != '<' || text[k + 2] != '>') return false;
  const char c = text[k + 1];
  return c == 'B' || c == 'I' || c == 'b' || c == 'i';
}

}  // namespace

TextToken nextTextToken(std::string_view& rest) {
  TextToken token;
  if (rest.empty()) return token;
  if (rest.front() == ' ') {
    std::size_t n = rest.find_first_not_of(' ');
    if (n == std::string_view::npos) n = rest.size();
    token.text.assign(n + 1, ' ');
    rest.remove_prefix(n);
    return token;
  }
  // A word ends at a separator, or where a tag is glued to it (a rubric
  // that took over its only sub-rubric carries the sub-rubric's "<I>" right
  // after its own text); the tag then starts the next word.
  std::size_t end = 1;
  while (end < rest.size() && rest[end] != ',' && rest[end] != ';' && rest[end] != ' ' && !tagAt(rest, end)) ++end;
  std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  if (word.front() == '<') {
    if (word.size() > 1 && word[1] == 'B')
      token.style = 2;
    else if (word.size() > 1 && word[1] == 'I')
      token.style = 1;
    word.remove_prefix(word.size() < 3 ? word.size() : 3);
  }
  token.text.assign(word);
  return token;
}

namespace {

constexpr std::size_t kHintLength = 4000;

}  // namespace

std::string plainRubricText(std::string_view text) {
  std::string plain;
  std::string_view rest = text;
  bool first = true;
  while (!rest.empty() && plain.size() < kHintLength) {
    TextToken token = nextTextToken(rest);
    // A run of blanks is drawn one blank wider; the tooltip keeps the run.
    if (token.text.empty()) continue;
    if (token.text.front() == ' ') {
      token.text.pop_back();
      if (first) token.text.clear();  // the indent the grids put before a text
    }
    first = false;
    plain += token.text;
  }
  if (plain.size() > kHintLength || !rest.empty()) {
    plain.resize(std::min(plain.size(), kHintLength));
    plain += "...";
  }
  return plain;
}

bool isHeadingRubric(const Rubric* rubric) {
  static const std::vector<std::string> words = {
      cp1251::fromUtf8("ВРЕМЯ"), cp1251::fromUtf8("УЛУЧШ"), cp1251::fromUtf8("УХУДШ"),
      cp1251::fromUtf8("МОДАЛЬНОСТ"), cp1251::fromUtf8("СОПУТС")};
  if (!rubric || (rubric->flags & (kFlagConcomitant | kFlagModality)) == 0) return false;
  for (const std::string& word : words)
    if (rubric->text.find(word) != std::string::npos) return true;
  return false;
}
