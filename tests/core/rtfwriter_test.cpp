/*
 * Checks the RTF output at two levels: appendEscaped turns text bytes into RTF escapes, and write
 * joins styled runs into a document that must end in exactly one paragraph mark.
 */
#include "analysis/rtfwriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Style = rtf::TextStyle;

}  // namespace

TEST(RtfWriter, EscapesTheTextBytes) {
  struct Case {
    // A std::string, since the last case holds a zero byte, which would end a C string.
    std::string text, expected;
  } cases[] = {
      {"abc", "abc"},
      {"a\\b{c}d", "a\\\\b\\{c\\}d"},
      {"\xc6\xff\x80", "\\'c6\\'ff\\'80"},
      {"a\tb", "a\\tab b"},
      {"a\nb", "a\\par\r\nb"},
      {"a\r\nb", "a\\par\r\nb"},
      {"a\rb", "a\\par\r\nb"},
      {std::string("a\0b\x1f", 4), "a\\'00b\\'1f"},
  };
  for (const Case& c : cases) {
    std::string out;
    rtf::appendEscaped(out, c.text);
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

TEST(RtfWriter, ClosesTheLastParagraphOnce) {
  const std::string open = rtf::write({{"a", Style::Plain}, {"b", Style::Bold}});
  const std::string closed = rtf::write({{"a\n", Style::Plain}});
  const std::string par = "\\par\r\n";
  const std::string tail = par + "}\r\n";
  EXPECT_EQ(open.substr(open.size() - tail.size()), tail);
  // The first \par is also the closing one, so none stands between the two runs.
  EXPECT_EQ(open.find(par), open.size() - tail.size());
  EXPECT_EQ(closed.substr(closed.size() - tail.size()), tail);
  EXPECT_EQ(closed.find(par), closed.rfind(par));
}
