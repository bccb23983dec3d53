// A small RTF writer for the reports of the remedy text window: cp1251 text
// in styled runs, written as code page 1251 RTF with a colour table, so a
// word processor opens the report with its bold and italic colours.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtf {

// The three text styles of a report.
enum class TextStyle { Plain, Bold, Italic };

// One run of text in one style. The text is cp1251; an LF (or a CR LF pair,
// or a lone CR) ends a paragraph.
struct StyledRun {
  std::string text;
  TextStyle style = TextStyle::Plain;

  bool operator==(const StyledRun&) const = default;
};

// The font the document is written in.
struct DocumentFont {
  std::string name = "Arial";  // cp1251
  int halfPoints = 20;         // font size in half points
};

// The RTF document of the runs. Plain text has the default colour (\cf0),
// bold text is bold navy (\cf1), italic text italic green (\cf2).
// Backslashes and braces are escaped, bytes from 0x80 on and control bytes
// are written as \'hh, tabs as \tab.
std::string write(const std::vector<StyledRun>& runs, const DocumentFont& font = {});

// Appends the escaped form of a cp1251 text (paragraph ends become \par).
void appendEscaped(std::string& out, std::string_view text);

}  // namespace rtf
