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
  Flow(QPainter& painter, QPagedPaintDevice& device, const QString& footer)
      : p_(painter), device_(device), footer_(footer), footerFont_(reportFont(9, false, &device)) {
    mm_ = device.logicalDpiY() / 25.4;
    const double footerHeight = QFontMetricsF(footerFont_).height() + 3 * mm_;
    area_ = QRectF(0, 0, device.width(), device.height() - footerHeight);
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
    if (y_ + height <= area_.bottom() || y_ <= area_.top()) return false;
    newPage();
    return true;
  }

  void newPage() {
    paintFooter();
    device_.newPage();
    ++page_;
    y_ = area_.top();
  }

  void finish() { paintFooter(); }

  // A paragraph of wrapped text at the cursor.
  void paragraph(const QString& s, const QFont& font, double indent = 0, const QColor& colour = Qt::black,
                 double spaceAfter = 0) {
    const QFontMetricsF fm(font);
    const QRectF box(area_.left() + indent, 0, area_.width() - indent, 1e6);
    const double h = fm.boundingRect(box, Qt::TextWordWrap, s).height();
    ensure(h);
    p_.setFont(font);
    p_.setPen(colour);
    p_.drawText(QRectF(box.left(), y_, box.width(), h + 1), Qt::TextWordWrap, s);
    y_ += h + spaceAfter;
  }

 private:
  void paintFooter() {
    p_.save();
    p_.setFont(footerFont_);
    p_.setPen(QColor(96, 96, 96));
    const QRectF box(area_.left(), area_.bottom() + 2 * mm_, area_.width(), device_.height() - area_.bottom());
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
  double y_ = 0;
  int page_ = 1;
};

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
  for (Column& c : columns)
    if (c.width == 0) c.width = std::max(flow.mm() * 20, flow.area().width() - fixed);
  const QPen rule(QColor(160, 160, 160), 0);

  auto paintRow = [&](const std::vector<QString>& cells, bool header) {
    double x = flow.area().left();
    const QRectF whole(x, flow.y(), flow.area().width(), rowHeight);
    if (header) p.fillRect(whole, QColor(230, 230, 230));
    p.setFont(header ? head : body);
    p.setPen(Qt::black);
    for (std::size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
      const QRectF cell(x + pad, flow.y(), columns[i].width - 2 * pad, rowHeight);
      const QFontMetricsF fm(header ? head : body);
      p.drawText(cell, columns[i].align | Qt::AlignVCenter, fm.elidedText(cells[i], Qt::ElideRight, cell.width()));
      x += columns[i].width;
    }
    p.setPen(rule);
    p.drawLine(whole.bottomLeft(), whole.bottomRight());
    flow.advance(rowHeight);
  };

  std::vector<QString> titles;
  for (const Column& c : columns) titles.push_back(c.title);
  flow.ensure(rowHeight * 2);
  paintRow(titles, true);
  for (const auto& row : rows) {
    if (flow.ensure(rowHeight)) paintRow(titles, true);
    paintRow(row, false);
  }
}

QString shownText(const CaseAnalysis& a) {
  return utf8Text("показаны первые %1 из %2").arg(a.remedies.size()).arg(a.caseRemedyCount);
}

}  // namespace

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
  const double numberWidth = QFontMetricsF(body).horizontalAdvance(QStringLiteral("000.")) + mm;
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const AnalysedLine& l = a.lines[i];
    const QString caption = analysispaint::lineCaption(l);
    const QFontMetricsF fm(body);
    const QRectF box(flow.area().left() + numberWidth, 0, flow.area().width() - numberWidth, 1e6);
    const double h = fm.boundingRect(box, Qt::TextWordWrap, caption).height();
    flow.ensure(h);
    p.setFont(body);
    p.setPen(l.switchedOff ? grey : QColor(Qt::black));
    p.drawText(QRectF(flow.area().left(), flow.y(), numberWidth - mm, h), Qt::AlignRight | Qt::AlignTop,
               QString::number(i + 1) + QStringLiteral("."));
    p.drawText(QRectF(box.left(), flow.y(), box.width(), h + 1), Qt::TextWordWrap, caption);
    flow.advance(h + mm * 0.6);
  }
  flow.advance(mm * 4);

  flow.paragraph(utf8Text("Препараты (") + shownText(a) + QStringLiteral(")"), section, 0, Qt::black, mm * 2);
  if (!a.remedies.empty()) {
    // The chart: 80 mm, or what is left of the page when that is still 60.
    double chartHeight = mm * 80;
    if (flow.left() < mm * 60) flow.newPage();
    chartHeight = std::min(chartHeight, flow.left());
    const QFont chartFont = reportFont(9, false, &device);
    const QRectF area(flow.area().left(), flow.y(), flow.area().width(), chartHeight);
    const analysispaint::ChartLayout layout =
        analysispaint::chartLayout(a, area, chartFont, -1, -1, mm * 12);
    p.setFont(chartFont);
    analysispaint::paintChart(p, a, layout);
    flow.advance(chartHeight + mm * 5);

    std::vector<std::vector<QString>> rows;
    rows.reserve(a.remedies.size());
    for (std::size_t i = 0; i < a.remedies.size(); ++i) {
      const AnalysedRemedy& r = a.remedies[i];
      rows.push_back({QString::number(i + 1), text(r.name), QString::number(r.matches), QString::number(r.gradeSum),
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

  if (a.hasCrossLines()) {
    flow.advance(mm * 5);
    flow.ensure(mm * 20);
    flow.paragraph(utf8Text("Крест: препараты во всех симптомах"), section, 0, Qt::black, mm * 2);
    if (a.cross.empty()) {
      flow.paragraph(utf8Text("Нет препаратов, общих для всех симптомов."), body);
    } else {
      std::vector<std::vector<QString>> rows;
      for (std::size_t i = 0; i < a.cross.size(); ++i)
        rows.push_back({QString::number(i + 1), text(a.cross[i].name), QString::number(a.cross[i].weight)});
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

std::string pdfBytes(const CaseAnalysis& a, const casereport::Heading& heading) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setResolution(300);
    writer.setCreator(utf8Text("Тарво"));
    writer.setTitle(utf8Text("Анализ случая") +
                    (heading.caseName.empty() ? QString() : QStringLiteral(": ") + text(heading.caseName)));
    if (!paint(writer, a, heading).empty()) return {};
  }
  return bytes.toStdString();
}

std::string writePdf(const CaseAnalysis& a, const casereport::Heading& heading, const std::string& path) {
  // The command-line program has no application object: make one for the
  // offscreen platform, which needs no display, for this call only.
  static int argc = 3;
  static char arg0[] = "tarvo", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  else if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return cp1251::fromUtf8("PDF не может быть создан без графической подсистемы");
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

QString saveFilter() {
  return utf8Text("Документ PDF (*.pdf)|*.pdf|Документ RTF (*.rtf)|*.rtf|Страница HTML (*.html)|*.html;*.htm|"
                  "Таблица CSV (*.csv)|*.csv");
}

casereport::Format formatOfFilter(int filterIndex) {
  switch (filterIndex) {
    case 2: return casereport::Format::Rtf;
    case 3: return casereport::Format::Html;
    case 4: return casereport::Format::Csv;
    default: return casereport::Format::Pdf;
  }
}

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
  return &analysisreport::writePdf;
}
