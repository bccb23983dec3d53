/*
 * Turns the case in a case engine into bytes with a title and mark for each line, and fits such
 * bytes to the repertory loaded now. Positions in the bytes are indexes into chapters and rubrics,
 * so lookUpCase accepts one only if the symptom found there still has the stored title, and
 * otherwise searches by title. For that, storedLines and lookUpCase must build titles the same
 * way, through tidy. Analysis of stored bytes runs on a local engine filled from line specs. Texts
 * here are UTF-8, while the repertory and error messages use cp1251, hence the conversions at each
 * crossing.
 */
#include "records/casestore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "analysis/caseanalysis.h"
#include "analysis/caseengine.h"
#include "analysis/casefile.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace records {

namespace {

std::string tidy(std::string utf8) {
  // Replacing single bytes cannot damage UTF-8 text, since bytes of a multi-byte character are all
  // 128 or above.
  for (char& c : utf8)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return utf8;
}

// One kind byte and four 4-byte integers: 1 + 4 * 4 = 17. The records follow a 4-byte count, so
// three of them end at byte 55.
constexpr std::size_t kRecordSize = 17;

// The defaults point at no symptom. Kind 0 marks a sub-rubric; in any other kind resolve ignores
// sub.
struct Record {
  uint8_t kind = 1;
  int32_t chapter = -1, rubric = -1, sub = -1, mark = 0;
  CaseLineState state;
};

// Reads little-endian on any host. Going through unsigned char keeps high bytes from being
// sign-extended: 2C 01 00 00 gives 300, and four FF bytes give -1.
int32_t readInt(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24);
}

// The inverse of readInt, lowest byte first.
void appendInt(std::string& out, int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(u >> (8 * i) & 0xFF);
}

// The symptom a record stands for, as the case files' reader takes it.
bool resolve(const Repertory& root, const Record& r, const Rubric*& rubric, const SubRubric*& sub) {
  // Succeeds as soon as the rubric exists, even when a kind 0 record's sub-rubric does not. sub is
  // then null, and the caller compares the rubric's own title with the stored one.
  if (!root.chapters) return false;
  const Chapter* chapter = root.chapters->chapter(r.chapter);
  rubric = chapter ? chapter->rubric(r.rubric) : nullptr;
  sub = rubric && r.kind == 0 ? rubric->subRubric(r.sub) : nullptr;
  return rubric != nullptr;
}

}  // namespace

std::string storedTitle(const Rubric* rubric, const SubRubric* subRubric) {
  // A sub-rubric alone is enough: its rubric and chapter are reached through the owner links.
  // Chapter "A", rubric "b" and sub-rubric "c" give "A b c".
  const Rubric* owner = rubric ? rubric : subRubric ? subRubric->owner : nullptr;
  std::string title;
  if (owner && owner->owner) title = owner->owner->name;
  if (owner) {
    title += ' ';
    title += owner->text.view();
  }
  if (subRubric) {
    title += ' ';
    title += subRubric->text.view();
  }
  return tidy(cp1251::toUtf8(title));
}

std::vector<StoredLine> storedLines(const CaseEngine& engine) {
  std::vector<StoredLine> out;
  for (int32_t i = 0; i < engine.lineCount(); ++i) {
    // A line tied to neither a rubric nor a sub-rubric is left out, so the result can be shorter
    // than lineCount().
    const CaseLine* l = engine.line(i);
    if (l->lineRubric || l->lineSubRubric) out.push_back({tidy(cp1251::toUtf8(l->title)), l->mark});
  }
  return out;
}

std::string leadingRemedies(const CaseEngine& engine, const Repertory& root, int count) {
  const CaseAnalysis a = analyseCase(engine, root, count);
  std::string out;
  for (const AnalysedRemedy& r : a.remedies) {
    if (!out.empty()) out += ", ";
    out += cp1251::toUtf8(r.name);
  }
  return out;
}

ScratchCase::ScratchCase(const std::string& folder) {
  std::string name = (std::filesystem::path(folder.empty() ? "." : folder) / ".consultation-XXXXXX").string();
  // mkstemp replaces the X characters in name itself and creates the file, so the descriptor can
  // be closed at once; only the path is kept.
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    throw RecordsError(cp1251::fromUtf8("Не удалось создать временный файл случая: ") + textfile::reasonText(errno));
  ::close(fd);
  path_ = name;
}

