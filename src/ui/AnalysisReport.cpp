/*
 * Lays out a case analysis as a paged report and delivers it to a paged device, as PDF bytes or as
 * a saved file. One cursor object holds the position on the page: each block measures itself, asks
 * for room, draws at the cursor and moves it down, so page breaks and footers are handled in one
 * place. Saving as PDF builds the document in memory through the same painting code and writes a
 * file only when the bytes are complete; the other formats go straight to the core's writers.
 * Failures of painting and saving come back as cp1251 text, with an empty string for success.
 * Loading this code also registers the PDF writer with the core.
 */
#include "ui/AnalysisReport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <memory>
#include <vector>

#include "analysis/pdfreport.h"
#include "text/cp1251.h"
#include "ui/AnalysisPaint.h"

namespace analysisreport {
namespace {

using analysispaint::text;
using analysispaint::utf8Text;

// The least paper left white on each side of a page, in millimetres.
constexpr double kMarginMm = 15;
// The most remedies one chart shows: a longer ranking goes on in further
// charts on the same scale, each with its grid of grades.
constexpr int kBarsPerChart = 40;

// The font is bound to the device, so that metrics taken from it are in that device's units. A
// height measured at screen resolution would not match what is painted at 300 dpi.
QFont reportFont(double points, bool bold, QPaintDevice* device) {
  QFont f(QStringLiteral("Arial"));
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  return QFont(f, device);
}

// The cursor of the layout: where the next block goes, and the page breaks.
class Flow {
 public:
  // Works out the usable area once, in device units. The painter must already be active on the
  // device, and the device's layout and resolution must be final, because nothing is measured
  // again on later pages.
  Flow(QPainter& painter, QPagedPaintDevice& device, const QString& footer)
      : p_(painter), device_(device), footer_(footer), footerFont_(reportFont(9, false, &device)) {
    // Device units per millimetre: at 300 dpi this is 300 / 25.4, about 11.8. The vertical
    // resolution serves for widths as well.
    mm_ = device.logicalDpiY() / 25.4;
    // At least kMarginMm of paper on every side, whatever margins the
    // device keeps itself (a printer's are often a few millimetres).
    QMarginsF kept;
    const QPageLayout layout = device.pageLayout();
    // In full-page mode the origin is the corner of the paper, so nothing counts as kept and the
    // whole margin is added below. Otherwise the origin already lies inside the device's margins
    // and they must not be counted twice.
    if (layout.mode() != QPageLayout::FullPageMode) kept = layout.margins(QPageLayout::Millimeter);
    // Only the missing part is added: a printer that keeps 4 mm gets 11 mm more, while the 18 mm
    // left margin set in a4Pdf gets none.
    const auto extra = [&](double keptMm) { return std::max(0.0, kMarginMm - keptMm) * mm_; };
    const double left = extra(kept.left()), top = extra(kept.top());
    const double right = extra(kept.right()), bottom = extra(kept.bottom());
    // One line of footer text plus 3 mm: paintFooter leaves 2 mm of that as a gap under the
    // blocks, and the last millimetre is spare height for the text.
    const double footerHeight = QFontMetricsF(footerFont_).height() + 3 * mm_;
    area_ = QRectF(left, top, device.width() - left - right, device.height() - top - bottom - footerHeight);
    pageBottom_ = device.height() - bottom;
    y_ = area_.top();
  }

  double mm() const { return mm_; }
  const QRectF& area() const { return area_; }
  double y() const { return y_; }
  void advance(double h) { y_ += h; }
  double left() const { return area_.bottom() - y_; }

  // Starts a new page unless the block fits on this one (or the page is
  // still empty, where nothing would fit better).
  bool ensure(double height) {
    // The result tells the caller that the cursor now stands on a fresh page, which the table and
    // the grid use to repeat their header. Anything computed from y() before this call is out of
    // date when it returns true.
    if (y_ + height <= area_.bottom() || y_ <= area_.top()) return false;
    newPage();
    return true;
  }

  void newPage() {
    // The footer has to go on before the device moves on, and before page_ is raised, so that it
    // carries the number of the page being left.
    paintFooter();
    device_.newPage();
    ++page_;
    y_ = area_.top();
  }

