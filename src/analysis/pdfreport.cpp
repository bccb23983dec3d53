#include "analysis/pdfreport.h"

namespace casereport {
namespace {

// A function-local static: writers register from static initialisers of
// other translation units, whose order against this one is unspecified.
PdfReportWriter& slot() {
  static PdfReportWriter writer = nullptr;
  return writer;
}

}  // namespace

PdfReportWriter pdfReportWriter() { return slot(); }

PdfReportWriter setPdfReportWriter(PdfReportWriter writer) {
  PdfReportWriter old = slot();
  slot() = writer;
  return old;
}

}  // namespace casereport
