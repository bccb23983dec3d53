// tarvo-cli report: the analysis of a case written as a PDF, CSV, HTML or
// RTF report, the same file the program saves.
#include <dlfcn.h>

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/caseanalysis.h"
#include "analysis/casefile.h"
#include "analysis/fullnames.h"
#include "analysis/casereport.h"
#include "analysis/caseengine.h"
#include "analysis/pdfreport.h"
#include "analysis/casesession.h"
#include "analysis/glossary.h"
#include "cli/cli.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace cli {

// Tries the directories in turn and returns the first entry found. A module that loads but lacks
// the name is closed again, and the search goes on. Built without TARVO_PDF_MODULE, the function
// returns null for every name.
void* pdfModuleEntry(const char* name) {
#ifdef TARVO_PDF_MODULE
  std::vector<std::filesystem::path> dirs;
  std::error_code failed;
  // On Linux this link names the running executable, whatever the working directory. The
  // error_code form does not throw on failure; then only the fixed directory below is tried.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (!failed) {
    dirs.push_back(exe.parent_path());
    // lexically_normal folds the path as text, without touching the disk: "/usr/bin" with
    // "../lib/x" becomes "/usr/lib/x".
    dirs.push_back((exe.parent_path() / TARVO_PDF_MODULE_RELATIVE_DIR).lexically_normal());
  }
  dirs.emplace_back(TARVO_PDF_MODULE_DIR);
  for (const std::filesystem::path& dir : dirs) {
    const std::string file = (dir / TARVO_PDF_MODULE).string();
    // RTLD_NOW resolves every symbol at once, so a module whose libraries are absent fails here,
    // where the loop can go on, and not later in the middle of a report. RTLD_LOCAL keeps its
    // symbols from serving libraries loaded afterwards.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) continue;
    // On success the handle is dropped without dlclose, which keeps the returned address valid for
    // the rest of the run.
    if (void* entry = dlsym(module, name)) return entry;
    dlclose(module);
  }
#else
  (void)name;
#endif
  return nullptr;
}

