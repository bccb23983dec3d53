#include "ui/PatientPdf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <memory>

#include "analysis/casereport.h"
#include "ui/AnalysisReport.h"
#include "text/cp1251.h"

namespace patientpdf {

std::string write(const std::string& html, const std::string& path) {
  std::string error;
  const std::unique_ptr<QGuiApplication> app = analysisreport::paintingApplication(error);
  if (!error.empty()) return error;
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 15, 15, 15),
                                     QPageLayout::Millimeter));
    writer.setCreator(QString::fromUtf8("Тарво"));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    document.print(&writer);
  }
  if (bytes.isEmpty()) return cp1251::fromUtf8("PDF не удалось построить");
  return casereport::save(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace patientpdf

// The module's second entry, for tarvo-cli's export of a patient.
extern "C" __attribute__((visibility("default"))) patientpdf::Writer tarvo_pdf_html_writer() {
  return &patientpdf::write;
}
