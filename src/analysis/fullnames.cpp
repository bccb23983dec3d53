/*
 * Fills a map from a folded abbreviation to a full name in cp1251 and answers lookups from it. A
 * read goes from load, which bounds the size, to loadText, which checks and converts line by line.
 * Both storing and looking up go through keyOf, so a changed folding rule has to stay in that one
 * place. A read starts by clearing the map and the skip count together, so both describe the last
 * read.
 */
#include "analysis/fullnames.h"

#include <algorithm>

#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

bool isControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The cp1251 form of a UTF-8 text; false for bytes that are not UTF-8 or a
// character the code page does not have (which the conversion turns into
// a '?' of its own).
bool toCp1251(std::string_view utf8, std::string& out) {
  out = cp1251::fromUtf8(utf8);
  // A '?' already in the text stands on both sides, so only an added one makes the counts differ:
  // "a?" gives 1 and 1, a Greek alpha 0 and 1.
  return std::count(out.begin(), out.end(), '?') == std::count(utf8.begin(), utf8.end(), '?');
}

}  // namespace

std::string RemedyFullNames::keyOf(std::string_view abbreviation) {
  std::string key = cp1251::toLower(abbreviation);
  // One dot goes at most: "Nux-v.." becomes "nux-v.".
  if (!key.empty() && key.back() == '.') key.pop_back();
  return key;
}

std::string RemedyFullNames::besideDatabase(const std::string& databasePath) {
  const std::size_t slash = databasePath.rfind('/');
  // Taking slash + 1 characters keeps the slash itself; a path without one gives the bare file
  // name, relative to the working directory.
  return (slash == std::string::npos ? std::string() : databasePath.substr(0, slash + 1)) + kFileName;
}

void RemedyFullNames::clear() {
  names_.clear();
  skipped_ = 0;
}

bool RemedyFullNames::load(const std::string& path) {
  // Clears here as well as in loadText, since the failing returns below never get that far.
  clear();
  std::string bytes;
  try {
    bytes = textfile::readAll(path);
  } catch (const textfile::FileError&) {
    return false;
  }
  if (bytes.size() > kMaxFileBytes) return false;
  loadText(bytes);
  return true;
}

void RemedyFullNames::loadText(std::string_view text) {
  clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Without a last line break, end + 1 would wrap to 0 and the loop would never finish.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The '#' is looked for before trimming, so an indented one does not make a comment. The blank
    // test comes first and guarantees that front() has a character.
    if (trimmed(line).empty() || line.front() == '#') continue;

    // Exactly one TAB, no other control character, nothing too long.
    const std::size_t tab = line.find('\t');
    // The length is counted in UTF-8 bytes, without the line end.
    bool good = tab != std::string_view::npos && line.size() <= kMaxLineBytes &&
                std::count(line.begin(), line.end(), '\t') == 1 &&
                std::none_of(line.begin(), line.end(),
                             [](char c) { return c != '\t' && isControl(static_cast<unsigned char>(c)); });
    std::string abbreviation1251, name1251;
    if (good) {
      const std::string_view abbreviation = trimmed(line.substr(0, tab));
      const std::string_view name = trimmed(line.substr(tab + 1));
      good = !abbreviation.empty() && !name.empty() && abbreviation.find(' ') == std::string_view::npos &&
             toCp1251(abbreviation, abbreviation1251) && toCp1251(name, name1251);
    }
    // The first line of an abbreviation wins: "nux-v" after "Nux-v." has the same key and counts
    // as skipped.
    if (!good || names_.contains(keyOf(abbreviation1251))) {
      ++skipped_;
      continue;
    }
    names_.emplace(keyOf(abbreviation1251), std::move(name1251));
  }
}

const std::string& RemedyFullNames::of(std::string_view abbreviation) const {
  // The result is a reference, so the empty answer must outlive the call; a found name stays valid
  // only until the next read or clear.
  static const std::string none;
  if (names_.empty()) return none;
  const auto it = names_.find(keyOf(abbreviation));
  return it == names_.end() ? none : it->second;
}
