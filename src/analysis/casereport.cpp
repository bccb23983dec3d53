/*
 * Turns a CaseAnalysis into the complete text of a CSV, HTML or RTF report in one string, and
 * hands finished bytes to an atomic file write. Names, captions and heading fields arrive in
 * cp1251 while the fixed texts are UTF-8, so CSV and HTML convert the former and RTF the latter
 * before escaping. The grade columns rely on each remedy's grades standing in the order of the
 * analysis's lines, one grade per line. The helpers append to the caller's string and keep no
 * state between calls, so the three writers can run in any order.
 */
#include "analysis/casereport.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "text/cp1251.h"
#include "text/textfile.h"

namespace casereport {

namespace {

// Texts of the reports, UTF-8.
constexpr const char* kTitle = "Анализ случая";
constexpr const char* kDate = "Дата";
constexpr const char* kRanking = "Ранжирование";
constexpr const char* kLines = "Симптомы случая";
constexpr const char* kNoLines = "В случае нет симптомов.";
constexpr const char* kRemedies = "Препараты";
// shownText looks up both marks without checking the result, so a reworded text has to keep %1 and
// %2; a missing one would make replace throw std::out_of_range.
constexpr const char* kShown = "показаны первые %1 из %2";
constexpr const char* kCross = "Крест: препараты во всех симптомах";
constexpr const char* kNoCross = "Нет препаратов, общих для всех симптомов.";
// CSV uses these titles, and HTML and RTF the shorter set below. Both follow the order in which
// the rows are written: name, matches, grade sum, gradient sum.
constexpr const char* kHead[4] = {"Препараты", "Количество совпадений", "Значение", "Градиентная сумма"};
constexpr const char* kShortHead[4] = {"Препарат", "Совпадения", "Сумма", "Градиентная сумма"};
constexpr const char* kWeight = "Градиентная сумма";
constexpr const char* kGrade = "балл";
constexpr const char* kFullName = "Полное название";

// The case table's grade colours, grade 4 first.
constexpr const char* kGradeColour[4] = {"#ff1155", "#00ffff", "#00ff00", "#ffff00"};
// The same palette as kGradeColour in decimal, since the RTF colour table takes separate
// components: #ff1155 is 255, 17, 85. A change to one array or its order has to be made in the
// other.
constexpr int kGradeRgb[4][3] = {{255, 17, 85}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}};

// Meant for text still in cp1251, applied once; the k… texts are UTF-8 already and would be
// garbled by it.
std::string utf8(const std::string& cp1251Text) { return cp1251::toUtf8(cp1251Text); }

std::string shownText(const CaseAnalysis& a) {
  std::string t = kShown;
  t.replace(t.find("%1"), 2, std::to_string(a.remedies.size()));
  t.replace(t.find("%2"), 2, std::to_string(a.caseRemedyCount));
  return t;
}

std::string caption(const AnalysedLine& l) { return utf8(lineCaption(l)); }  // UTF-8

// Whether the names file gave a full name to a remedy of the report.
bool anyFullName(const CaseAnalysis& a) {
  // The cross list is searched as well as the ranking, so that the answer is the same for both RTF
  // tables and their name columns get equal widths.
  return std::any_of(a.remedies.begin(), a.remedies.end(), [](const AnalysedRemedy& r) { return !r.fullName.empty(); }) ||
         std::any_of(a.cross.begin(), a.cross.end(), [](const CrossEntry& c) { return !c.fullName.empty(); });
}

// ---- CSV ----

// A text field. One a spreadsheet would take for a formula (it starts with
// "=", "+", "-", "@", a tab or a CR) is written as text: a "'" before it,
// inside the quotes.
void appendCsvField(std::string& out, std::string_view field) {
  // The emptiness test comes first because front() on an empty view is undefined. A formula is
  // quoted even without a comma in it: =a"b comes out as "'=a""b".
  const bool formula = !field.empty() && std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos;
  if (!formula && field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  if (formula) out += '\'';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// ---- HTML ----

void appendHtml(std::string& out, std::string_view utf8Text) {
  // Going byte by byte is enough for UTF-8, as the bytes of its multi-byte characters are all 0x80
  // or above and cannot match a markup character. The quote is escaped because captions also go
  // into double-quoted title attributes; an apostrophe is left alone, so the result does not suit
  // single-quoted ones.
  for (char c : utf8Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// A number for SVG: a point as decimal mark whatever the locale, two
// places at most.
std::string svgNumber(double v) {
  char text[32];
  // to_chars writes no terminating zero, so the string is cut at the returned end. A value too
  // long for the buffer gives "0" instead of broken markup.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
  return ec == std::errc() ? std::string(text, end) : std::string("0");
}

// The bars a chart shows in one row: a longer ranking goes on in further
// rows on the same scale, so that every name stays readable.
constexpr std::size_t kBarsPerChart = 40;

// One row of the chart: the remedies [first, last) on a scale up to maxValue.
void appendSvgChart(std::string& out, const CaseAnalysis& a, std::size_t first, std::size_t last, int64_t maxValue) {
  // Sizes in SVG user units. Each bar takes a slot of 36, so a full row of 40 is 2 * 60 + 40 * 36
  // = 1560 wide, and the height is 20 + 220 + 110 = 350.
  const int barWidth = 28, gap = 8, chartHeight = 220, nameSpace = 110, top = 20, left = 60;
  const int n = static_cast<int>(last - first);
  const int width = left * 2 + n * (barWidth + gap);
  const int height = top + chartHeight + nameSpace;
  const std::string w = std::to_string(width), h = std::to_string(height);
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " + w +
         " " + h + "\" font-family=\"Arial, sans-serif\" font-size=\"11\">\n";
  // SVG's y grows downwards, so the foot of the bars is the larger value, 240, and the bars are
  // built by subtracting from it.
  const int base = top + chartHeight;
  out += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(base) + "\" x2=\"" +
         std::to_string(width - left) + "\" y2=\"" + std::to_string(base) + "\" stroke=\"#404040\"/>\n";
  for (int i = 0; i < n; ++i) {
    const AnalysedRemedy& r = a.remedies[first + static_cast<std::size_t>(i)];
    // Half the gap goes on either side of a bar: the first starts at 60 + 4 = 64, the second at
    // 100.
    const int x = left + i * (barWidth + gap) + gap / 2;
    std::string name;
    appendHtml(name, utf8(r.name));
    out += "<g><title>" + name + ": " + std::to_string(r.rankValue) + "</title>\n";
    // y is the top of the stack so far. With maxValue 20 and shares 8, 0, 2, 0 the parts are 88
    // and 22 high, so y goes 240, 152, 130 and the number above the bar is set at 127. shares[0]
    // takes the colour of grade 4 and so lies at the bottom.
    double y = base;
    for (int g = 0; g < 4; ++g) {
      if (r.shares[g] <= 0) continue;
      // maxValue is at least 1 and no smaller than any remedy's total, so there is no division by
      // zero and a stack stays within chartHeight. The cast to double comes before the division to
      // keep the fraction.
      const double part = static_cast<double>(r.shares[g]) * chartHeight / static_cast<double>(maxValue);
      y -= part;
      out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + svgNumber(y) + "\" width=\"" + std::to_string(barWidth) +
             "\" height=\"" + svgNumber(part) + "\" fill=\"" + kGradeColour[g] +
             "\" stroke=\"#282828\" stroke-width=\"0.5\"/>\n";
    }
    // The label prints rankValue while the bar's height comes from the shares; the two agree as
    // long as the shares add up to rankValue.
    out += "<text x=\"" + std::to_string(x + barWidth / 2) + "\" y=\"" + svgNumber(y - 3) +
           "\" text-anchor=\"middle\">" + std::to_string(r.rankValue) + "</text>\n";
    // The name ends at this point and is turned about it by -60 degrees, so it runs up from the
    // lower left and stops just under the middle of its bar.
    const int nx = x + barWidth / 2, ny = base + 8;
    out += "<text x=\"" + std::to_string(nx) + "\" y=\"" + std::to_string(ny) +
           "\" text-anchor=\"end\" transform=\"rotate(-60 " + std::to_string(nx) + " " + std::to_string(ny) +
           ")\">" + name + "</text></g>\n";
  }
  out += "</svg>\n";
}

void appendSvgCharts(std::string& out, const CaseAnalysis& a) {
  // Starting from 1 keeps the scale usable when every share is zero. The maximum is taken over all
  // remedies before the first row is drawn, which is what gives the rows a common scale.
  int64_t maxValue = 1;
  for (const AnalysedRemedy& r : a.remedies) {
    int64_t total = 0;
    for (int64_t s : r.shares) total += s;
    maxValue = std::max(maxValue, total);
  }
  // For 95 remedies the rows are [0, 40), [40, 80) and [80, 95); with no remedies nothing is
  // drawn.
  for (std::size_t first = 0; first < a.remedies.size(); first += kBarsPerChart)
    appendSvgChart(out, a, first, std::min(a.remedies.size(), first + kBarsPerChart), maxValue);
}

// The key to the grade colours of the chart and the grid.
void appendHtmlLegend(std::string& out) {
  out += "<p class=\"key\">";
  for (int g = 0; g < 4; ++g)
    out += std::string("<span class=\"sw\" style=\"background:") + kGradeColour[g] + "\"></span> " + kGrade + " " +
           std::to_string(4 - g) + (g < 3 ? " &nbsp; " : "");
  out += "</p>\n";
}

// ---- RTF ----

void appendRtf(std::string& out, std::string_view cp1251Text) {
  static const char hex[] = "0123456789abcdef";
  for (char ch : cp1251Text) {
    // Where char is signed, a Cyrillic byte is negative: the test for 0x80 would fail and the
    // shift would give a bad index into hex. As unsigned, the cp1251 letter 0xC0 is written as
    // \'c0.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x80 || c < 0x20) {
      out += "\\'";
      out += hex[c >> 4];
      out += hex[c & 0x0f];
    } else {
      out += static_cast<char>(c);
    }
  }
}

void appendRtfUtf8(std::string& out, std::string_view utf8Text) { appendRtf(out, cp1251::fromUtf8(utf8Text)); }

// One table row; widths in twips; `shade` gives the colour index of a cell
// (0 for none).
void appendRtfRow(std::string& out, const std::vector<std::string>& cells, const std::vector<int>& widths,
                  const std::vector<int>& shade, bool bold) {
  // RTF wants all cell definitions of a row before the cells' contents, hence the two loops. Cell
  // texts are raw cp1251 and are escaped here, so a caller must not escape them first.
  out += "\\trowd\\trgaph60\\trleft0";
  int edge = 0;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The shading has to precede \cellx, which closes the definition of its cell. shade may be
    // shorter than cells; the cells beyond it stay unshaded.
    if (i < shade.size() && shade[i] > 0) out += "\\clcbpat" + std::to_string(shade[i]);
    out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
    // \cellx takes the right edge counted from the row's start, not a width: widths 500 and 1800
    // give edges 500 and 2300. The last width serves all further cells, so widths must hold at
    // least one value.
    edge += widths[std::min(i, widths.size() - 1)];
    out += "\\cellx" + std::to_string(edge);
  }
  out += "\r\n";
  for (const std::string& cell : cells) {
    out += "\\pard\\intbl";
    // The space ends the control word and is swallowed by the reader; without it the first letters
    // of the cell would be read as part of the word.
    out += bold ? "\\b " : " ";
    appendRtf(out, cell);
    out += bold ? "\\b0\\cell\r\n" : "\\cell\r\n";
  }
  out += "\\row\r\n";
}

}  // namespace

std::optional<Format> formatNamed(std::string_view name) {
  std::string lower;
  // Lowers ASCII letters by hand, so the outcome does not depend on the locale and other bytes
  // pass unchanged.
  for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (lower == "pdf") return Format::Pdf;
  if (lower == "rtf") return Format::Rtf;
  if (lower == "html" || lower == "htm") return Format::Html;
  if (lower == "csv") return Format::Csv;
  return std::nullopt;
}

std::optional<Format> formatOfPath(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  // Looking at the last path component alone keeps a dot in a directory name from counting:
  // "a.rtf/case" has no format. A leading dot marks a hidden file, so ".pdf" has none either,
  // while "case.old.HTML" is Html.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return formatNamed(base.substr(dot + 1));
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The ten characters and the terminating zero fit the buffer. They are digits and points, the
  // same in cp1251 and UTF-8, so the text can go straight into Heading::date.
  char text[16];
  std::strftime(text, sizeof text, "%d.%m.%Y", &local);
  return text;
}

std::string csv(const CaseAnalysis& a) {
  std::string out = "\xEF\xBB\xBF";  // the byte-order mark by which a spreadsheet knows UTF-8
  // The full names, when known, in a column of their own after the names.
  const bool fullNames = anyFullName(a);
  for (int c = 0; c < 4; ++c) {
    if (c) out += ',';
    appendCsvField(out, kHead[c]);
    // The header and the rows test the same flag, so the optional column shifts both alike and the
    // values stay under their titles.
    if (c == 0 && fullNames) {
      out += ',';
      appendCsvField(out, kFullName);
    }
  }
  for (const AnalysedLine& l : a.lines) {
    out += ',';
    appendCsvField(out, caption(l));
  }
  out += '\n';
  for (const AnalysedRemedy& r : a.remedies) {
    appendCsvField(out, utf8(r.name));
    if (fullNames) {
      out += ',';
      appendCsvField(out, utf8(r.fullName));
    }
    out += ',' + std::to_string(r.matches) + ',' + std::to_string(r.gradeSum) + ',' + std::to_string(r.gradientSum);
    // to_string turns the int8_t into a number, where appending it directly would add a character.
    // A grade of 0 is written as 0 here, while the HTML and RTF tables leave such a cell empty.
    for (int8_t g : r.grades) out += ',' + std::to_string(g);
    out += '\n';
  }
  return out;
}

std::string html(const CaseAnalysis& a, const Heading& heading) {
  std::string out;
  out.reserve(16384);
  std::string name;
  // Converted and escaped once, since the name goes into both the page title and the main heading.
  appendHtml(name, utf8(heading.caseName));
  out += "<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  out += std::string(kTitle) + " — " + name;
  out += "</title>\n<style>\n"
         "body { font-family: Arial, sans-serif; font-size: 11pt; margin: 1.5em; }\n"
         "h1 { font-size: 16pt; margin-bottom: 0.2em; }\n"
         "h2 { font-size: 13pt; margin-top: 1.2em; }\n"
         "table { border-collapse: collapse; font-size: 10pt; }\n"
         "th, td { border: 1px solid #808080; padding: 2px 6px; }\n"
         "td.n { text-align: right; }\n"
         "td.g { text-align: center; }\n"
         ".off { color: #808080; }\n"
         ".key { font-size: 10pt; }\n"
         ".sw { display: inline-block; width: 0.9em; height: 0.9em; border: 1px solid #282828; "
         "vertical-align: middle; }\n"
         "</style>\n</head>\n<body>\n";
  out += "<h1>" + std::string(kTitle) + ": " + name + "</h1>\n<p>" + kDate + ": ";
  appendHtml(out, utf8(heading.date));
  out += "<br>" + std::string(kRanking) + ": ";
  appendHtml(out, utf8(sortModeTitle(a.sortMode)));
  out += "</p>\n<h2>" + std::string(kLines) + "</h2>\n";
  if (a.lines.empty()) {
    out += "<p>" + std::string(kNoLines) + "</p>\n";
  } else {
    // The list's automatic numbers are the ones that head the grade columns of the table below, so
    // both have to go through a.lines in the same order, switched-off lines included.
    out += "<ol>\n";
    for (const AnalysedLine& l : a.lines) {
      out += l.switchedOff ? "<li class=\"off\">" : "<li>";
      appendHtml(out, caption(l));
      out += "</li>\n";
    }
    out += "</ol>\n";
  }
  out += "<h2>" + std::string(kRemedies) + " (" + shownText(a) + ")</h2>\n";
  if (!a.remedies.empty()) {
    appendSvgCharts(out, a);
    appendHtmlLegend(out);
    out += "<table>\n<tr><th>№</th>";
    for (const char* h : kShortHead) out += std::string("<th>") + h + "</th>";
    for (std::size_t k = 0; k < a.lines.size(); ++k) {
      out += "<th title=\"";
      appendHtml(out, caption(a.lines[k]));
      out += "\">" + std::to_string(k + 1) + "</th>";
    }
    out += "</tr>\n";
    for (std::size_t i = 0; i < a.remedies.size(); ++i) {
      const AnalysedRemedy& r = a.remedies[i];
      out += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>";
      appendHtml(out, utf8(remedyCaption(r.name, r.fullName)));
      out += "</td><td class=\"n\">" + std::to_string(r.matches) + "</td><td class=\"n\">" +
             std::to_string(r.gradeSum) + "</td><td class=\"n\">" + std::to_string(r.gradientSum) + "</td>";
      for (int8_t g : r.grades) {
        // The range test also guards the index: grade 4 takes colour 0 and grade 1 colour 3, and
        // any other value would read outside the array.
        if (g >= 1 && g <= 4)
          out += std::string("<td class=\"g\" style=\"background:") + kGradeColour[4 - g] + "\">" +
                 std::to_string(g) + "</td>";
        else
          out += "<td class=\"g\"></td>";
      }
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  // The section depends on the case having cross lines, not on the result, so an empty result is
  // reported in words instead of vanishing.
  if (a.hasCrossLines()) {
    out += "<h2>" + std::string(kCross) + "</h2>\n";
    if (a.cross.empty()) {
      out += "<p>" + std::string(kNoCross) + "</p>\n";
    } else {
      out += "<table>\n<tr><th>№</th><th>" + std::string(kShortHead[0]) + "</th><th>" + kWeight + "</th></tr>\n";
      for (std::size_t i = 0; i < a.cross.size(); ++i) {
        out += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>";
        appendHtml(out, utf8(remedyCaption(a.cross[i].name, a.cross[i].fullName)));
        out += "</td><td class=\"n\">" + std::to_string(a.cross[i].weight) + "</td></tr>\n";
      }
      out += "</table>\n";
    }
  }
  out += "</body>\n</html>\n";
  return out;
}

std::string rtf(const CaseAnalysis& a, const Heading& heading) {
  std::string out;
  out.reserve(16384);
  out += "{\\rtf1\\ansi\\ansicpg1251\\deff0";
  out += "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}";
  // Colours 1-4: grades 4, 3, 2, 1 as in the case table.
  out += "{\\colortbl;";
  // The lone semicolon before these entries is colour 0, the reader's default, so kGradeRgb[0]
  // becomes colour 1 and grade g has the index 5 - g.
  for (const auto& rgb : kGradeRgb)
    out += "\\red" + std::to_string(rgb[0]) + "\\green" + std::to_string(rgb[1]) + "\\blue" + std::to_string(rgb[2]) + ";";
  out += "}\r\n\\viewkind4\\uc1\\pard\\plain\\f0\\fs22\r\n";

  out += "\\pard\\sb120\\sa120\\b\\fs32 ";
  appendRtfUtf8(out, std::string(kTitle) + ": ");
  // The case name and the date are cp1251 already and skip the conversion that the fixed texts
  // need.
  appendRtf(out, heading.caseName);
  out += "\\b0\\fs22\\par\r\n\\pard ";
  appendRtfUtf8(out, std::string(kDate) + ": ");
  appendRtf(out, heading.date);
  out += "\\par\r\n";
  appendRtfUtf8(out, std::string(kRanking) + ": ");
  appendRtf(out, sortModeTitle(a.sortMode));
  out += "\\par\r\n";

  out += "\\pard\\sb240\\sa60\\b\\fs26 ";
  appendRtfUtf8(out, kLines);
  out += "\\b0\\fs22\\par\r\n\\pard ";
  if (a.lines.empty()) {
    appendRtfUtf8(out, kNoLines);
    out += "\\par\r\n";
  }
  for (std::size_t k = 0; k < a.lines.size(); ++k) {
    // The caption comes back as UTF-8, so the whole line is joined in UTF-8 and converted once.
    // The number is written out as text and matches the column headings of the table.
    appendRtfUtf8(out, std::to_string(k + 1) + ". " + caption(a.lines[k]));
    out += "\\par\r\n";
  }

  out += "\\pard\\sb240\\sa60\\b\\fs26 ";
  appendRtfUtf8(out, std::string(kRemedies) + " (" + shownText(a) + ")");
  out += "\\b0\\fs20\\par\r\n";
  if (!a.remedies.empty()) {
    std::vector<std::string> head{cp1251::fromUtf8("№")};
    for (const char* h : kShortHead) head.push_back(cp1251::fromUtf8(h));
    for (std::size_t k = 0; k < a.lines.size(); ++k) head.push_back(std::to_string(k + 1));
    // Wide enough for "Совпадения" in bold on one line.
    // The name column takes the full names too when there are any.
    const int nameWidth = anyFullName(a) ? 3600 : 1800;
    std::vector<int> widths{500, nameWidth, 1450, 900, 1500};
    const int gradeWidth = a.lines.size() > 20 ? 300 : 400;
    // The five fixed columns keep their widths and each line adds one of gradeWidth. More than 20
    // lines get narrower columns: 25 lines take 6150 + 25 * 300 = 13650 twips with the narrow name
    // column.
    widths.resize(5 + a.lines.size(), gradeWidth);
    appendRtfRow(out, head, widths, {}, true);
    for (std::size_t i = 0; i < a.remedies.size(); ++i) {
      const AnalysedRemedy& r = a.remedies[i];
      std::vector<std::string> cells{std::to_string(i + 1), remedyCaption(r.name, r.fullName), std::to_string(r.matches),
                                     std::to_string(r.gradeSum), std::to_string(r.gradientSum)};
      // Five zeros for the unshaded leading cells keep shade in step with cells, as appendRtfRow
      // pairs them by position.
      std::vector<int> shade(5, 0);
      for (int8_t g : r.grades) {
        cells.push_back(g >= 1 && g <= 4 ? std::to_string(g) : std::string());
        shade.push_back(g >= 1 && g <= 4 ? 5 - g : 0);
      }
      appendRtfRow(out, cells, widths, shade, false);
    }
    // The key to the colours.
    out += "\\pard\\fs20\\par\r\n";
    appendRtfRow(out, {cp1251::fromUtf8(kGrade) + " 4", cp1251::fromUtf8(kGrade) + " 3", cp1251::fromUtf8(kGrade) + " 2",
                       cp1251::fromUtf8(kGrade) + " 1"},
                 {900}, {1, 2, 3, 4}, false);
    // \pard drops the \intbl set by the cells, so what follows stands outside the table.
    out += "\\pard\\fs22\\par\r\n";
  }
  if (a.hasCrossLines()) {
    out += "\\pard\\sb240\\sa60\\b\\fs26 ";
    appendRtfUtf8(out, kCross);
    out += "\\b0\\fs20\\par\r\n";
    if (a.cross.empty()) {
      out += "\\pard ";
      appendRtfUtf8(out, kNoCross);
      out += "\\par\r\n";
    } else {
      const int nameWidth = anyFullName(a) ? 3600 : 1800;
      appendRtfRow(out, {cp1251::fromUtf8("№"), cp1251::fromUtf8(kShortHead[0]), cp1251::fromUtf8(kWeight)},
                   {500, nameWidth, 1500}, {}, true);
      for (std::size_t i = 0; i < a.cross.size(); ++i)
        appendRtfRow(out,
                     {std::to_string(i + 1), remedyCaption(a.cross[i].name, a.cross[i].fullName),
                      std::to_string(a.cross[i].weight)},
                     {500, nameWidth, 1500}, {}, false);
      out += "\\pard\\fs22\\par\r\n";
    }
  }
  // Closes the group opened with {\rtf1 at the start; every return path has to reach it for the
  // document to be complete.
  out += "}\r\n";
  return out;
}

std::string save(const std::string& path, std::string_view bytes) {
  try {
    // Only FileError becomes a message; any other exception, such as a failed allocation, passes
    // on to the caller.
    textfile::writeAtomically(path, bytes);
  } catch (const textfile::FileError& e) {
    return e.what();
  }
  return "";
}

}  // namespace casereport
