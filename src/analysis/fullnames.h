// The remedies' full Latin names, read from the names file beside the
// database ("remedies.txt"): UTF-8, one remedy a line,
// "abbreviation<TAB>full name". Blank lines and lines that begin with "#"
// are comments.
//
// The names are a help, never a condition: a file that is missing or cannot
// be read gives no names at all, and a line that is not an abbreviation, one
// TAB and a name (or holds a control character, bytes that are not UTF-8, a
// character outside code page 1251, or an abbreviation read before) is
// skipped. Texts are kept in code page 1251, as everywhere in the core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class RemedyFullNames {
 public:
  static constexpr const char* kFileName = "remedies.txt";
  // A larger file is not a names file: it is not read.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;
  static constexpr std::size_t kMaxLineBytes = 256;

  // Reads the file in place of the names held; false (and no names) when it
  // cannot be read or is too large.
  bool load(const std::string& path);
  // The same for the file's bytes.
  void loadText(std::string_view utf8);
  void clear();

  int32_t count() const { return static_cast<int32_t>(names_.size()); }
  // Lines skipped by the last read as damaged.
  int32_t skippedLines() const { return skipped_; }

  // The full name of an abbreviation, matched without case and with a final
  // "." ignored ("Nux-v." as "nux-v"); "" when unknown.
  const std::string& of(std::string_view abbreviation) const;

  // The key an abbreviation is matched by.
  static std::string keyOf(std::string_view abbreviation);

  // The names file beside a database file: same folder, kFileName.
  static std::string besideDatabase(const std::string& databasePath);

 private:
  std::unordered_map<std::string, std::string> names_;  // key -> full name
  int32_t skipped_ = 0;
};
