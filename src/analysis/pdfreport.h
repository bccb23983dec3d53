// The PDF case report is laid out by the program's printing code, which
// needs a graphics toolkit the core does without. That code registers its
// writer here when it is linked in, as in the program; tarvo-cli does not
// link it, and takes the writer of the same type from the PDF module
// (libtarvo-pdf.so) instead. A build without that code has no writer.
#pragma once

#include <string>

#include "analysis/caseanalysis.h"
#include "analysis/casereport.h"

namespace casereport {

// Writes the analysis as a PDF file, atomically: a failure leaves any file
// of that name as it was. Returns "" on success, otherwise the reason
// (cp1251).
using PdfReportWriter = std::string (*)(const CaseAnalysis&, const Heading&, const std::string& path);

// The registered writer; null when none is linked in.
PdfReportWriter pdfReportWriter();
// Registers the writer (null removes it); returns the one it replaces.
PdfReportWriter setPdfReportWriter(PdfReportWriter writer);

}  // namespace casereport
