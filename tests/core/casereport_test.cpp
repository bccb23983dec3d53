#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/casereport.h"
#include "analysis/fullnames.h"
#include "fixture.h"
#include "text/cp1251.h"

namespace {

// Голова: r0 "pain, <B>left" (Zinc4 "Ars, x"2 Bell3), r1 "<I>a\"q" (Bell2 Zinc1); r1 from an arm.
struct ReportCase {
  fixture::Model m;
  ReportCase() {
    Chapter* c = m.chapter(cp1251::fromUtf8("Голова"));
    Rubric* r0 = m.rubric(c, "pain, <B>left", {{"Zinc", 4}, {"Ars, x", 2}, {"Bell", 3}});
    Rubric* r1 = m.rubric(c, "<I>a\"q", {{"Bell", 2}, {"Zinc", 1}});
    m.mark(r0, 1);
    m.mark(r1, 2);
  }
  // Analyses afresh on each call, so a change to the engine's sort shows in the next result; top
  // caps the number of remedies.
  CaseAnalysis analysis(int32_t top = 20) { return analyseCase(m.engine(), m.root, top); }
};

const casereport::Heading kHeading{cp1251::fromUtf8("Иванов & <Ко>.trv"), "05.03.2025"};

// Run with TARVO_LOCALE_FROM_ENVIRONMENT set, the tests take the C locale
// from the environment as the program does at start (a decimal comma on a
// Russian desktop), and make sure that it took.
class LocaleFromEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!std::getenv("TARVO_LOCALE_FROM_ENVIRONMENT")) return;
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "the locale of the environment is not installed";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "not a locale with a decimal comma";
  }
};
[[maybe_unused]] ::testing::Environment* const kLocale =
    ::testing::AddGlobalTestEnvironment(new LocaleFromEnvironment);

TEST(CaseReportCsv, HeaderRowsAndQuoting) {
  ReportCase c;
  const std::string bom = "\xEF\xBB\xBF";
  EXPECT_EQ(casereport::csv(c.analysis()),
            bom + "Препараты,Количество совпадений,Значение,Градиентная сумма,\"Голова pain, left\",\"[О] Голова a\"\"q\"\n"
            "Zinc,2,5,2,4,1\n"
            "Bell,2,5,2,3,2\n"
            "\"Ars, x\",1,2,1,2,0\n");
  c.m.engine().setSortMode(2);
  c.m.engine().sortRemedies();
  c.m.engine().switchLine(0);
  EXPECT_EQ(casereport::csv(c.analysis(1)),
            bom + "Препараты,Количество совпадений,Значение,Градиентная сумма,\"Голова pain, left (выключен)\",\"[О] Голова a\"\"q\"\n"
            "Bell,1,2,1,3,2\n");
}

// A text cell a spreadsheet would run as a formula is written as text; two
// lines of one symptom differ by their window's letter.
TEST(CaseReportCsv, FormulasAreText) {
  fixture::Model m;
  Chapter* c = m.chapter("=1+1");
  Rubric* r = m.rubric(c, "x", {{"=HYPERLINK(\"u\")", 1}, {"+a", 1}, {"-b", 1}, {"@c", 1}, {"\tt", 1}, {"a=b", 1}});
  m.mark(r, 1);
  m.mark(r, 4);
  const std::string out = casereport::csv(analyseCase(m.engine(), m.root, 0));
  for (const char* cell : {",\"'=1+1 x\",", ",[С] =1+1 x\n", "\n\"'=HYPERLINK(\"\"u\"\")\",", "\n\"'+a\",",
                           "\n\"'-b\",", "\n\"'@c\",", "\n\"'\tt\",", "\na=b,"})
    EXPECT_NE(out.find(cell), std::string::npos) << cell << "\n" << out;
}

// Whether every element opened is closed in order (void elements aside).
bool balancedTags(const std::string& html) {
  std::vector<std::string> open;
  for (std::size_t i = html.find('<'); i != std::string::npos; i = html.find('<', i + 1)) {
    const std::size_t end = html.find('>', i);
    if (end == std::string::npos) return false;
    std::string tag = html.substr(i + 1, end - i - 1);
    if (tag.starts_with("!")) continue;
    const bool closing = tag.starts_with("/");
    const bool selfClosing = tag.ends_with("/");
    std::string name = tag.substr(closing ? 1 : 0);
    // Cuts off attributes, so a td with a class is still "td". The leading slash of a closing tag
    // is already gone, otherwise the name would come out empty.
    name = name.substr(0, name.find_first_of(" /"));
    if (selfClosing || name == "meta" || name == "br") continue;
    if (!closing) {
      open.push_back(name);
    } else {
      if (open.empty() || open.back() != name) return false;
      open.pop_back();
    }
  }
  return open.empty();
}

