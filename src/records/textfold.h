// The card index's texts are UTF-8. The search folds them the same way in
// what it indexes and in what the user types: the full-text tokenizer folds
// the case of Cyrillic letters but treats «ё» and «е» as different letters,
// so «ё» (and «Ё») is written as «е» before either reaches it.
#pragma once

#include <string>
#include <string_view>

namespace records {

// The text with every «ё» and «Ё» written as «е» and «Е»; every other byte
// as it was.
std::string foldYo(std::string_view utf8);

// A key that sorts names as a reader expects: lower case for Latin and
// Cyrillic letters, «ё» as «е»; other characters as they were.
std::string sortKey(std::string_view utf8);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool isUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string validUtf8(std::string_view bytes);

// The full-text query for what the user typed: each blank-separated word,
// folded, as a quoted prefix term ("word"*, a quote inside doubled), all of
// them required. Empty when there is no word. It is bound as a value, never
// pasted into a statement.
std::string searchQuery(std::string_view typed);

// The digits of a phone number alone ("+7 (912) 123-45-67" -> "79121234567"),
// so that a number typed without its separators is found too.
std::string digitsOf(std::string_view text);

}  // namespace records
