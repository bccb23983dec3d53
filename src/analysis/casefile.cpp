#include "analysis/casefile.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "model/recordstream.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace {

constexpr int64_t kRecordSize = 17;  // kind byte and four ints

// The block after the last record that keeps each line's weight and states:
// "TRVX", int32 version, int32 number of records, then per record a weight
// byte (1 … 4) and a flags byte. Readers that do not know it ignore it as
// trailing bytes.
constexpr char kExtraTag[4] = {'T', 'R', 'V', 'X'};
constexpr int32_t kExtraVersion = 1;
constexpr uint8_t kEliminativeFlag = 1;
constexpr uint8_t kSwitchedOffFlag = 2;

using LineExtra = CaseLineState;

int32_t int32At(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return static_cast<int32_t>(v);
}

// The block, when the bytes after the records start with its tag; false for
// a block that is damaged (short, another version, another number of
// records, a weight outside 1 … 4, an unknown flag). No tag: no extras.
bool readExtras(const char* p, const char* end, int32_t records, std::vector<LineExtra>& extras) {
  extras.clear();
  if (end - p < 4 || !std::equal(kExtraTag, kExtraTag + 4, p)) return true;
  p += 4;
  if (end - p < 8) return false;
  if (int32At(p) != kExtraVersion || int32At(p + 4) != records) return false;
  p += 8;
  if (end - p < 2 * int64_t{records}) return false;
  extras.resize(static_cast<std::size_t>(records));
  for (LineExtra& x : extras) {
    x.weight = static_cast<uint8_t>(*p++);
    x.flags = static_cast<uint8_t>(*p++);
    if (x.weight < CaseEngine::kMinWeight || x.weight > CaseEngine::kMaxWeight) return false;
    if (x.flags & ~(kEliminativeFlag | kSwitchedOffFlag)) return false;
  }
  return true;
}

const std::string& badNameMessage() {
  static const std::string text = cp1251::fromUtf8("Неправильное имя файла");
  return text;
}

const std::string& badFileMessage() {
  static const std::string text = cp1251::fromUtf8("Ошибка в файле");
  return text;
}

// The bits of the five windows that can select symptoms.
bool isWindowBit(int32_t mark) {
  return mark == 1 || mark == 2 || mark == 4 || mark == 8 || mark == 16;
}

// What the reader does with the records: check them only, add them to the
// case setting each new line's bit in its symptom's mask, or collect the
// lines an empty case would get without touching any mask.
enum class Reading { Check, Apply, Collect };

// Reads the records into `lines`; false at the first bad one, with the
// lines of the records before it collected.
bool readRecords(RecordStream& file, CaseEngine* engine, Repertory* root, Reading mode,
                 std::vector<LineSpec>& lines) {
  const bool apply = mode == Reading::Apply;
  std::set<std::pair<const void*, int32_t>> seen;  // Collect: the symptoms and marks read so far
  if (file.size() < 4) return false;
  const int32_t count = file.readInt();
  if (count >= 1 && file.size() < 4 + kRecordSize * int64_t{count}) return false;
  const int32_t records = count > 0 ? count : 0;
  // A damaged block refuses the file before any record marks a symptom.
  std::vector<LineExtra> extras;
  if (!readExtras(file.cursor() + kRecordSize * records, file.limit(), records, extras)) return false;
  if (count >= 1) lines.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t kind = file.readByte();
    const int32_t chapterPos = file.readInt();
    const int32_t rubricPos = file.readInt();
    const int32_t subPos = file.readInt();
    const int32_t mark = file.readInt();

    if ((apply && !engine) || !root || !root->chapters) return false;
    Chapter* chapter = root->chapters->chapter(chapterPos);
    if (!chapter) return false;
    Rubric* rubric = chapter->rubric(rubricPos);
    if (!rubric) return false;
    // An unknown sub-rubric position stands for the rubric itself.
    SubRubric* sub = kind == 0 ? rubric->subRubric(subPos) : nullptr;
    if (!isWindowBit(mark)) return false;
    if (mode == Reading::Check) continue;

    if (apply) {
      int32_t& marks = sub ? sub->marks : rubric->marks;
      if (marks & mark) continue;  // already in the case under this bit; its extras go with it
      marks |= mark;
    } else if (!seen.emplace(sub ? static_cast<const void*>(sub) : rubric, mark).second) {
      continue;
    }
    LineSpec line = sub ? LineSpec{nullptr, sub, mark} : LineSpec{rubric, nullptr, mark};
    if (!extras.empty()) {
      const LineExtra& x = extras[static_cast<std::size_t>(i)];
      line.weight = x.weight;
      line.eliminative = x.flags & kEliminativeFlag;
      line.switchedOff = x.flags & kSwitchedOffFlag;
    }
    lines.push_back(line);
  }
  return true;
}

struct Record {
  uint8_t kind;
  int32_t chapter, rubric, sub, mark;
  LineExtra extra;
};

