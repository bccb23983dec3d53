// The analysis window on a case of the bundled repertory: its bars follow
// the analysis (heights in ranking order, split by grade), re-rank with the
// sort mode and a new mark, and its grid stands under them; the printed and
// PDF report carries the ranked table in order across pages; saving picks
// the writer by the filter and a failed save replaces nothing; tarvo-cli
// writes the PDF without a display.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/casereport.h"
#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "analysis/pdfreport.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/AnalysisChart.h"
#include "ui/AnalysisPaint.h"
#include "ui/AnalysisReport.h"
#include "ui/AnalysisWindow.h"

namespace {

namespace fs = std::filesystem;

// Runs a program; its standard output, or "" when it fails.
std::string run(const QString& program, const QStringList& args, QProcessEnvironment env = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return {};
  }
  return p.readAllStandardOutput().toStdString();
}

// How near to a page's edge anything is drawn on the pages of a PDF, in
// millimetres (the least over all pages and sides); the pages are rendered
// into `dir`.
double nearestInkMm(const std::string& pdf, const std::string& dir) {
  const int dpi = 40;
  const QString prefix = QString::fromStdString((fs::path(dir) / "ink").string());
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                   QString::fromStdString(pdf), prefix});
  double nearest = 1e9;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.path().filename().string().starts_with("ink")) continue;
    const QImage page(QString::fromStdString(e.path().string()));
    EXPECT_FALSE(page.isNull());
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.pixelColor(x, y).lightness() < 250) {
          const int px = std::min({x, y, page.width() - 1 - x, page.height() - 1 - y});
          nearest = std::min(nearest, px * 25.4 / dpi);
        }
    fs::remove(e.path());
  }
  return nearest;
}

std::string pdfText(const std::string& path) {
  return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(path), QStringLiteral("-")});
}

// The rows of the ranked table as pdftotext lays them out (below its first
// header; the chart's value labels above it look alike): rank, name,
// matches, grade sum, gradient sum.
struct Row {
  int rank;
  std::string name;  // UTF-8
  int matches, sum, gradient;
};
std::vector<Row> tableRows(const std::string& text) {
  static const std::regex row(R"(^\s*(\d+)\s+(\S.*?)\s+(\d+)\s+(\d+)\s+(\d+)\s*$)");
  std::vector<Row> rows;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (!inTable) {
      inTable = line.find("Совпадения") != std::string::npos;
      continue;
    }
    if (std::regex_match(line, m, row))
      rows.push_back({std::stoi(m[1]), m[2], std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])});
  }
  return rows;
}

void expectRowsMatch(const std::vector<Row>& rows, const CaseAnalysis& a) {
  ASSERT_EQ(rows.size(), a.remedies.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const AnalysedRemedy& r = a.remedies[i];
    EXPECT_EQ(rows[i].rank, static_cast<int>(i + 1));
    EXPECT_EQ(rows[i].name, cp1251::toUtf8(r.name));
    EXPECT_EQ(rows[i].matches, r.matches);
    EXPECT_EQ(rows[i].sum, r.gradeSum);
    EXPECT_EQ(rows[i].gradient, r.gradientSum);
  }
}

class AnalysisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = new Repertory;
    importTextSources(root_, TARVO_SOURCE_DIR "/data/kent/tree.txt", TARVO_SOURCE_DIR "/data/kent/1.txt");
    session_ = new CaseSession(*root_);
    // Rubrics with many remedies, the largest first.
    for (int32_t c = 0; c < root_->chapters->chapterCount(); ++c)
      for (int32_t i = 0; i < root_->chapters->chapter(c)->rubricCount(); ++i) {
        Rubric* r = root_->chapters->chapter(c)->rubric(i);
        if (!r->reference && r->remedies->entryCount() >= 20) big_->push_back(r);
      }
    std::stable_sort(big_->begin(), big_->end(), [](Rubric* a, Rubric* b) {
      return a->remedies->entryCount() > b->remedies->entryCount();
    });
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
    delete root_;
    root_ = nullptr;
    big_->clear();
  }

  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    ASSERT_GE(big_->size(), 60u);
    dialogs::testing::reset();
    engine().clearLines();
    engine().setSortMode(kSortByMatches);
    for (Rubric* r : *big_) r->marks = 0;
  }
  void TearDown() override {
    window.reset();
    engine().clearLines();
    dialogs::testing::reset();
  }

  CaseEngine& engine() { return session_->engine(); }

  // Marks the rubrics big[from], big[from + step], … as the main window does.
  void mark(std::size_t count, std::size_t from = 0, std::size_t step = 7) {
    for (std::size_t k = 0; k < count; ++k) {
      Rubric* r = (*big_)[(from + k * step) % big_->size()];
      r->marks |= 1;
      engine().addLine(r, nullptr, 1);
    }
  }

  AnalysisWindow& open() {
    window = std::make_unique<AnalysisWindow>(
        [this](int32_t top) {
          ++sourceCalls;
          lastTop = top;
          return analyseCase(engine(), *root_, top);
        },
        [] { return casereport::Heading{cp1251::fromUtf8("пациент.trv"), "05.03.2025"}; });
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::processEvents();
    return *window;
  }

  std::string file(const char* name) const { return (fs::path(temp.path().toStdString()) / name).string(); }

  // The bars laid out in ranking order: taller never after shorter, each
  // the height of its value and split by grade in its shares' proportion.
  void expectBarsFollow(const CaseAnalysis& a) {
    const analysispaint::ChartLayout layout = window->chart()->currentLayout();
    ASSERT_EQ(layout.bars.size(), a.remedies.size());
    for (std::size_t i = 0; i < a.remedies.size(); ++i) {
      const AnalysedRemedy& r = a.remedies[i];
      const analysispaint::Bar& bar = layout.bars[i];
      EXPECT_NEAR(bar.whole.height(), r.rankValue * layout.plot.height() / layout.maxValue, 0.01) << i;
      EXPECT_NEAR(bar.whole.bottom(), layout.plot.bottom(), 0.01);
      if (i > 0) {
        EXPECT_LE(bar.whole.height(), layout.bars[i - 1].whole.height() + 0.01) << i;
      }
      int64_t total = 0;
      for (int64_t s : r.shares) total += s;
      double sum = 0;
      for (int g = 0; g < 4; ++g) {
        const double expected = total > 0 ? bar.whole.height() * r.shares[g] / total : 0;
        EXPECT_NEAR(bar.segments[g].height(), expected, 0.01) << i << " grade " << 4 - g;
        sum += bar.segments[g].height();
      }
      EXPECT_NEAR(sum, bar.whole.height(), 0.01);
    }
  }

  std::vector<std::string> rankedNames() {
    std::vector<std::string> names;
    for (int32_t r = 0; r < std::min(window->top(), engine().caseRemedyCount()); ++r)
      names.push_back(engine().cellText(r + 1, 0));
    return names;
  }
  std::vector<std::string> barNames() {
    std::vector<std::string> names;
    for (const AnalysedRemedy& r : window->analysis().remedies) names.push_back(r.name);
    return names;
  }

  static Repertory* root_;
  static CaseSession* session_;
  static std::vector<Rubric*>* big_;
  QTemporaryDir temp;
  std::unique_ptr<AnalysisWindow> window;
  int sourceCalls = 0;
  int lastTop = 0;
};

Repertory* AnalysisTest::root_ = nullptr;
CaseSession* AnalysisTest::session_ = nullptr;
std::vector<Rubric*>* AnalysisTest::big_ = new std::vector<Rubric*>;

TEST_F(AnalysisTest, BarsFollowTheRankingAndAMark) {
  mark(8);
  AnalysisWindow& w = open();
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Анализ случая"));
  EXPECT_EQ(w.top(), 20);
  const CaseAnalysis expected = analyseCase(engine(), *root_, 20);
  EXPECT_EQ(w.analysis().remedies, expected.remedies);
  EXPECT_EQ(w.analysis().lines, expected.lines);
  EXPECT_EQ(barNames(), rankedNames());
  expectBarsFollow(w.analysis());

  // What the user sees: the bar's lowest segment has its grade's colour.
  const QImage image = w.chart()->grab().toImage();
  const analysispaint::ChartLayout layout = w.chart()->currentLayout();
  const qreal dpr = image.devicePixelRatio();
  for (std::size_t i = 0; i < layout.bars.size(); i += 5)
    for (int g = 0; g < 4; ++g) {
      const QRectF seg = layout.bars[i].segments[g];
      if (seg.height() < 4) continue;
      const QColor seen = image.pixelColor((seg.center() * dpr).toPoint());
      EXPECT_EQ(seen, analysispaint::gradeColour(4 - g)) << "bar " << i << " grade " << 4 - g;
      break;
    }

  // A new mark and a refresh: the window shows the new case.
  mark(1, 3, 1);
  w.refresh();
  EXPECT_EQ(w.analysis().lines.size(), 9u);
  EXPECT_EQ(barNames(), rankedNames());
  expectBarsFollow(w.analysis());

  // A case emptied: no bars, and nothing to print or save.
  engine().clearLines();
  w.refresh();
  EXPECT_TRUE(w.chart()->currentLayout().bars.empty());
  w.chart()->grab();  // paints the empty chart
}

