// The case report: an analysis of the case written as CSV, HTML or RTF.
// The writers only lay out a CaseAnalysis, so a report shows the numbers
// and the order of the case table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "analysis/caseanalysis.h"

namespace casereport {

enum class Format { Pdf, Rtf, Html, Csv };

// "pdf", "rtf", "html" (or "htm"), "csv", in any case; nothing otherwise.
std::optional<Format> formatNamed(std::string_view name);
// The format a file name's extension stands for.
std::optional<Format> formatOfPath(std::string_view path);

// What the heading of a report says besides the analysis (cp1251).
struct Heading {
  std::string caseName;  // the case file's name, as the user knows it
  std::string date;      // e.g. "05.03.2025"
};

// Today's date as "DD.MM.YYYY" in local time.
std::string todayText();

// UTF-8, comma-separated, fields with a comma, a quote or a line end in
// double quotes (a quote doubled), LF line ends. A header row — the case
// table's column titles, the lines by their titles without tags — then one
// row per remedy in ranking order: name, matches, grade sum, gradient sum,
// its grade in each line.
std::string csv(const CaseAnalysis& analysis);

// One self-contained UTF-8 HTML page: the heading, the list of lines, the
// chart as inline SVG (a bar per remedy, its height the ranking value,
// split by grade in the case table's grade colours, names under the bars),
// the ranked table, and for a case with lines of the cross its result.
std::string html(const CaseAnalysis& analysis, const Heading& heading);

// The same content without the chart, as 7-bit RTF in code page 1251 with
// the ranked table as an RTF table.
std::string rtf(const CaseAnalysis& analysis, const Heading& heading);

// Writes the report atomically: a failure leaves any file of that name as
// it was. Returns "" on success, otherwise the reason (cp1251).
std::string save(const std::string& path, std::string_view bytes);

}  // namespace casereport