  // The last page is never left through newPage, so its footer comes from here. Call it once,
  // after the last block and before the painter ends.
  void finish() { paintFooter(); }

  // A paragraph of wrapped text at the cursor.
  void paragraph(const QString& s, const QFont& font, double indent = 0, const QColor& colour = Qt::black,
                 double spaceAfter = 0) {
    // The text is measured in a box of practically endless height, so only the width decides the
    // wrapping. The paragraph then moves to the next page as a whole if it does not fit; it is not
    // split.
    const QFontMetricsF fm(font);
    const QRectF box(area_.left() + indent, 0, area_.width() - indent, 1e6);
    const double h = fm.boundingRect(box, Qt::TextWordWrap, s).height();
    ensure(h);
    p_.setFont(font);
    p_.setPen(colour);
    // y_ is read only after ensure, which may have reset it. The extra unit of height keeps
    // rounding from cutting into the last line.
    p_.drawText(QRectF(box.left(), y_, box.width(), h + 1), Qt::TextWordWrap, s);
    y_ += h + spaceAfter;
  }

 private:
  void paintFooter() {
    // A page can break in the middle of a block, so the caller's font and pen are put back after
    // the footer.
    p_.save();
    p_.setFont(footerFont_);
    p_.setPen(QColor(96, 96, 96));
    const QRectF box(area_.left(), area_.bottom() + 2 * mm_, area_.width(), pageBottom_ - area_.bottom() - 2 * mm_);
    p_.drawText(box, Qt::AlignLeft | Qt::AlignTop, footer_);
    p_.drawText(box, Qt::AlignRight | Qt::AlignTop, QString::number(page_));
    p_.restore();
  }

  QPainter& p_;
  QPagedPaintDevice& device_;
  QString footer_;
  QFont footerFont_;
  double mm_ = 1;
  QRectF area_;
  // The lowest usable edge of the page; the strip between the bottom of area_ and this edge
  // belongs to the footer.
  double pageBottom_ = 0;
  double y_ = 0;
  int page_ = 1;
};

// Widths are in device units and include the padding on both sides of the text.
struct Column {
  QString title;
  double width;  // 0: takes the rest
  Qt::Alignment align;
};

// A table whose header row comes again at the top of every page it runs
// onto; a row is never split.
void table(Flow& flow, QPainter& p, QPaintDevice* device, std::vector<Column> columns,
           const std::vector<std::vector<QString>>& rows) {
  const QFont body = reportFont(10, false, device);
  const QFont head = reportFont(10, true, device);
  const double rowHeight = QFontMetricsF(head).height() * 1.35;
  const double pad = flow.mm() * 1.2;
  double fixed = 0;
  for (const Column& c : columns) fixed += c.width;
  // Each column of width 0 would get the whole remainder, so a table should have one at most. For
  // the ranked table on the A4 page of a4Pdf: 210 - 18 - 15 = 177 mm of text width, less 12 + 30 +
  // 24 + 42 = 108 mm, leaves 69 mm for the name. The remainder is never less than 20 mm.
  for (Column& c : columns)
    if (c.width == 0) c.width = std::max(flow.mm() * 20, flow.area().width() - fixed);
  // A pen of width 0 is cosmetic: it draws a line one device pixel wide at any resolution.
  const QPen rule(QColor(160, 160, 160), 0);

  // Paints at the cursor and advances it without checking for room, so ensure must come first.
  auto paintRow = [&](const std::vector<QString>& cells, bool header) {
    double x = flow.area().left();
    const QRectF whole(x, flow.y(), flow.area().width(), rowHeight);
    if (header) p.fillRect(whole, QColor(230, 230, 230));
    p.setFont(header ? head : body);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
      const QRectF cell(x + pad, flow.y(), columns[i].width - 2 * pad, rowHeight);
      const QFontMetricsF fm(header ? head : body);
      // Text too long for its cell is shortened with an ellipsis instead of wrapped, which is what
      // lets every row have the same height.
      p.drawText(cell, columns[i].align | Qt::AlignVCenter, fm.elidedText(cells[i], Qt::ElideRight, cell.width()));
      x += columns[i].width;
    }
    p.setPen(rule);
    p.drawLine(whole.bottomLeft(), whole.bottomRight());
    flow.advance(rowHeight);
  };