// Removal goes by path, so it also takes away a file that was renamed over the scratch one.
ScratchCase::~ScratchCase() { ::unlink(path_.c_str()); }

void ScratchCase::write(std::string_view bytes) const {
  // Without O_CREAT the file must still exist. Empty bytes just leave it truncated.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  bool good = fd >= 0;
  for (std::size_t done = 0; good && done < bytes.size();) {
    // A write may take only part of the bytes, so the loop goes on from done. An interrupted call
    // is repeated; zero bytes written counts as failure.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    good = n > 0;
    if (good) done += static_cast<std::size_t>(n);
  }
  // Saved before close, which may overwrite errno.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  if (!good)
    throw RecordsError(cp1251::fromUtf8("Не удалось записать временный файл случая: ") + textfile::reasonText(error));
}

std::string ScratchCase::read() const {
  try {
    return textfile::readAll(path_);
  } catch (const textfile::FileError& e) {
    throw RecordsError(e.what());
  }
}

std::string caseFileBytes(CaseEngine& engine, Repertory& root, const std::string& scratchFolder) {
  ScratchCase scratch(scratchFolder);
  // saveCase renames its own temporary over the scratch file.
  const std::string failure = saveCase(&engine, scratch.path(), &root, false);
  if (!failure.empty()) throw RecordsError(failure);
  return scratch.read();
}

LookedUpCase lookUpCase(std::string_view caseFile, const std::vector<StoredLine>& lines, const Repertory& root) {
  std::vector<Record> records;
  bool readable = caseFile.size() >= 4;
  std::size_t end = 4;
  if (readable) {
    const int32_t count = readInt(caseFile.data());
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    // Dividing the size avoids a product that a huge count could overflow: 55 bytes give 51 / 17 =
    // 3 records at most. The count must also equal the number of stored lines, because records and
    // lines are paired by index below.
    readable = (caseFile.size() - 4) / kRecordSize >= n && n == lines.size();
    for (std::size_t i = 0; readable && i < n; ++i) {
      const char* p = caseFile.data() + 4 + kRecordSize * i;
      records.push_back({static_cast<uint8_t>(p[0]), readInt(p + 1), readInt(p + 5), readInt(p + 9), readInt(p + 13), {}});
    }
    end = 4 + kRecordSize * n;
  }
  if (!readable) records.assign(lines.size(), Record{});  // every line by its title
  // Each record's weight and states go with it wherever it is found. A
  // damaged block is not mended here: it stays, and opening says so.
  std::optional<std::vector<CaseLineState>> states;
  if (readable) states = caseLineStates(caseFile, static_cast<int32_t>(records.size()));
  if (states && !states->empty())
    for (std::size_t i = 0; i < records.size(); ++i) records[i].state = (*states)[i];

  // Every symptom by its title, made only when some line has moved; the
  // first of equal titles wins, as a reader going down the chapters would.
  std::unordered_map<std::string, Record> byTitle;
  // Indexes the whole repertory on first use, each rubric before its sub-rubrics; try_emplace
  // keeps the entry already there.
  const auto find = [&](const std::string& title) -> const Record* {
    if (byTitle.empty() && root.chapters) {
      for (int32_t c = 0; c < root.chapters->chapterCount(); ++c) {
        const Chapter* chapter = root.chapters->chapter(c);
        for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
          const Rubric* rubric = chapter->rubric(r);
          byTitle.try_emplace(storedTitle(rubric, nullptr), Record{1, c, r, 0, 0, {}});
          for (int32_t s = 0; s < rubric->subRubricCount(); ++s)
            byTitle.try_emplace(storedTitle(nullptr, rubric->subRubric(s)), Record{0, c, r, s, 0, {}});
        }
      }
    }
    auto it = byTitle.find(title);
    return it == byTitle.end() ? nullptr : &it->second;
  };

  LookedUpCase out;
  std::vector<Record> kept;
  bool changed = !readable;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Rubric* rubric = nullptr;
    const SubRubric* sub = nullptr;
    // A position counts only together with its title: the index may still be valid yet lead to a
    // different symptom.
    if (readable && resolve(root, records[i], rubric, sub) && storedTitle(sub ? nullptr : rubric, sub) == lines[i].title) {
      kept.push_back(records[i]);
      continue;
    }
    changed = true;
    if (const Record* found = find(lines[i].title)) {
      Record r = *found;
      // The mark comes from the line's own record, or from the stored line when the bytes could
      // not be read. In that case each line found adds to moved, since no position was known.
      r.mark = readable ? records[i].mark : lines[i].mark;
      r.state = records[i].state;
      kept.push_back(r);
      ++out.moved;
    } else {
      out.missing.push_back(lines[i]);
    }
  }
  if (!changed) {
    out.caseFile = std::string(caseFile);
    return out;
  }
  // The count is that of the lines kept: if one of three is missing, it is 2 and the records end
  // at byte 38.
  appendInt(out.caseFile, static_cast<int32_t>(kept.size()));
  for (const Record& r : kept) {
    out.caseFile += static_cast<char>(r.kind);
    appendInt(out.caseFile, r.chapter);
    appendInt(out.caseFile, r.rubric);
    appendInt(out.caseFile, r.sub);
    appendInt(out.caseFile, r.mark);
  }
  // The block follows the lines found; other trailing bytes (or a damaged
  // block) stay as they were.
  if (states && !states->empty()) {
    // Rebuilt from the kept records, so that states stay aligned with their lines after others
    // dropped out.
    std::vector<CaseLineState> keptStates;
    for (const Record& r : kept) keptStates.push_back(r.state);
    out.caseFile += caseLineStatesBlock(keptStates);
  } else if (readable && end < caseFile.size()) {
    out.caseFile += caseFile.substr(end);
  }
  return out;
}

}  // namespace records