TEST_F(AnalysisTest, ReRanksWithTheSortMode) {
  mark(12);
  AnalysisWindow& w = open();
  std::vector<std::vector<std::string>> orders;
  for (SortMode mode : {kSortByMatches, kSortByGradeSum, kSortByGradientSum}) {
    engine().setSortMode(mode);
    engine().sortRemedies();
    w.refresh();
    SCOPED_TRACE(mode);
    EXPECT_EQ(w.analysis().sortMode, mode);
    EXPECT_EQ(barNames(), rankedNames());
    expectBarsFollow(w.analysis());
    for (std::size_t i = 0; i < w.analysis().remedies.size(); ++i) {
      const AnalysedRemedy& r = w.analysis().remedies[i];
      EXPECT_EQ(r.rankValue, mode == kSortByMatches ? r.matches : mode == kSortByGradeSum ? r.gradeSum : r.gradientSum);
    }
    orders.push_back(barNames());
  }
  // The case is chosen so that the modes disagree; otherwise this says nothing.
  EXPECT_TRUE(orders[0] != orders[1] || orders[1] != orders[2]);
}

TEST_F(AnalysisTest, TopChoiceAndHover) {
  mark(10);
  AnalysisWindow& w = open();
  QSignalSpy spy(&w, &AnalysisWindow::topChanged);
  for (int n : {10, 30, 50, 20}) {
    w.topBox()->setCurrentIndex(w.topBox()->findData(n));
    EXPECT_EQ(w.top(), n);
    EXPECT_EQ(lastTop, n);
    EXPECT_EQ(w.analysis().remedies.size(), static_cast<std::size_t>(std::min(n, engine().caseRemedyCount())));
    EXPECT_EQ(w.chart()->currentLayout().bars.size(), w.analysis().remedies.size());
  }
  ASSERT_EQ(spy.count(), 4);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 10);
  w.setTop(20);  // no change: no signal
  EXPECT_EQ(spy.count(), 4);

  // The hover text of a bar, and nothing off the bars.
  const analysispaint::ChartLayout layout = w.chart()->currentLayout();
  const AnalysedRemedy& first = w.analysis().remedies[0];
  const QString tip = w.chart()->toolTipAt(layout.bars[0].whole.center().toPoint());
  EXPECT_TRUE(tip.startsWith(analysispaint::text(first.name) + "\n")) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QString::fromUtf8("Совпадения: %1").arg(first.matches)));
  EXPECT_TRUE(tip.contains(QString::fromUtf8("Сумма: %1").arg(first.gradeSum)));
  EXPECT_TRUE(tip.contains(QString::fromUtf8("Градиентная сумма: %1").arg(first.gradientSum)));
  EXPECT_TRUE(tip.contains(QString::fromUtf8("Симптомов с баллом 4: %1").arg(first.counters.grade4)));
  EXPECT_TRUE(tip.contains(QString::fromUtf8("Симптомов с баллом 1: %1").arg(first.counters.grade1)));
  EXPECT_TRUE(w.chart()->toolTipAt(QPoint(1, 1)).isEmpty());
  EXPECT_TRUE(w.chart()->toolTipAt(QPoint(w.chart()->width() - 2, w.chart()->height() / 2)).isEmpty() ||
              w.analysis().remedies.size() * layout.columns.slot + layout.columns.left >= w.chart()->width() - 2);
}

TEST_F(AnalysisTest, GridStandsUnderTheBars) {
  mark(6);
  AnalysisWindow& w = open();
  const CaseAnalysis& a = w.analysis();
  const analysispaint::ChartLayout layout = w.chart()->currentLayout();
  const QImage image = w.grid()->grab().toImage();
  const qreal dpr = image.devicePixelRatio();
  int checked = 0;
  for (std::size_t i = 0; i < a.remedies.size(); ++i) {
    for (std::size_t line = 0; line < a.lines.size(); ++line) {
      const QRectF cell = w.grid()->cellRect(static_cast<int>(line), static_cast<int>(i));
      EXPECT_NEAR(cell.center().x() + w.grid()->mapTo(&w, QPoint()).x(),
                  layout.bars[i].whole.center().x() + w.chart()->mapTo(&w, QPoint()).x(), 1.0);
      const int grade = a.remedies[i].grades[line];
      // Left of the centre, away from the grade's digit.
      const QPoint probe = (QPointF(cell.left() + 3, cell.center().y()) * dpr).toPoint();
      EXPECT_EQ(image.pixelColor(probe), analysispaint::gradeColour(grade)) << i << "," << line;
      const QString tip = w.grid()->toolTipAt(QPointF(cell.left() + 3, cell.center().y()).toPoint());
      EXPECT_TRUE(tip.endsWith(grade > 0 ? QString::fromUtf8("балл %1").arg(grade) : QString::fromUtf8("нет")))
          << tip.toStdString();
      ++checked;
    }
  }
  EXPECT_GT(checked, 0);
}