Record recordOf(const CaseLine& line, const ChapterList* chapters) {
  Record r{1, -1, -1, 0, line.mark, {}};
  r.extra.weight = static_cast<uint8_t>(line.weight);
  r.extra.flags = static_cast<uint8_t>((line.eliminative ? kEliminativeFlag : 0) | (line.switchedOff ? kSwitchedOffFlag : 0));
  const Rubric* rubric = line.lineSubRubric ? line.lineSubRubric->owner : line.lineRubric;
  if (line.lineSubRubric) {
    r.kind = 0;
    r.sub = rubric ? rubric->indexOfSubRubric(line.lineSubRubric) : -1;
  }
  if (rubric && rubric->owner) {
    r.rubric = rubric->owner->indexOfRubric(rubric);
    r.chapter = chapters ? chapters->indexOfChapter(rubric->owner) : -1;
  }
  return r;
}

}  // namespace

namespace {

std::string readCase(CaseEngine* engine, const std::string& fileName, Repertory* root, Reading mode,
                     std::string_view bytes = {}, std::vector<LineSpec>* collected = nullptr) {
  if (mode != Reading::Collect && fileName.empty()) return badNameMessage();
  headerWordExpected = false;  // case files start with their count
  RecordStream file;
  file.fileName = fileName;
  // Every record is read before the case is counted once; the lines of the
  // records before a bad one go into the case all the same.
  std::vector<LineSpec> lines;
  bool good = false;
  try {
    if (mode == Reading::Collect)
      file.loadBytes(bytes);
    else
      file.loadFile();  // a file that cannot be opened reads as empty
    good = readRecords(file, engine, root, mode, lines);
  } catch (const textfile::FileError&) {
    good = false;
  } catch (const StreamError&) {
    good = false;
  }
  if (engine && mode == Reading::Apply) engine->addLines(lines);
  if (collected) *collected = std::move(lines);
  return good ? std::string() : badFileMessage();
}

}  // namespace

std::string loadCase(CaseEngine* engine, const std::string& fileName, Repertory* root) {
  return readCase(engine, fileName, root, Reading::Apply);
}

std::string checkCase(const std::string& fileName, Repertory* root) {
  return readCase(nullptr, fileName, root, Reading::Check);
}

std::string readCaseLines(std::string_view bytes, Repertory* root, std::vector<LineSpec>& lines) {
  return readCase(nullptr, {}, root, Reading::Collect, bytes, &lines);
}

std::optional<std::vector<CaseLineState>> caseLineStates(std::string_view bytes, int32_t records) {
  std::vector<CaseLineState> states;
  const int64_t end = 4 + kRecordSize * int64_t{std::max(records, 0)};
  if (records < 0 || static_cast<int64_t>(bytes.size()) < end) return states;
  if (!readExtras(bytes.data() + end, bytes.data() + bytes.size(), records, states)) return std::nullopt;
  return states;
}

std::string caseLineStatesBlock(const std::vector<CaseLineState>& states) {
  if (std::all_of(states.begin(), states.end(), [](const CaseLineState& s) { return s == CaseLineState{}; }))
    return "";
  std::string out(kExtraTag, 4);
  const auto appendInt = [&out](int32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i) & 0xFF);
  };
  appendInt(kExtraVersion);
  appendInt(static_cast<int32_t>(states.size()));
  for (const CaseLineState& s : states) {
    out += static_cast<char>(s.weight);
    out += static_cast<char>(s.flags);
  }
  return out;
}

std::string saveCase(CaseEngine* engine, const std::string& fileName, Repertory* root, bool flushToDisk) {
  if (fileName.empty()) return badNameMessage();
  std::vector<Record> records;
  if (engine) {
    const ChapterList* chapters = root ? root->chapters.get() : nullptr;
    for (int32_t i = 0; i < engine->lineCount(); ++i) {
      const CaseLine* line = engine->line(i);
      if (line->lineRubric || line->lineSubRubric) records.push_back(recordOf(*line, chapters));
    }
  }

  // A case of plain lines (weight 1, none eliminative or off) is written
  // without the block, as files always were.
  const bool extras = std::any_of(records.begin(), records.end(),
                                  [](const Record& r) { return r.extra.weight != 1 || r.extra.flags != 0; });

  RecordStream file;
  file.fileName = fileName;
  file.flushToDisk = flushToDisk;
  auto write = [&] {
    file.writeInt(static_cast<int32_t>(records.size()));
    for (const Record& r : records) {
      file.writeByte(r.kind);
      file.writeInt(r.chapter);
      file.writeInt(r.rubric);
      file.writeInt(r.sub);
      file.writeInt(r.mark);
    }
    if (!extras) return;
    for (char c : kExtraTag) file.writeByte(static_cast<uint8_t>(c));
    file.writeInt(kExtraVersion);
    file.writeInt(static_cast<int32_t>(records.size()));
    for (const Record& r : records) {
      file.writeByte(r.extra.weight);
      file.writeByte(r.extra.flags);
    }
  };
  try {
    file.countedSize = 0;
    file.counting = 1;
    write();
    file.commit();
    file.counting = 0;
    write();
    if (!file.commit()) throw textfile::FileError(cp1251::fromUtf8("Ошибка записи файла \"") + textfile::displayPath(fileName) + "\"");
  } catch (const textfile::FileError& e) {
    return e.what();
  }
  return "";
}