namespace records {

namespace {

// The lines of case-file bytes that the loaded repertory has, with their
// weights and states, as opening the case would give them, without touching
// any symptom's marks.
std::vector<LineSpec> specsOf(std::string_view bytes, Repertory& root) {
  std::vector<LineSpec> specs;
  readCaseLines(bytes, &root, specs);
  return specs;
}

}  // namespace

StoredCaseAnalysis analyseStoredCase(const Consultation& consultation, Repertory& root, int32_t top) {
  StoredCaseAnalysis out;
  // The lookup comes first, so the specs are read from corrected positions; missing lines take no
  // part in the ranking.
  const LookedUpCase found = lookUpCase(consultation.caseFile, consultation.lines, root);
  out.missing = found.missing;
  CaseEngine engine;
  engine.repertory = &root;
  engine.addLines(specsOf(found.caseFile, root));
  out.analysis = analyseCase(engine, root, top);
  return out;
}

std::string readCaseForStore(const std::string& path, Repertory& root, Consultation& into) {
  if (std::string error = checkCase(path, &root); !error.empty()) return error;
  try {
    // Assigned only once the whole file has been read, so a failure leaves the consultation as it
    // was.
    into.caseFile = textfile::readAll(path);
  } catch (const textfile::FileError& e) {
    return e.what();
  }
  CaseEngine engine;
  engine.repertory = &root;
  engine.addLines(specsOf(into.caseFile, root));
  into.lines = storedLines(engine);
  into.topRemedies = leadingRemedies(engine, root);
  return "";
}

std::string displayDate(std::string_view iso) {
  if (iso.size() >= 10 && isDate(iso.substr(0, 10)))
    return std::string(iso.substr(8, 2)) + "." + std::string(iso.substr(5, 2)) + "." + std::string(iso.substr(0, 4));
  return std::string(iso);
}

std::string fullName(const Patient& p) {
  std::string out = p.surname;
  // Empty parts are skipped, so a missing middle part leaves no double blank.
  for (const std::string* part : {&p.name, &p.patronymic})
    if (!part->empty()) out += " " + *part;
  return out;
}

casereport::Heading consultationHeading(const Patient& patient, const Consultation& c) {
  // Composed in UTF-8 and converted once at the end; the prescription part appears only when its
  // summary has text.
  std::string name = fullName(patient) + ", " + displayDate(c.visited);
  const std::string prescription = c.prescription.summary();
  if (!prescription.empty()) name += ", назначение: " + prescription;
  return {cp1251::fromUtf8(name), cp1251::fromUtf8(displayDate(c.visited))};
}

}  // namespace records
