// Writes arbitrary runs as an RTF report. The document must be 7-bit with
// balanced braces whatever the text, and read back to the very text written:
// each byte, with CR LF and a lone CR as paragraph ends like LF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/rtfwriter.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the body of the document back: escapes, \tab, \par and the two
// style groups. Aborts on anything the writer is not meant to produce.
std::string readBack(std::string_view doc, std::size_t from) {
  std::string text;
  int depth = 1;  // inside the document's group
  std::size_t i = from;
  auto takes = [&](std::string_view word) {
    if (doc.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
  };
  while (i < doc.size()) {
    const char c = doc[i];
    if (c == '{') {
      if (depth != 1 || !(takes("{\\b\\cf1 ") || takes("{\\i\\cf2 "))) std::abort();
      ++depth;
    } else if (c == '}') {
      ++i;
      if (--depth == 0) break;
    } else if (c == '\\') {
      if (takes("\\par\r\n")) text += '\n';
      else if (takes("\\tab ")) text += '\t';
      else if (takes("\\\\")) text += '\\';
      else if (takes("\\{")) text += '{';
      else if (takes("\\}")) text += '}';
      else if (takes("\\'")) {
        if (i + 2 > doc.size()) std::abort();
        const int hi = hexValue(doc[i]), lo = hexValue(doc[i + 1]);
        if (hi < 0 || lo < 0) std::abort();
        text += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        std::abort();
      }
    } else {
      if (c == '\r' || c == '\n') std::abort();  // line ends only after \par
      text += c;
      ++i;
    }
  }
  if (depth != 0 || doc.substr(i) != "\r\n") std::abort();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First byte: the font size; then runs, each a style byte, a length byte
  // and that many bytes of text; the bytes left over name the font.
  std::vector<rtf::StyledRun> runs;
  rtf::DocumentFont font;
  std::size_t i = 0;
  if (i < size) font.halfPoints = static_cast<int8_t>(data[i++]);
  while (i + 2 <= size && data[i] != 0xFF) {
    rtf::StyledRun run;
    run.style = static_cast<rtf::TextStyle>(data[i] % 3);
    const std::size_t length = std::min<std::size_t>(data[i + 1], size - i - 2);
    run.text.assign(reinterpret_cast<const char*>(data) + i + 2, length);
    runs.push_back(std::move(run));
    i += 2 + length;
  }
  if (i < size) font.name.assign(reinterpret_cast<const char*>(data) + i + 1, size - i - 1);

  const std::string doc = rtf::write(runs, font);
  int depth = 0;
  for (std::size_t k = 0; k < doc.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(doc[k]);
    if (c >= 0x80) std::abort();
    if (c == '\\') {
      ++k;  // an escaped byte is no brace
      continue;
    }
    if (c == '{') ++depth;
    if (c == '}' && --depth < 0) std::abort();
  }
  if (depth != 0) std::abort();

  // The body starts after the font size of the prologue.
  const std::string_view prologueEnd = "\\viewkind4\\uc1\\pard\\plain\\f0\\fs";
  std::size_t body = doc.find(prologueEnd);
  if (body == std::string::npos) std::abort();
  body += prologueEnd.size();
  while (body < doc.size() && doc[body] >= '0' && doc[body] <= '9') ++body;
  if (body >= doc.size() || doc[body] != ' ') std::abort();

  std::string expected;
  for (const rtf::StyledRun& run : runs)
    for (std::size_t k = 0; k < run.text.size(); ++k) {
      const char c = run.text[k];
      if (c == '\r') {
        if (k + 1 < run.text.size() && run.text[k + 1] == '\n') ++k;
        expected += '\n';
      } else {
        expected += c;
      }
    }
  if (!expected.empty() && expected.back() != '\n') expected += '\n';
  if (readBack(doc, body + 1) != expected) std::abort();
  return 0;
}