  std::vector<QString> titles;
  for (const Column& c : columns) titles.push_back(c.title);
  // Room for two rows, so that the header does not stand alone at the foot of a page.
  flow.ensure(rowHeight * 2);
  paintRow(titles, true);
  for (const auto& row : rows) {
    if (flow.ensure(rowHeight)) paintRow(titles, true);
    paintRow(row, false);
  }
}

// The remedies [first, last) of an analysis as an analysis of their own.
CaseAnalysis part(const CaseAnalysis& a, std::size_t first, std::size_t last) {
  // All lines are copied whatever the range, because a remedy's grades are indexed by line number.
  // The cross result is left out. The range must satisfy first <= last <= the number of remedies.
  CaseAnalysis p;
  p.sortMode = a.sortMode;
  p.caseRemedyCount = a.caseRemedyCount;
  p.lines = a.lines;
  p.remedies.assign(a.remedies.begin() + static_cast<std::ptrdiff_t>(first),
                    a.remedies.begin() + static_cast<std::ptrdiff_t>(last));
  return p;
}

// The chart of the ranked remedies, with the key to the colours above it
// and under it the grid of their grades in each line (the lines by their
// numbers in the list), as in the analysis window. A long ranking takes
// several charts on one scale; a grid that does not fit the page goes on
// over the next with the remedies' ranks over its columns.
void chartsWithGrades(Flow& flow, QPainter& p, QPagedPaintDevice& device, const CaseAnalysis& a) {
  const double mm = flow.mm();
  const QFont font = reportFont(9, false, &device);
  const QFontMetricsF fm(font);
  const QSizeF key = analysispaint::legendSize(font);
  flow.ensure(key.height() + mm * 60);
  analysispaint::paintLegend(p, QPointF(flow.area().left(), flow.y()), font);
  flow.advance(key.height() + mm * 2);

  // The maximum is taken over the whole ranking, not over one chart's part, and goes to
  // chartLayout as the top of the scale; otherwise bars of equal height in two charts could stand
  // for different values.
  int64_t highest = 0;
  for (const AnalysedRemedy& r : a.remedies) highest = std::max<int64_t>(highest, r.rankValue);
  const int n = static_cast<int>(a.remedies.size());
  // Both divisions round up, which spreads the remedies evenly: 41 remedies give 80 / 40 = 2
  // charts of 42 / 2 = 21, so 21 and 20 bars and not 40 and 1. There must be at least one remedy,
  // since with none the number of charts is 0 and the next line divides by it; paint checks this
  // before calling.
  const int charts = (n + kBarsPerChart - 1) / kBarsPerChart;
  const int perChart = (n + charts - 1) / charts;
  const double rowHeight = fm.height() * 1.3;
  const double labelWidth = fm.horizontalAdvance(QString::number(a.lines.size())) + mm * 2;
  // The space left of the columns holds the axis labels beside the chart and the line numbers
  // beside the grid, so the wider of the two decides.
  const double left = flow.area().left() + std::max(analysispaint::axisWidth(a, font), labelWidth);
  const double right = flow.area().right();
  const double chartHeight = mm * 70;
  const QPen rule(QColor(170, 170, 170), 0);
  for (int first = 0; first < n; first += perChart) {
    const int last = std::min(n, first + perChart);
    const CaseAnalysis shown = part(a, static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    // The chart with the first rows of its grid on one page.
    flow.ensure(chartHeight + rowHeight * std::min<double>(3, static_cast<double>(a.lines.size())));
    const QRectF area(flow.area().left(), flow.y(), flow.area().width(), chartHeight);
    const analysispaint::ChartLayout layout =
        analysispaint::chartLayout(shown, area, font, left, right, mm * 12, highest);
    // paintChart uses the painter's current font, which has to be the one the layout was measured
    // with.
    p.setFont(font);
    analysispaint::paintChart(p, shown, layout);
    flow.advance(chartHeight + mm);

    const analysispaint::Columns& cols = layout.columns;
    // Reads the cursor at each call, so the cells follow it from row to row and onto a new page.
    auto cellRect = [&](int i) { return cols.column(i, flow.y(), rowHeight); };
    auto ranks = [&] {  // the header of a grid continued on a new page
      p.setFont(font);
      p.setPen(QColor(96, 96, 96));
      // Ranks count through the whole ranking: with 41 remedies the second chart starts at first =
      // 21, so its first column is 22. A number wider than its column is left out so that it does
      // not run into its neighbours.
      for (int i = 0; i < cols.count; ++i)
        if (fm.horizontalAdvance(QString::number(first + i + 1)) <= cols.slot)
          p.drawText(cellRect(i), Qt::AlignCenter, QString::number(first + i + 1));
      flow.advance(rowHeight);
    };
    for (std::size_t line = 0; line < a.lines.size(); ++line) {
      if (flow.ensure(rowHeight)) ranks();
      const bool off = a.lines[line].switchedOff;
      // Font and pen are set again for each row, because the rank header and the cells of the row
      // before leave their own pen behind.
      p.setFont(font);
      p.setPen(off ? QColor(128, 128, 128) : QColor(Qt::black));
      p.drawText(QRectF(flow.area().left(), flow.y(), left - flow.area().left() - mm, rowHeight),
                 Qt::AlignRight | Qt::AlignVCenter, QString::number(line + 1));
      for (int i = 0; i < cols.count; ++i) {
        const AnalysedRemedy& r = shown.remedies[static_cast<std::size_t>(i)];
        // A remedy with fewer grades than there are lines counts as grade 0 in the rest, and those
        // cells stay blank.
        const int grade = line < r.grades.size() ? r.grades[line] : 0;
        if (grade <= 0) continue;
        const QRectF cell = cellRect(i);
        p.fillRect(cell, off ? QColor(230, 230, 230) : analysispaint::gradeColour(grade));
        p.setPen(off ? QColor(128, 128, 128) : QColor(Qt::black));
        p.drawText(cell, Qt::AlignCenter, QString::number(grade));
      }
      p.setPen(rule);
      // The frame comes after the cells so that their fills do not cover it.
      p.drawRect(QRectF(cols.left, flow.y(), cols.slot * cols.count, rowHeight));
      flow.advance(rowHeight);
    }
    p.setPen(rule);
    flow.advance(mm * 4);
  }
}

QString shownText(const CaseAnalysis& a) {
  return utf8Text("показаны первые %1 из %2").arg(a.remedies.size()).arg(a.caseRemedyCount);
}

}  // namespace

// Paints the blocks from top to bottom through a single Flow. The painter has to begin before the
// Flow is made, and the last footer must be drawn before it ends.
std::string paint(QPagedPaintDevice& device, const CaseAnalysis& a, const casereport::Heading& heading) {
  QPainter p;
  if (!p.begin(&device)) return cp1251::fromUtf8("не удаётся начать печать: устройство не готово");
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QString caseName = text(heading.caseName);
  Flow flow(p, device, utf8Text("Тарво — ") + (caseName.isEmpty() ? utf8Text("анализ случая") : caseName));
  const double mm = flow.mm();
  const QFont title = reportFont(15, true, &device);
  const QFont section = reportFont(12, true, &device);
  const QFont body = reportFont(10, false, &device);
  const QColor grey(110, 110, 110);

  flow.paragraph(utf8Text("Анализ случая") + (caseName.isEmpty() ? QString() : QStringLiteral(": ") + caseName),
                 title, 0, Qt::black, mm * 1.5);
  flow.paragraph(utf8Text("Дата: ") + text(heading.date), body);
  flow.paragraph(utf8Text("Ранжирование: ") + text(sortModeTitle(a.sortMode)), body, 0, Qt::black, mm * 4);

  flow.paragraph(utf8Text("Симптомы случая"), section, 0, Qt::black, mm * 1.5);
  if (a.lines.empty()) flow.paragraph(utf8Text("В случае нет симптомов."), body);
  // The column is as wide as a three-digit number with its dot, plus a gap of 1 mm before the
  // caption.
  const double numberWidth = QFontMetricsF(body).horizontalAdvance(QStringLiteral("000.")) + mm;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const AnalysedLine& l = a.lines[i];
    const QString caption = analysispaint::lineCaption(l);
    const QFontMetricsF fm(body);
    const QRectF box(flow.area().left() + numberWidth, 0, flow.area().width() - numberWidth, 1e6);
    const double h = fm.boundingRect(box, Qt::TextWordWrap, caption).height();
    // The Russian rendering, when asked for, under the title in italics.
    const QString russian = text(l.rendering);
    QFont ru = body;
    ru.setItalic(true);
    // Measured with the italic font itself, since it can wrap at other places than the upright
    // one.
    const double hr = russian.isEmpty() ? 0 : QFontMetricsF(ru).boundingRect(box, Qt::TextWordWrap, russian).height();
    // Caption and rendering are reserved together, so a page break cannot part them.
    flow.ensure(h + hr);
    p.setFont(body);
    p.setPen(l.switchedOff ? grey : QColor(Qt::black));
    p.drawText(QRectF(flow.area().left(), flow.y(), numberWidth - mm, h), Qt::AlignRight | Qt::AlignTop,
               QString::number(i + 1) + QStringLiteral("."));
    p.drawText(QRectF(box.left(), flow.y(), box.width(), h + 1), Qt::TextWordWrap, caption);
    if (!russian.isEmpty()) {
      p.setFont(ru);
      p.setPen(grey);
      p.drawText(QRectF(box.left(), flow.y() + h, box.width(), hr + 1), Qt::TextWordWrap, russian);
    }
    flow.advance(h + hr + mm * 0.6);
  }
  flow.advance(mm * 4);