TEST(CaseReportHtml, WellFormedEscapedAndRanked) {
  ReportCase c;
  const std::string html = casereport::html(c.analysis(), kHeading);
  EXPECT_TRUE(balancedTags(html));
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("Иванов &amp; &lt;Ко&gt;.trv"), std::string::npos);
  EXPECT_EQ(html.find("<Ко>"), std::string::npos);
  EXPECT_NE(html.find("05.03.2025"), std::string::npos);
  EXPECT_NE(html.find("Голова a&quot;q"), std::string::npos);  // the line, tags gone
  EXPECT_NE(html.find("[О]"), std::string::npos);              // its window
  // The chart: one bar group per remedy, in ranking order; grade 4 in its colour.
  const std::size_t svg = html.find("<svg"), svgEnd = html.find("</svg>");
  ASSERT_NE(svg, std::string::npos);
  const std::string chart = html.substr(svg, svgEnd - svg);
  const std::size_t zinc = chart.find("<title>Zinc: 2</title>"), bell = chart.find("<title>Bell: 2</title>"),
                    ars = chart.find("<title>Ars, x: 1</title>");
  EXPECT_TRUE(zinc < bell && bell < ars && ars != std::string::npos) << chart;
  EXPECT_NE(chart.find("#ff1155"), std::string::npos);
  // Every number of the drawing is one a browser reads, whatever the locale.
  const std::regex attribute(" (x|y|width|height)=\"([^\"]*)\"");
  int numbers = 0;
  for (auto it = std::sregex_iterator(chart.begin(), chart.end(), attribute); it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(std::regex_match((*it)[2].str(), std::regex("-?[0-9]+(\\.[0-9]+)?"))) << (*it)[0];
    ++numbers;
  }
  EXPECT_GT(numbers, 10);
  EXPECT_NE(html.find("class=\"key\""), std::string::npos);  // the key to the colours
  // The table after the chart keeps the order too; the cross follows.
  const std::size_t tBell = html.find("<td>Bell</td>", svgEnd), tZinc = html.find("<td>Zinc</td>", svgEnd),
                    tArs = html.find("<td>Ars, x</td>", svgEnd);
  EXPECT_TRUE(tZinc < tBell && tBell < tArs && tArs != std::string::npos);
  EXPECT_NE(html.find("Крест"), std::string::npos);

  // An empty case still makes a page, without a chart.
  fixture::Model empty;
  const std::string blank = casereport::html(analyseCase(empty.engine(), empty.root), kHeading);
  EXPECT_TRUE(balancedTags(blank));
  EXPECT_EQ(blank.find("<svg"), std::string::npos);
  EXPECT_NE(blank.find("В случае нет симптомов."), std::string::npos);
}

// A long ranking (tarvo-cli's --top 0) goes on in further charts of at most
// 40 bars each, all on one scale, so that no name is squeezed.
TEST(CaseReportHtml, LongRankingInChartsOfOneScale) {
  fixture::Model m;
  Rubric* r = m.rubric(m.chapter("C"), "r", {});
  for (int i = 0; i < 90; ++i) r->remedies->appendEntry(m.remedy("rem" + std::to_string(i)), i < 3 ? 4 : 1);
  m.mark(r, 1);
  m.engine().setSortMode(1);  // by grade sum: 4 for the first three, 1 for the rest
  m.engine().sortRemedies();
  const std::string html = casereport::html(analyseCase(m.engine(), m.root, 0), kHeading);
  std::vector<std::string> charts;
  for (std::size_t at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1))
    charts.push_back(html.substr(at, html.find("</svg>", at) - at));
  ASSERT_EQ(charts.size(), 3u);
  std::size_t bars = 0;
  for (const std::string& chart : charts) {
    std::size_t groups = 0;
    for (std::size_t at = chart.find("<g>"); at != std::string::npos; at = chart.find("<g>", at + 1)) ++groups;
    EXPECT_LE(groups, 40u);
    bars += groups;
  }
  EXPECT_EQ(bars, 90u);
  // A value of 4 fills the plot in the first chart; one of 1 in the last is a
  // quarter of that height.
  EXPECT_NE(charts[0].find("height=\"220.00\""), std::string::npos);
  EXPECT_NE(charts[2].find("height=\"55.00\""), std::string::npos);
}

TEST(CaseReportRtf, SevenBitBalancedAndRanked) {
  ReportCase c;
  const std::string rtf = casereport::rtf(c.analysis(), kHeading);
  ASSERT_TRUE(rtf.starts_with("{\\rtf1\\ansi\\ansicpg1251"));
  // The outer group closes at the very end, and no group closes unopened.
  int depth = 0;
  std::size_t outerClosed = std::string::npos;
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    // Where char is signed, a byte from 0x80 up would be negative and pass the comparison; the
    // cast prevents that.
    const auto ch = static_cast<unsigned char>(rtf[i]);
    EXPECT_LT(ch, 0x80) << i;
    if (ch == '\\') {
      ++i;  // an escaped brace or backslash is text
      continue;
    }
    if (ch == '{') ++depth;
    // && evaluates left to right, so depth drops only on a closing brace. The first return to 0 is
    // kept: an outer group closed too early gives an index before the end.
    if (ch == '}' && --depth == 0 && outerClosed == std::string::npos) outerClosed = i;
    ASSERT_GE(depth, 0) << i;
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(outerClosed, rtf.size() - 3);  // "}\r\n"
  EXPECT_NE(rtf.find("\\'c8\\'e2\\'e0\\'ed\\'ee\\'e2 & <\\'ca\\'ee>.trv"), std::string::npos);  // Иванов & <Ко>
  // The space before the name ends an RTF control word and \cell ends the cell, so the names are
  // found as cell text.
  const std::size_t bell = rtf.find(" Bell\\cell"), zinc = rtf.find(" Zinc\\cell"), ars = rtf.find(" Ars, x\\cell");
  EXPECT_TRUE(zinc < bell && bell < ars && ars != std::string::npos);
  EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '\0'), 0);
}

