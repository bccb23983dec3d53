/*
 * Checks the parser that splits a branding file into a title, a set of label layouts and the
 * picture bytes behind them. The tests go from the inside out: first the integer reader alone,
 * then the parse of a whole file held in memory, then reading from disk. The in-memory files are
 * put together by one helper as title, caret, number text, a 0 byte and picture.
 */
#include "text/logofile.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fixture.h"

using namespace std::string_literals;

namespace {

// Fifteen integers, five to a label, in mixed decimal and hex; kFourteen is the same text without
// the last one.
const char* const kHerbalNumbers = "10 20 8 255 16777215 30 40 8 0x0000FF 0xFFFFFF 0 0 8 0 0";
const char* const kFourteen = "10 20 8 255 16777215 30 40 8 0x0000FF 0xFFFFFF 0 0 8 0";

// The 0 byte is added as a char, so the string keeps it and what follows; inside a plain C literal
// it would end the text.
std::string branding(const std::string& title, const std::string& numbers, const std::string& picture) {
  return title + "^" + numbers + '\0' + picture;
}

}  // namespace

TEST(LogoFile, ReadsIntegersAsStrtolWithBaseZeroDoes) {
  struct Case {
    const char* text;
    std::optional<int32_t> value;
    std::size_t end;  // position after the number
  } cases[] = {
      {"10", 10, 2},
      {"010", 8, 3},
      {"0x10", 16, 4},
      {"0X1f", 31, 4},
      {" \t\n\r\v\f-0x10", -16, 11},
      {"+7 8", 7, 2},
      {"0", 0, 1},
      {"08", 0, 1},     // 8 is no octal digit: the number is the 0
      {"0x", 0, 1},     // no hex digit after the prefix
      {"0xg1", 0, 1},
      {"12ab", 12, 2},
      {"0xFF000005", -16777211, 10},  // a system colour code
      {"4294967306", 10, 10},         // kept modulo 2^32
      {"99999999999999999999", -1, 20},   // saturates at the 64-bit maximum
      {"-99999999999999999999", 0, 21},   // and minimum
      {"", std::nullopt, 0},
      {"   ", std::nullopt, 0},
      {"-", std::nullopt, 0},
      {"+x", std::nullopt, 0},
      {"x1", std::nullopt, 0},
  };
  // 0xFF000005 is 4278190085, and less 2^32 that is -16777211. The saturated rows keep the low 32
  // bits of the 64-bit limits: all ones gives -1, all zeros gives 0.
  for (const Case& c : cases) {
    std::size_t pos = 0;
    std::optional<int32_t> v = logofile::readCInteger(c.text, pos);
    EXPECT_EQ(v, c.value) << '"' << c.text << '"';
    // A failed read leaves the position at 0, even where blanks came first.
    EXPECT_EQ(pos, c.end) << '"' << c.text << '"';
  }
}

TEST(LogoFile, SplitsHeaderIntoTitleLayoutsAndPicture) {
  const std::string fifteen = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15";
  struct Case {
    const char* name;
    std::string file;
    bool valid;
    std::string title;
    std::string picture;
  } cases[] = {
      {"valid", branding("Herbal", kHerbalNumbers, "PIC"), true, "Herbal", "PIC"},
      {"fourteen integers", branding("Herbal", kFourteen, "PIC"), false, "", "PIC"},
      {"after the fifteenth", branding("T", fifteen + " junk 16\n", "P"), true, "T", "P"},
      {"garbage between", branding("T", "1 2 x 3 4 5 6 7 8 9 10 11 12 13 14 15", "P"), false, "", "P"},
      {"comma separated", branding("T", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", "P"), false, "", "P"},
      {"no caret", "Herbal 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15"s + '\0' + "P", false, "", "P"},
      {"caret after the 0 byte", "T"s + '\0' + "^" + fifteen, false, "", "^" + fifteen},
      {"second caret", branding("a", "b^" + fifteen, ""), false, "", ""},
      {"empty title", branding("", fifteen, "P"), true, "", "P"},
      {"0 byte at once", "\0PIC"s, false, "", "PIC"},
      {"no 0 byte", "Herbal^" + fifteen, false, "", ""},
      {"empty file", "", false, "", ""},
      {"long title cut", branding(std::string(300, 'a'), fifteen, ""), true, std::string(254, 'a'), ""},
      {"title of 254 kept", branding(std::string(254, 'b'), fifteen, ""), true, std::string(254, 'b'), ""},
  };
  for (const Case& c : cases) {
    logofile::Logo logo = logofile::parse(c.file);
    EXPECT_EQ(logo.headerValid, c.valid) << c.name;
    // Rows with a bad header leave the title open, while the picture below is compared for them
    // too.
    if (c.valid) {
      EXPECT_EQ(logo.title, c.title) << c.name;
    }
    EXPECT_EQ(logo.picture, c.picture) << c.name;
  }

  logofile::Logo logo = logofile::parse(branding("T", fifteen, ""));
  for (int k = 0; k < logofile::kLayoutCount; ++k) {
    const logofile::LabelLayout& l = logo.labels[k];
    // Label 1 takes numbers 6 to 10: top 6, left 7, font size 8, font colour 9, colour 10.
    EXPECT_EQ((std::vector<int32_t>{l.top, l.left, l.fontSize, l.fontColor, l.color}),
              (std::vector<int32_t>{5 * k + 1, 5 * k + 2, 5 * k + 3, 5 * k + 4, 5 * k + 5}));
  }
}

TEST(LogoFile, ReadOfMissingFileGivesNothing) {
  fixture::TempDir dir;
  EXPECT_FALSE(logofile::read(dir.file("logo.uxp")));
  EXPECT_FALSE(logofile::read(dir.path().string()));  // a directory
}
