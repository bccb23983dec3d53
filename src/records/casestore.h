// A consultation's case between the case engine and the card index: the
// case as the bytes of its .trv file with each line's title and mark, and
// the way back against the repertory loaded today, which may not be the one
// the case was made on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/casereport.h"
#include "records/patientstore.h"

class CaseEngine;
class Repertory;
class Rubric;
class SubRubric;

namespace records {

// The title a case line of this symptom has (chapter, rubric, sub-rubric,
// blank-separated), as UTF-8 with tabs and line ends as blanks: the form
// stored with a consultation.
std::string storedTitle(const Rubric* rubric, const SubRubric* subRubric);

// The lines of the case with their titles and marks, in order.
std::vector<StoredLine> storedLines(const CaseEngine& engine);

// The first `count` remedies of the case table's ranking, "A, B, C".
std::string leadingRemedies(const CaseEngine& engine, const Repertory& root, int count = 3);

// A temporary case file (0600) in a folder of the program's own, removed
// when the object goes: the case files' reader and writer work on files.
class ScratchCase {
 public:
  explicit ScratchCase(const std::string& folder);
  ~ScratchCase();
  ScratchCase(const ScratchCase&) = delete;
  ScratchCase& operator=(const ScratchCase&) = delete;
  const std::string& path() const { return path_; }
  void write(std::string_view bytes) const;  // RecordsError on failure
  std::string read() const;

 private:
  std::string path_;
};

// The .trv bytes of the case, as saving it to a file would write them.
std::string caseFileBytes(CaseEngine& engine, Repertory& root, const std::string& scratchFolder);

// A stored case against the loaded repertory. A line whose position still
// shows its stored title stays; one whose position shows another title (or
// none) is looked up by its title; a line whose title the repertory does not
// have is listed in `missing`, in the case's order. The bytes read as the
// corrected case; they are the stored bytes themselves when nothing moved.
struct LookedUpCase {
  std::string caseFile;
  std::vector<StoredLine> missing;
  int32_t moved = 0;  // lines found at another position
};
LookedUpCase lookUpCase(std::string_view caseFile, const std::vector<StoredLine>& lines, const Repertory& root);

}  // namespace records

#include "analysis/caseanalysis.h"

namespace records {

// The analysis of a stored case against the loaded repertory (its lines
// looked up as lookUpCase does), made on an engine of its own so that no
// symptom's marks change: the case open in the program stays as it is.
struct StoredCaseAnalysis {
  CaseAnalysis analysis;
  std::vector<StoredLine> missing;
};
StoredCaseAnalysis analyseStoredCase(const Consultation& consultation, Repertory& root,
                                     int32_t top = kDefaultAnalysisTop);

// Reads a case file for a consultation: its bytes, its lines' titles and
// marks, its leading remedies, without touching any symptom's marks. "" on
// success, otherwise the case reader's message (nothing is changed then).
std::string readCaseForStore(const std::string& path, Repertory& root, Consultation& into);

// What a report of a consultation's case says in its heading (cp1251):
// "Surname Name Patronymic, DD.MM.YYYY, назначение: …" and the date.
casereport::Heading consultationHeading(const Patient& patient, const Consultation& consultation);

// "DD.MM.YYYY" of a "YYYY-MM-DD…" date; the text itself otherwise.
std::string displayDate(std::string_view isoDate);
// "Surname Name Patronymic" (UTF-8).
std::string fullName(const Patient& patient);

}  // namespace records