  flow.paragraph(utf8Text("Препараты (") + shownText(a) + QStringLiteral(")"), section, 0, Qt::black, mm * 2);
  if (!a.remedies.empty()) {
    chartsWithGrades(flow, p, device, a);
    flow.advance(mm * 5);

    std::vector<std::vector<QString>> rows;
    rows.reserve(a.remedies.size());
    for (std::size_t i = 0; i < a.remedies.size(); ++i) {
      const AnalysedRemedy& r = a.remedies[i];
      // The rank is simply the position, so it relies on the remedies being in ranking order; it
      // matches the numbers over a continued grid.
      rows.push_back({QString::number(i + 1), text(remedyCaption(r.name, r.fullName)), QString::number(r.matches),
                      QString::number(r.gradeSum),
                      QString::number(r.gradientSum)});
    }
    table(flow, p, &device,
          {{utf8Text("№"), mm * 12, Qt::AlignRight},
           {utf8Text("Препарат"), 0, Qt::AlignLeft},
           {utf8Text("Совпадения"), mm * 30, Qt::AlignRight},
           {utf8Text("Сумма"), mm * 24, Qt::AlignRight},
           {utf8Text("Градиентная сумма"), mm * 42, Qt::AlignRight}},
          rows);
  }

  // The section depends on the case having lines of the cross, not on there being a result, so an
  // empty result is stated in words.
  if (a.hasCrossLines()) {
    flow.advance(mm * 5);
    // Keeps the section's heading on the same page as the start of what follows it.
    flow.ensure(mm * 20);
    flow.paragraph(utf8Text("Крест: препараты во всех симптомах"), section, 0, Qt::black, mm * 2);
    if (a.cross.empty()) {
      flow.paragraph(utf8Text("Нет препаратов, общих для всех симптомов."), body);
    } else {
      std::vector<std::vector<QString>> rows;
      for (std::size_t i = 0; i < a.cross.size(); ++i)
        rows.push_back({QString::number(i + 1), text(remedyCaption(a.cross[i].name, a.cross[i].fullName)),
                        QString::number(a.cross[i].weight)});
      table(flow, p, &device,
            {{utf8Text("№"), mm * 12, Qt::AlignRight},
             {utf8Text("Препарат"), 0, Qt::AlignLeft},
             {utf8Text("Градиентная сумма"), mm * 42, Qt::AlignRight}},
            rows);
    }
  }
  flow.finish();
  p.end();
  return {};
}