// A weighted line, an eliminative one, a switched-off one and the remedies'
// full names, in every format.
TEST(CaseReportMarks, WeightsStatesAndFullNames) {
  ReportCase c;
  c.m.engine().setWeight(0, 3);
  c.m.engine().setEliminative(1, true);  // only Bell and Zinc are in it
  RemedyFullNames names;
  names.loadText("zinc\tZincum metallicum\nars, x\tNot read: a blank in the abbreviation\n");
  const CaseAnalysis a = analyseCase(c.m.engine(), c.m.root, 20, &names);
  const std::string bom = "\xEF\xBB\xBF";
  // Zinc: 4 (×3) and 1: matches 4, sum 13, counters (3, 0, 0, 1); Bell: 3 (×3) and 2.
  EXPECT_EQ(casereport::csv(a),
            bom + "Препараты,Полное название,Количество совпадений,Значение,Градиентная сумма,"
                  "\"Голова pain, left (вес 3)\",\"[О] Голова a\"\"q (исключающий)\"\n"
                  "Zinc,Zincum metallicum,4,13,82,4,1\n"
                  "Bell,,4,11,28,3,2\n");
  const std::string html = casereport::html(a, kHeading);
  EXPECT_NE(html.find("<td>Zinc (Zincum metallicum)</td>"), std::string::npos);
  EXPECT_NE(html.find("<td>Bell</td>"), std::string::npos);
  EXPECT_NE(html.find("<li>Голова pain, left (вес 3)</li>"), std::string::npos);
  EXPECT_NE(html.find("a&quot;q (исключающий)</li>"), std::string::npos);
  const std::string rtf = casereport::rtf(a, kHeading);
  EXPECT_NE(rtf.find(" Zinc (Zincum metallicum)\\cell"), std::string::npos);
  EXPECT_NE(rtf.find("left (" + std::string("\\'e2\\'e5\\'f1") + " 3)"), std::string::npos);  // (вес 3)

  // A line switched off says so too; without full names the CSV keeps its columns.
  c.m.engine().switchLine(0);
  EXPECT_EQ(casereport::csv(analyseCase(c.m.engine(), c.m.root, 20)),
            bom + "Препараты,Количество совпадений,Значение,Градиентная сумма,"
                  "\"Голова pain, left (вес 3) (выключен)\",\"[О] Голова a\"\"q (исключающий)\"\n"
                  "Bell,1,2,1,3,2\n"
                  "Zinc,1,1,1,4,1\n");
}

TEST(CaseReportFiles, FormatsAndAFailedSave) {
  using casereport::Format;
  // Only the extension of the last path component counts, in either letter case: dir.csv/b has
  // none, and .csv is a bare file name.
  EXPECT_EQ(casereport::formatOfPath("a/b.CSV"), Format::Csv);
  EXPECT_EQ(casereport::formatOfPath("b.htm"), Format::Html);
  EXPECT_EQ(casereport::formatOfPath("b.html"), Format::Html);
  EXPECT_EQ(casereport::formatOfPath("b.rtf"), Format::Rtf);
  EXPECT_EQ(casereport::formatOfPath("b.pdf"), Format::Pdf);
  EXPECT_EQ(casereport::formatOfPath("b.txt"), std::nullopt);
  EXPECT_EQ(casereport::formatOfPath("dir.csv/b"), std::nullopt);
  EXPECT_EQ(casereport::formatOfPath(".csv"), std::nullopt);

  fixture::TempDir dir;
  const std::string good = dir.file("r.csv");
  EXPECT_EQ(casereport::save(good, "new\n"), "");
  EXPECT_EQ(fixture::readBytes(good), "new\n");
  // A target that cannot be written says why and leaves what was there.
  std::filesystem::create_directory(dir.file("taken.csv"));
  const std::string message = casereport::save(dir.file("taken.csv"), "x");
  EXPECT_NE(message, "");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken.csv")));
  EXPECT_NE(casereport::save(dir.file("missing/r.csv"), "x"), "");
  // The two are r.csv and taken.csv; the failed save into missing/ must not have created that
  // directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary left
}

}  // namespace