TEST_F(AnalysisTest, PdfHoldsTheRankedTableAcrossPages) {
  // 40 lines and the top 50: the report runs onto several pages and every
  // row comes once, in ranking order, with the case table's numbers.
  mark(40, 0, 1);
  for (SortMode mode : {kSortByMatches, kSortByGradientSum}) {
    engine().setSortMode(mode);
    engine().sortRemedies();
    const CaseAnalysis a = analyseCase(engine(), *root_, 50);
    const std::string path = file(mode == kSortByMatches ? "a0.pdf" : "a2.pdf");
    ASSERT_EQ(analysisreport::writePdf(a, {cp1251::fromUtf8("пациент.trv"), "05.03.2025"}, path), "");
    const std::string text = pdfText(path);
    EXPECT_NE(text.find("Анализ случая: пациент.trv"), std::string::npos);
    EXPECT_NE(text.find("05.03.2025"), std::string::npos);
    EXPECT_NE(text.find("40. "), std::string::npos);  // the last line of the list
    expectRowsMatch(tableRows(text), a);
    EXPECT_GE(std::count(text.begin(), text.end(), '\f'), 2);
    // The key to the colours, and under the chart the grid of grades: the
    // row of a line holds its grades of the first chart's remedies (25 of
    // the 50, two charts on one scale).
    EXPECT_NE(text.find("балл 4"), std::string::npos);
    std::string collapsed;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
      std::istringstream words(l);
      std::string joined;
      for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
      collapsed += joined + "\n";
    }
    for (std::size_t line : {std::size_t{0}, std::size_t{7}}) {
      std::string row = std::to_string(line + 1);
      for (std::size_t i = 0; i < 25; ++i)
        if (const int g = a.remedies[i].grades[line]; g > 0) row += " " + std::to_string(g);
      EXPECT_NE(collapsed.find("\n" + row + "\n"), std::string::npos) << row;
    }
  }

  // The pages render, and the chart's bars are on them.
  const QString prefix = QString::fromStdString(file("page"));
  run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-png"),
                                   QString::fromStdString(file("a0.pdf")), prefix});
  int pages = 0, coloured = 0;
  for (const auto& e : fs::directory_iterator(temp.path().toStdString())) {
    if (!e.path().filename().string().starts_with("page")) continue;
    const QImage page(QString::fromStdString(e.path().string()));
    ASSERT_FALSE(page.isNull());
    ++pages;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x)
        if (page.pixelColor(x, y) == analysispaint::gradeColour(3)) ++coloured;
  }
  EXPECT_GE(pages, 2);
  EXPECT_GT(coloured, 20);
  EXPECT_GE(nearestInkMm(file("a0.pdf"), temp.path().toStdString()), 14.0);

  // A case without lines still gives a document.
  engine().clearLines();
  EXPECT_EQ(analysisreport::writePdf(analyseCase(engine(), *root_), {}, file("empty.pdf")), "");
  EXPECT_NE(pdfText(file("empty.pdf")).find("В случае нет симптомов."), std::string::npos);
}

