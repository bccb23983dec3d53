#include "ui/PatientPdf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <memory>

#include "analysis/casereport.h"
#include "text/cp1251.h"

namespace patientpdf {

std::string write(const std::string& html, const std::string& path) {
  static int argc = 3;
  static char arg0[] = "tarvo", arg1[] = "-platform", arg2[] = "offscreen";
  static char* argv[] = {arg0, arg1, arg2, nullptr};
  std::unique_ptr<QGuiApplication> app;
  if (!QCoreApplication::instance()) app = std::make_unique<QGuiApplication>(argc, argv);
  else if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return cp1251::fromUtf8("PDF не может быть создан без графической подсистемы");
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
