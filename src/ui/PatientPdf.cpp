/*
 * Turns an HTML page into an A4 PDF in memory, saves the bytes at the given path, and offers the
 * same function to other modules through an entry with a C name.
 */
#include "ui/PatientPdf.h"

#include <QGuiApplication>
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
  const std::string bytes = analysisreport::a4Pdf(0, [&](QPdfWriter& writer) {
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html.data(), static_cast<qsizetype>(html.size())));
    // The title is taken from the page itself, so it can be read only after setHtml() has parsed
    // it.
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    document.print(&writer);
    return true;
  });
  if (bytes.empty()) return cp1251::fromUtf8("PDF не удалось построить");
  return casereport::save(path, bytes);
}

}  // namespace patientpdf

// The module's second entry, for tarvo-cli's export of a patient.
extern "C" __attribute__((visibility("default"))) patientpdf::Writer tarvo_pdf_html_writer() {
  return &patientpdf::write;
}