// Collects the document in memory. The layout and the resolution are set before the callback runs,
// because the painting code derives its fonts and millimetres from them.
std::string a4Pdf(int resolution, const std::function<bool(QPdfWriter&)>& paint) {
  QByteArray bytes;
  {
    // The inner scope destroys the writer first and then the buffer, so both are finished with the
    // bytes before these are returned.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 15, 15),
                                     QPageLayout::Millimeter));
    if (resolution > 0) writer.setResolution(resolution);
    writer.setCreator(utf8Text("Тарво"));
    // Whatever was written up to a failure is dropped, so an empty result always means that there
    // is no document.
    if (!paint(writer)) return {};
  }
  return bytes.toStdString();
}

std::string pdfBytes(const CaseAnalysis& a, const casereport::Heading& heading) {
  return a4Pdf(300, [&](QPdfWriter& writer) {
    writer.setTitle(utf8Text("Анализ случая") +
                    (heading.caseName.empty() ? QString() : QStringLiteral(": ") + text(heading.caseName)));
    // paint returns an empty string on success, which becomes true here. The text of a failure is
    // not passed on; writePdf reports one of its own for empty bytes.
    return paint(writer, a, heading).empty();
  });
}

std::unique_ptr<QGuiApplication> paintingApplication(std::string& error) {
  // Static, because QGuiApplication keeps referring to argc and argv for as long as it lives,
  // which is longer than this call.
  static int argc = 3;
  static char arg0[] = "tarvo", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  // A null result has two meanings, so the caller must look at error: if it is still empty, the
  // existing application can be used for painting.
  if (!QCoreApplication::instance()) return std::make_unique<QGuiApplication>(argc, argv);
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    error = cp1251::fromUtf8("PDF не может быть создан без графической подсистемы");
  return nullptr;
}

