#include "model/rubrictext.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/repertory.h"
#include "text/cp1251.h"

TEST(RubricText, Tokens) {
  struct Case {
    const char* text;
    std::vector<TextToken> tokens;
  };
  const Case cases[] = {
      {"<B>Acon, <I>Bell", {{"Acon", 2}, {",", 0}, {"  ", 0}, {"Bell", 1}}},
      {"a   b", {{"a", 0}, {"    ", 0}, {"b", 0}}},
      {"<i>word;x", {{"word", 0}, {";x", 0}}},
      {"<B", {{"", 2}}},
      {"", {}},
      // a tag glued to a word starts the next word, so it is never drawn
      {"(See Industrious)<I>fruitless", {{"(See", 0}, {"  ", 0}, {"Industrious)", 0}, {"fruitless", 1}}},
      {"a<b", {{"a<b", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string_view rest(c.text);
    std::vector<TextToken> tokens;
    while (!rest.empty()) tokens.push_back(nextTextToken(rest));
    EXPECT_EQ(tokens, c.tokens);
  }
}

// What a tooltip shows of a text: no tags, no leading indent, runs of blanks
// as they are; a text past the limit is cut and ends in "...".
TEST(RubricText, PlainTextForTooltips) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"<B>Acon, <I>Bell", "Acon, Bell"},
      {"   set in", "set in"},
      {"a   b", "a   b"},
      {"(See Industrious)<I>fruitless", "(See Industrious)fruitless"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(plainRubricText(c.text), c.plain) << c.text;

  const std::string longText(10000, 'x');
  const std::string plain = plainRubricText(longText);
  EXPECT_LT(plain.size(), longText.size());
  EXPECT_EQ(plain.substr(plain.size() - 3), "...");
}

// A heading is a concomitant or modality rubric holding a heading word; the
// word alone or the flag alone is no heading.
TEST(RubricText, HeadingRubrics) {
  const struct {
    const char* text;
    uint8_t flags;
    bool heading;
  } cases[] = {
      {"ВРЕМЯ", kFlagModality, true},
      {"боль, УХУДШЕНИЕ от холода", kFlagConcomitant, true},
      {"СОПУТСТВУЮЩИЕ", kFlagModality | kFlagConcomitant, true},
      {"ВРЕМЯ", 0, false},
      {"боль", kFlagModality, false},
  };
  for (const auto& c : cases) {
    Rubric rubric;
    rubric.text = cp1251::fromUtf8(c.text);
    rubric.flags = c.flags;
    EXPECT_EQ(isHeadingRubric(&rubric), c.heading) << c.text;
  }
  EXPECT_FALSE(isHeadingRubric(nullptr));
}