namespace {

// The PDF writer: one linked in, else the one of the PDF module, opened here
// at the first PDF report so that the other commands start without the
// graphics toolkit. Null when none.
casereport::PdfReportWriter openPdfWriter() {
  if (casereport::PdfReportWriter linked = casereport::pdfReportWriter()) return linked;
  using Entry = casereport::PdfReportWriter (*)();
  // The name gives a function that returns the writer, not the writer itself. Entry must match the
  // module's declaration, as the cast checks nothing.
  if (auto entry = reinterpret_cast<Entry>(pdfModuleEntry("tarvo_pdf_report_writer"))) return entry();
  return nullptr;
}

// The whole text must be one number in the range of int32_t; "", "5x" and "+5" give nullopt.
// Negative numbers pass, and callers refuse them where they make no sense.
std::optional<int32_t> parseNumber(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// An empty format means that report() has to take it from the name of the output file. A
// formatName that is not empty also marks --format as given.
struct ReportArgs {
  std::string database, caseFile, out;
  int32_t top = kDefaultAnalysisTop;
  std::optional<SortMode> sortMode;
  std::vector<int32_t> switchedOff;
  std::optional<casereport::Format> format;
  std::string formatName;
  bool gloss = false;  // the lines' Russian renderings
};

// DB CASE OUT [--top N] [--sort N] [--off K[,K...]] [--format F] [--gloss]
std::optional<ReportArgs> parseReportArgs(const Args& args) {
  ReportArgs out;
  std::vector<std::string> positional;
  // A flag of its own is needed, because top starts with a default and cannot show whether --top
  // was seen, as the empty sortMode can.
  bool topGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--top") {
      if (!hasValue || topGiven) return std::nullopt;
      auto n = parseNumber(args[++i]);
      // Zero is accepted and handed to analyseCase as it is; only negative counts are refused.
      if (!n || *n < 0) return std::nullopt;
      out.top = *n;
      topGiven = true;
    } else if (a == "--sort") {
      if (!hasValue || out.sortMode) return std::nullopt;
      auto mode = parseNumber(args[++i]);
      if (!mode || *mode < kSortByMatches || *mode > kSortByGradientSum) return std::nullopt;
      out.sortMode = static_cast<SortMode>(*mode);
    } else if (a == "--off") {
      if (!hasValue) return std::nullopt;
      std::string_view list = args[++i];
      // Takes one index per round: "2,4" gives 2, then 4. An empty piece between or after commas
      // fails the whole command line.
      while (true) {
        const std::size_t comma = list.find(',');
        auto index = parseNumber(list.substr(0, comma));
        if (!index) return std::nullopt;
        out.switchedOff.push_back(*index);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    } else if (a == "--format") {
      if (!hasValue || !out.formatName.empty()) return std::nullopt;
      out.formatName = args[++i];
      out.format = casereport::formatNamed(out.formatName);
      if (!out.format) return std::nullopt;
    } else if (a == "--gloss") {
      out.gloss = true;
    } else if (a.starts_with("--")) {
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  // All three names are required, but options may stand before, between or after them.
  if (positional.size() != 3) return std::nullopt;
  out.database = positional[0];
  out.caseFile = positional[1];
  out.out = positional[2];
  return out;
}

// "/a/b/case.trv" gives "case.trv"; a path without a slash is returned whole.
std::string baseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int report(const Args& args) {
  auto a = parseReportArgs(args);
  if (!a) return usage();
  // A --format given wins over the ending, so a file may carry any name.
  if (!a->format) a->format = casereport::formatOfPath(a->out);
  if (!a->format) {
    printError(cp1251::fromUtf8("не удаётся узнать формат отчёта по имени \"") + textfile::displayPath(a->out) +
               cp1251::fromUtf8("\": укажите --format pdf, rtf, html или csv"));
    return 2;
  }
  // Opened before the database and the case are read, so that a missing writer is reported without
  // that work. For the other formats the module is not touched.
  const casereport::PdfReportWriter pdfWriter =
      *a->format == casereport::Format::Pdf ? openPdfWriter() : nullptr;
  if (*a->format == casereport::Format::Pdf && !pdfWriter) {
    printError(cp1251::fromUtf8("формат pdf не поддерживается в этой сборке tarvo-cli: выберите rtf, html или csv"));
    return 1;
  }

  Repertory root;
  root.loadDatabase(a->database);
  CaseSession session(root);
  CaseEngine& engine = session.engine();
  const std::string message = loadCase(&engine, a->caseFile, &root);
  if (!message.empty()) {
    // A report of a case read only in part would misstate it: write none.
    printError(message);
    return 1;
  }
  // Switching and sorting come before analyseCase, which takes the engine in the state they leave.
  engine.switchLines(a->switchedOff);
  if (a->sortMode) {
    engine.setSortMode(*a->sortMode);
    engine.sortRemedies();
  }

  // The remedies' full names from the names file beside the database, when there is one.
  RemedyFullNames fullNames;
  // The result is ignored on purpose: without a names file the report is still written.
  fullNames.load(RemedyFullNames::besideDatabase(a->database));
  CaseAnalysis analysis = analyseCase(engine, root, a->top, &fullNames);
  if (a->gloss) {
    Glossary glossary;
    std::string error;
    // Unlike the names file, the glossary was asked for by --gloss, so failing to load it ends the
    // command before any output is written.
    if (!glossary.load(glossaryBeside(a->database), &error)) {
      printError(error);
      return 1;
    }
    addRenderings(analysis, glossary);
  }
  // The heading shows the case file's name without its directories, converted to cp1251.
  const casereport::Heading heading{cp1251::fromUtf8(baseName(a->caseFile)), casereport::todayText()};
  // The PDF writer creates the file itself, while the other formats are first built in memory as
  // bytes and then saved below.
  if (*a->format == casereport::Format::Pdf) {
    const std::string failure = pdfWriter(analysis, heading, a->out);
    if (!failure.empty()) {
      printError(failure);
      return 1;
    }
    return 0;
  }
  std::string bytes;
  switch (*a->format) {
    case casereport::Format::Csv: bytes = casereport::csv(analysis); break;
    case casereport::Format::Html: bytes = casereport::html(analysis, heading); break;
    case casereport::Format::Rtf: bytes = casereport::rtf(analysis, heading); break;
    // Listed only so that the switch names this format too; PDF has already returned above.
    case casereport::Format::Pdf: break;
  }
  const std::string failure = casereport::save(a->out, bytes);
  if (!failure.empty()) {
    printError(failure);
    return 1;
  }
  return 0;
}

}  // namespace cli