std::string writePdf(const CaseAnalysis& a, const casereport::Heading& heading, const std::string& path) {
  std::string error;
  // Held in a variable so that an application made here outlives the painting; dropping the result
  // would destroy it at once.
  const std::unique_ptr<QGuiApplication> app = paintingApplication(error);
  if (!error.empty()) return error;
  const std::string bytes = pdfBytes(a, heading);
  if (bytes.empty()) return cp1251::fromUtf8("PDF не удалось построить");
  return casereport::save(path, bytes);
}

std::string save(const CaseAnalysis& a, const casereport::Heading& heading, const std::string& path,
                 casereport::Format format) {
  switch (format) {
    case casereport::Format::Pdf: return writePdf(a, heading, path);
    case casereport::Format::Rtf: return casereport::save(path, casereport::rtf(a, heading));
    case casereport::Format::Html: return casereport::save(path, casereport::html(a, heading));
    case casereport::Format::Csv: return casereport::save(path, casereport::csv(a));
  }
  return {};
}

// The order of the filters is a contract with formatOfFilter and filterOfFormat: PDF 1, RTF 2,
// HTML 3, CSV 4. A format added or moved here has to change in both.
QString saveFilter() {
  return utf8Text("Документ PDF (*.pdf)|*.pdf|Документ RTF (*.rtf)|*.rtf|Страница HTML (*.html)|*.html;*.htm|"
                  "Таблица CSV (*.csv)|*.csv");
}

// Position 1 and any number outside the list give PDF.
casereport::Format formatOfFilter(int filterIndex) {
  switch (filterIndex) {
    case 2: return casereport::Format::Rtf;
    case 3: return casereport::Format::Html;
    case 4: return casereport::Format::Csv;
    default: return casereport::Format::Pdf;
  }
}

// The inverse of formatOfFilter for positions 1 to 4, for preselecting the filter of a known
// format.
int filterOfFormat(casereport::Format format) {
  switch (format) {
    case casereport::Format::Pdf: return 1;
    case casereport::Format::Rtf: return 2;
    case casereport::Format::Html: return 3;
    case casereport::Format::Csv: return 4;
  }
  return 1;
}

casereport::Format formatOfSave(const QString& path, int filterIndex) {
  // The filter counts only when formatOfPath yields no value: filter 4 then gives CSV.
  return casereport::formatOfPath(path.toStdString()).value_or(formatOfFilter(filterIndex));
}

namespace {
// The core's hook: code linked with these objects reaches the PDF layout
// through it.
[[maybe_unused]] const bool registered = (casereport::setPdfReportWriter(&writePdf), true);
}  // namespace

}  // namespace analysisreport

// The entry of the PDF module (libtarvo-pdf.so), which tarvo-cli opens for a
// PDF report: the module's core is its own, so the writer is handed out
// rather than registered into the caller's hook.
extern "C" __attribute__((visibility("default"))) casereport::PdfReportWriter tarvo_pdf_report_writer() {
  // C linkage keeps the exported name unmangled, so it can be looked up as written. The pointer is
  // valid only while the module stays loaded.
  return &analysisreport::writePdf;
}
