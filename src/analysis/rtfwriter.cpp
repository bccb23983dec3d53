/*
 * Turns styled text runs into one RTF string. write() puts down the header, font table and colour
 * table, then passes each run's text through appendEscaped(), wrapping bold and italic runs in a
 * brace group so that their formatting ends with the run. The font name takes the same escaping
 * path, and a last paragraph end is added only when the text did not bring one.
 */
#include "analysis/rtfwriter.h"

namespace rtf {

namespace {

const char kHex[] = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\'";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

bool endsWithParagraphEnd(const std::vector<StyledRun>& runs) {
  // Empty runs are passed over, as write() skips them too, so the last byte really written
  // decides.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    if (it->text.empty()) continue;
    char last = it->text.back();
    return last == '\n' || last == '\r';
  }
  return true;  // nothing written: no paragraph to close
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '{': out += "\\{"; break;
      case '}': out += "\\}"; break;
      // The blank ends the control word; without it a following letter would be read as part of
      // the word.
      case '\t': out += "\\tab "; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        out += "\\par\r\n";
        break;
      case '\n': out += "\\par\r\n"; break;
      default:
        if (c >= 0x80 || c < 0x20)
          appendHexByte(out, c);
        else
          out += static_cast<char>(c);
    }
  }
}

std::string write(const std::vector<StyledRun>& runs, const DocumentFont& font) {
  std::string out;
  out.reserve(256);
  out += "{\\rtf1\\ansi\\ansicpg1251\\deff0";
  out += "{\\fonttbl{\\f0\\fswiss\\fcharset204 ";
  appendEscaped(out, font.name);
  out += ";}}";
  // Colour 0 is the reader's automatic colour; 1 navy; 2 green.
  out += "{\\colortbl;\\red0\\green0\\blue128;\\red0\\green128\\blue0;}\r\n";
  out += "\\viewkind4\\uc1\\pard\\plain\\f0\\fs";
  // A size of zero or below falls back to 20 half points, which is 10 points.
  out += std::to_string(font.halfPoints > 0 ? font.halfPoints : 20);
  out += ' ';
  for (const StyledRun& run : runs) {
    if (run.text.empty()) continue;
    switch (run.style) {
      case TextStyle::Plain:
        appendEscaped(out, run.text);
        break;
      case TextStyle::Bold:
        out += "{\\b\\cf1 ";
        appendEscaped(out, run.text);
        out += '}';
        break;
      case TextStyle::Italic:
        out += "{\\i\\cf2 ";
        appendEscaped(out, run.text);
        out += '}';
        break;
    }
  }
  if (!endsWithParagraphEnd(runs)) out += "\\par\r\n";
  out += "}\r\n";
  return out;
}

}  // namespace rtf
