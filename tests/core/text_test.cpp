/*
 * Checks the text layer: conversion between cp1251 and Unicode, case folding and comparison, line
 * splitting, reading and atomic writing of files, and the match rule of the search boxes. The code
 * under test works on cp1251 bytes, while this source is UTF-8. Input is therefore built from byte
 * values or converted first, and error messages are turned back into UTF-8 before they are
 * compared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "fixture.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/searchmatch.h"
#include "text/textfile.h"

namespace {

// Takes numbers because a hex escape in a literal swallows the hex digits after it: "\xB8a" would
// be one escape, not a byte and a letter.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s += static_cast<char>(c);
  return s;
}

TEST(Cp1251, MapsEveryByteToUnicodeAndBack) {
  EXPECT_EQ(cp1251::toUnicode(0xC0), U'\u0410');
  EXPECT_EQ(cp1251::toUnicode(0xFF), U'\u044F');
  EXPECT_EQ(cp1251::toUnicode(0xA8), U'\u0401');
  EXPECT_EQ(cp1251::toUnicode(0xB9), U'\u2116');
  EXPECT_EQ(cp1251::toUnicode(0x88), U'\u20AC');
  // cp1251 assigns no character to this byte. It maps to the code point of the same number, which
  // lets the loop below hold for all 256 bytes.
  EXPECT_EQ(cp1251::toUnicode(0x98), U'\u0098');
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(cp1251::fromUnicode(cp1251::toUnicode(static_cast<unsigned char>(b))), b) << b;
  // -1 lies outside 0 to 255, so it cannot be taken for a byte.
  EXPECT_EQ(cp1251::fromUnicode(U'\u4E00'), -1);
}

TEST(Cp1251, Utf8RoundTrip) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(cp1251::fromUtf8(cp1251::toUtf8(all)), all);
  EXPECT_EQ(cp1251::toUtf8(bytes({0xCF, 0xF1, 0xE8})), "Пси");
  // The three bytes are one character that cp1251 lacks, so they give one question mark, not
  // three.
  EXPECT_EQ(cp1251::fromUtf8("x\xE4\xB8\x80y"), "x?y");
  EXPECT_EQ(cp1251::fromUtf8("\xD0"), "?");  // cut sequence
}

TEST(Cp1251, CaseMappingPairsAndFixedPoints) {
  struct Pair { int upper, lower; };
  const Pair pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0xC0, 0xE0}, {0xDF, 0xFF}, {0xA8, 0xB8},
                        {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
                        {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
                        {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE}};
  // The pairs show that the listed letters map; the count shows that no other byte does. It is 26
  // Latin letters, 32 from 0xC0 to 0xDF and the 15 single pairs of the table, 73 in all.
  int mapped = 0;
  for (const auto& p : pairs) {
    EXPECT_EQ(cp1251::toLower(static_cast<unsigned char>(p.upper)), p.lower);
    EXPECT_EQ(cp1251::toUpper(static_cast<unsigned char>(p.lower)), p.upper);
  }
  for (int b = 0; b < 256; ++b)
    if (cp1251::toLower(static_cast<unsigned char>(b)) != b) ++mapped;
  EXPECT_EQ(mapped, 26 + 32 + 15);
  EXPECT_EQ(cp1251::toUpper(0xB5), 0xB5);  // micro sign stays
  EXPECT_EQ(cp1251::toLower('<'), '<');
}

TEST(Cp1251, ComparisonsAndSearch) {
  EXPECT_TRUE(cp1251::equalsIgnoreCase(bytes({0xB8, 'a'}), bytes({0xA8, 'A'})));
  EXPECT_FALSE(cp1251::equalsIgnoreCase("ab", "ab "));
  EXPECT_LT(cp1251::compareIgnoreCase("Acon", "acon"), 0);  // equal folded, raw 'A' < 'a'
  EXPECT_LT(cp1251::compareIgnoreCase("abc", "ABD"), 0);
  EXPECT_LT(cp1251::compareIgnoreCase("ab", "abc"), 0);
  EXPECT_LT(cp1251::compareBytes("ab", "abc"), 0);
  EXPECT_LT(cp1251::compareBytes("Z", "a"), 0);
  // 0xE0 is 224 and 'z' is 122. As signed chars the first would be -32 and sort before every ASCII
  // letter.
  EXPECT_GT(cp1251::compareBytes(bytes({0xE0}), "z"), 0);  // unsigned
  // The result is a byte offset, just after "x "; the case differs in both letters of the search
  // text.
  EXPECT_EQ(cp1251::findIgnoreCase("x " + bytes({0xD1, 0xF0, 0xE0}), bytes({0xF1, 0xD0})), 2u);
  EXPECT_FALSE(cp1251::containsIgnoreCase("ab", "abc"));
}

TEST(TextFile, SplitsLines) {
  using V = std::vector<std::string>;
  // LF, CR LF and a lone CR each end a line, and an end at the very end of the text starts no
  // further line. "\n\r" is two ends, as only CR before LF counts as a pair, and in "a\r\r\n" the
  // first CR ends "a" and the pair ends an empty line.
  struct Case { std::string text; V lines; };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\r\r\n", {"a", ""}},
      {"\n\n", {"", ""}},
      {"a\rb\n", {"a", "b"}},
      {"a\rb\rc", {"a", "b", "c"}},
      {"a\r", {"a"}},
      {"\r\r", {"", ""}},
      {"\r\n\r", {"", ""}},
      {"\n\r", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(textfile::splitLines(c.text), c.lines) << c.text;
}

TEST(TextFile, AtomicWriteReplacesAndReportsFailure) {
  std::string path = ::testing::TempDir() + "/tarvo_atomic.bin";
  textfile::writeAtomically(path, "first");
  // The length is given because the text holds a zero byte: six letters, the zero and "x" make 8.
  textfile::writeAtomically(path, std::string("second\0x", 8));
  EXPECT_EQ(textfile::readAll(path), std::string("second\0x", 8));
  EXPECT_THROW(textfile::writeAtomically("/nonexistent-dir/x.bin", "x"), textfile::FileError);
  EXPECT_THROW(textfile::readAll("/nonexistent-dir/x.bin"), textfile::FileError);
  std::remove(path.c_str());
}

// The messages reach the user as they stand: they name the file and say why
// in Russian, in cp1251 like every other text, whatever the locale.
TEST(TextFile, ErrorsNameTheFileAndSayWhyInRussian) {
  fixture::TempDir dir;
  const std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  const std::string missing = dir.file("missing.txt");
  fixture::writeBytes(dir.file("plain"), "kept");
  struct Case {
    const char* what;
    // Held as a function so that it runs, and throws, inside the try block. The lambdas refer to
    // locals of this test, which outlive the loop.
    std::function<void()> action;
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {"read a missing file", [&] { textfile::readAll(missing); }, missing, "Нет такого файла или каталога"},
      {"read a directory", [&] { textfile::readAll(folder); }, folder, "Это каталог"},
      {"write over a directory", [&] { textfile::writeAtomically(folder, "x"); }, folder, "Это каталог"},
      {"write into a missing directory", [&] { textfile::writeAtomically(dir.file("no/x.txt"), "x"); },
       dir.file("no/x.txt"), "Нет такого файла или каталога"},
      // Root may write anywhere, but not below a regular file.
      {"write below a regular file", [&] { textfile::writeAtomically(dir.file("plain/x.txt"), "x"); },
       dir.file("plain/x.txt"), "Часть пути не является каталогом"},
      {"write to a name ending in a slash", [&] { textfile::writeAtomically(folder + "/", "x"); }, folder + "/",
       "Это каталог"},
      {"load a database that is a directory", [&] { Repertory().loadDatabase(folder); }, folder, "Это каталог"},
      {"load a missing database", [&] { Repertory().loadDatabase(missing); }, missing,
       "Нет такого файла или каталога"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.action();
      // Not fatal, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const textfile::FileError& e) {
      const std::string text = cp1251::toUtf8(e.what());
      EXPECT_NE(text.find("\"" + c.path + "\""), std::string::npos) << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(fixture::readBytes(dir.file("plain")), "kept");
  // Only "folder" and "plain" may be there. The failed writes aimed at names in this directory or
  // below it, so a forgotten temporary would raise the count.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2)
      << "no temporary file is left behind";
}

}  // namespace

// ---------------------------------------------------------------------------
// The search boxes' match rule

namespace {
std::string cp(const char* utf8) { return cp1251::fromUtf8(utf8); }
}  // namespace

TEST(SearchMatch, MatchRule) {
  struct Case {
    const char* row;
    const char* query;
    bool match;
  };
  const Case cases[] = {
      {"<I>Боль", "бол", true},          // the tag goes, the case does not count
      {"Головная боль", "бол", false},   // only a prefix matches
      {"болезненность", "БОЛ", true},    // upper-case Cyrillic search text
      {"Боль", "", false},               // an empty search text matches nothing
      {"<i>утром", "<i>у", false},       // the search text keeps its own tags
      {"Бол", "боль", false},            // longer than the text
      {"<B", "а", false},                // a tag cut short by the end
      {"Acon<", "acon", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Only the row has its tags removed: "<I>Боль" becomes "боль", which starts with "бол", while
    // a search text of "<i>у" is compared with its tag and finds nothing in "утром".
    EXPECT_EQ(search::matches(cp(c.row), cp(c.query)), c.match);
  }
  // Tags go wherever they stand, not just at the front, and the blank before one stays.
  EXPECT_EQ(search::normalize(cp("<B>Боль, <I>ЖАР")), cp("боль, жар"));
}
