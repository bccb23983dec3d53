// The case report on paper and in PDF: one layout painted on any paged
// device (a printer from the print dialog, a PDF writer), and the saving of
// the report in the format the user chose.
#pragma once

#include <QGuiApplication>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "analysis/caseanalysis.h"
#include "analysis/casereport.h"

class QPagedPaintDevice;

class QPdfWriter;

namespace analysisreport {

// Painting needs an application object, which the command-line program has
// not: one for the offscreen platform (it needs no display), to be kept for
// the caller's scope; null where the program has one already. `error` is
// set, and painting must not go on, where the program's own application is
// not a graphical one.
std::unique_ptr<QGuiApplication> paintingApplication(std::string& error);

// Paints the report — the heading with the case name and the date, the
// case lines, the chart, the ranked table with matches, grade sum and
// gradient sum, and the cross result for a case with lines of the cross —
// on the device, breaking pages between lines and rows. Body text is 10 pt.
// Returns "" on success, otherwise why nothing could be painted (cp1251).
std::string paint(QPagedPaintDevice& device, const CaseAnalysis& analysis, const casereport::Heading& heading);

// A PDF document on A4 with the program's margins and name, painted by
// `paint` (which gives it its title); its bytes, or "" when `paint` returns
// false. A resolution of 0 keeps the writer's own.
std::string a4Pdf(int resolution, const std::function<bool(QPdfWriter&)>& paint);

// The report as the bytes of a PDF document (A4).
std::string pdfBytes(const CaseAnalysis& analysis, const casereport::Heading& heading);

// Writes the PDF atomically; a failure replaces nothing. Without an
// application object one for the offscreen platform is made for the call,
// so the command-line program needs no display. Returns "" or the reason.
std::string writePdf(const CaseAnalysis& analysis, const casereport::Heading& heading, const std::string& path);

// Writes the report in a format: PDF through the layout above, RTF, HTML
// and CSV through the core's writers. Returns "" or the reason (cp1251).
std::string save(const CaseAnalysis& analysis, const casereport::Heading& heading, const std::string& path,
                 casereport::Format format);

// The save dialog's filter list ("Name|pattern|..."), PDF first, and the
// format of a filter by its 1-based position in it.
QString saveFilter();
casereport::Format formatOfFilter(int filterIndex);
int filterOfFormat(casereport::Format format);
// The format a saved file gets: that of its name's extension when it is one
// of the four, else that of the chosen filter.
casereport::Format formatOfSave(const QString& path, int filterIndex);

}  // namespace analysisreport