TEST_F(AnalysisTest, SaveByFilterAndFailedSaveReplacesNothing) {
  mark(5);
  AnalysisWindow& w = open();
  const CaseAnalysis& a = w.analysis();
  const casereport::Heading heading = w.heading();
  struct Case {
    int filter;
    const char* name;
    std::string expected;  // the bytes, or a prefix for the PDF
  } cases[] = {
      {1, "r.pdf", "%PDF-"},
      {2, "r.rtf", casereport::rtf(a, heading)},
      {3, "r.html", casereport::html(a, heading)},
      {4, "r.csv", casereport::csv(a)},
      // The extension the user typed wins over the chosen filter.
      {1, "typed.rtf", casereport::rtf(a, heading)},
      {2, "typed.HTML", casereport::html(a, heading)},
      {3, "typed.csv", casereport::csv(a)},
      {4, "typed.pdf", "%PDF-"},
  };
  for (const Case& c : cases) {
    dialogs::testing::setNextFileName(QString::fromStdString(file(c.name)), c.filter);
    w.saveAnalysis();
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(dialogs::testing::messages().empty());
    const std::string bytes = textfile::readAll(file(c.name));
    if (c.expected == "%PDF-") {
      EXPECT_TRUE(bytes.starts_with(c.expected));
    } else {
      EXPECT_EQ(bytes, c.expected);
    }
  }
  EXPECT_EQ(analysisreport::formatOfFilter(1), casereport::Format::Pdf);

  // The target is a directory: the save fails, says why, and the directory
  // and what it holds are as they were.
  const fs::path blocked = fs::path(file("blocked.pdf"));
  fs::create_directory(blocked);
  textfile::writeAtomically((blocked / "keep").string(), "x");
  dialogs::testing::setNextFileName(QString::fromStdString(blocked.string()), 1);
  w.saveAnalysis();
  ASSERT_EQ(dialogs::testing::messages().size(), 1u);
  EXPECT_EQ(dialogs::testing::lastMessage().caption, QString::fromUtf8("Тарво"));
  EXPECT_FALSE(dialogs::testing::lastMessage().text.isEmpty());
  EXPECT_TRUE(fs::is_directory(blocked));
  EXPECT_EQ(textfile::readAll((blocked / "keep").string()), "x");
  // No temporary is left beside it.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(temp.path().toStdString())) ++entries;
  EXPECT_EQ(entries, 9);

  // A directory that does not exist.
  EXPECT_NE(analysisreport::writePdf(a, heading, file("none/r.pdf")), "");
  EXPECT_FALSE(fs::exists(file("none")));
}

TEST_F(AnalysisTest, PrintsThroughThePrintDialog) {
  mark(5);
  AnalysisWindow& w = open();
  const std::string path = file("printed.pdf");
  dialogs::testing::setNextDialogHandler([&](QDialog& d) {
    auto* dialog = qobject_cast<QPrintDialog*>(&d);
    EXPECT_NE(dialog, nullptr);
    if (!dialog) return int(QDialog::Rejected);
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(QString::fromStdString(path));
    // A printer's own margins are often a few millimetres: the page still
    // keeps 15 mm white on every side.
    dialog->printer()->setPageMargins(QMarginsF(3.5, 3.5, 3.5, 3.5), QPageLayout::Millimeter);
    return int(QDialog::Accepted);
  });
  w.printAnalysis();
  EXPECT_TRUE(dialogs::testing::messages().empty());
  expectRowsMatch(tableRows(pdfText(path)), w.analysis());
  EXPECT_GE(nearestInkMm(path, temp.path().toStdString()), 14.0);

  // Cancelled: nothing is printed.
  dialogs::testing::setNextDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
  fs::remove(path);
  w.printAnalysis();
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(AnalysisTest, CliWritesThePdfWithoutADisplay) {
  ASSERT_NE(casereport::pdfReportWriter(), nullptr);
  mark(6);
  const std::string db = file("dat.dat"), trv = file("case.trv"), pdf = file("r.pdf"), csv = file("r.csv");
  root_->saveDatabase(db);
  // The case through tarvo-cli itself, from the positions of its rubrics.
  QStringList mk{QStringLiteral("mkcase"), QString::fromStdString(db), QString::fromStdString(trv)};
  for (int32_t k = 0; k < engine().lineCount(); ++k) {
    const Rubric* r = engine().line(k)->lineRubric;
    const Chapter* c = r->owner;
    int32_t ci = 0, ri = 0;
    while (root_->chapters->chapter(ci) != c) ++ci;
    while (c->rubric(ri) != r) ++ri;
    mk << QStringLiteral("%1:%2").arg(ci).arg(ri);
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));  // would need a display
  const QString cli = QStringLiteral(TARVO_CLI_PATH);
  run(cli, mk, env);
  run(cli, {QStringLiteral("report"), QString::fromStdString(db), QString::fromStdString(trv),
            QString::fromStdString(pdf), QStringLiteral("--top"), QStringLiteral("10"), QStringLiteral("--sort"),
            QStringLiteral("2")},
      env);
  engine().setSortMode(kSortByGradientSum);
  engine().sortRemedies();
  const std::string text = pdfText(pdf);
  EXPECT_NE(text.find("Анализ случая: case.trv"), std::string::npos);
  expectRowsMatch(tableRows(text), analyseCase(engine(), *root_, 10));
}

}  // namespace
