// tarvo-cli table / cross / mkcase: the case engine, the case file and the
// cross result on a database file.
#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/casefile.h"
#include "analysis/crossresult.h"
#include "analysis/caseengine.h"
#include "analysis/casesession.h"
#include "cli/cli.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace cli {
namespace {

// Accepts the text only when from_chars uses up all of it: "12" gives 12, while "", "12x", "+5", "
// 7" and a value beyond int32_t give nullopt. A leading minus passes, so callers with a range must
// check it themselves.
std::optional<int32_t> parseInt(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// An empty sortMode means that no --sort was given and the engine is not asked to sort.
// switchedOff gathers the indexes of every --off in command line order, repeats included; no check
// against the case's line count is made while parsing.
struct CaseArgs {
  std::string database;
  std::string caseFile;
  std::optional<SortMode> sortMode;
  std::vector<int32_t> switchedOff;
};

// DB CASE, then --off K[,K...] (repeatable) and, when allowed, --sort N.
std::optional<CaseArgs> parseCaseArgs(const Args& args, bool allowSort) {
  CaseArgs out;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--sort" && allowSort) {
      // The optional doubles as the "already given" flag, so a second --sort is a usage error
      // rather than an override.
      if (i + 1 >= args.size() || out.sortMode) return std::nullopt;
      auto mode = parseInt(args[++i]);
      // The range is checked before the cast, so that no number outside the two end modes becomes
      // a SortMode.
      if (!mode || *mode < kSortByMatches || *mode > kSortByGradientSum) return std::nullopt;
      out.sortMode = static_cast<SortMode>(*mode);
    } else if (a == "--off") {
      if (i + 1 >= args.size()) return std::nullopt;
      std::string_view list = args[++i];
      // Splits at the commas: "3,5" yields "3", then "5", where no comma is left and substr takes
      // the rest. An empty piece, as in "3,,5" or "3,", is refused by parseInt and fails the whole
      // command line.
      while (true) {
        const std::size_t comma = list.find(',');
        auto index = parseInt(list.substr(0, comma));
        if (!index) return std::nullopt;
        out.switchedOff.push_back(*index);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    } else if (a.starts_with("--")) {
      // With allowSort false a --sort lands here too, which is how cross refuses it.
      return std::nullopt;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) return std::nullopt;
  out.database = positional[0];
  out.caseFile = positional[1];
  return out;
}

// Loads the database and the case and switches off the lines asked for.
// Returns the case file's message ("" when it read cleanly).
std::string openCase(Repertory& root, CaseEngine& engine, const CaseArgs& a) {
  // The order matters: loadCase is handed the loaded database, and lines can be switched off by
  // index only once the case has put them into the engine. A message from loadCase does not stop
  // the switching, so the caller can still print what was read.
  root.loadDatabase(a.database);
  std::string message = loadCase(&engine, a.caseFile, &root);
  engine.switchLines(a.switchedOff);
  return message;
}

// Ends table and cross alike. The flush puts the result ahead of the message when both streams go
// to one terminal. A case that gave a message has its output printed all the same, but the exit
// status is 1.
int finish(const std::string& caseMessage) {
  std::cout.flush();
  if (caseMessage.empty()) return 0;
  printError(caseMessage);
  return 1;
}

}  // namespace

int table(const Args& args) {
  auto a = parseCaseArgs(args, true);
  if (!a) return usage();
  // Declared before the session built on it: locals are destroyed in reverse order, so the
  // database outlives the session and its engine.
  Repertory root;
  CaseSession session(root);
  CaseEngine& engine = session.engine();
  const std::string message = openCase(root, engine, *a);
  // Without --sort the remedies stay in the order openCase left them.
  if (a->sortMode) {
    engine.setSortMode(*a->sortMode);
    engine.sortRemedies();
  }
  // Four fixed columns, then one for each line of the case: three lines make seven columns. The
  // row loop below runs up to and including caseRemedyCount(), so five remedies give six rows.
  const int32_t columns = 4 + engine.lineCount();
  std::string out;
  for (int32_t r = 0; r <= engine.caseRemedyCount(); ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      if (c) out += '\t';
      out += cp1251::toUtf8(engine.cellText(r, c));
    }
    out += '\n';
  }
  std::cout << out;
  return finish(message);
}

// Prints a name and a weight per result, in the order CrossResult holds them. When compute()
// returns false nothing is printed, and the exit status still depends on the case message alone.
int cross(const Args& args) {
  auto a = parseCaseArgs(args, false);
  if (!a) return usage();
  Repertory root;
  CaseSession session(root);
  const std::string message = openCase(root, session.engine(), *a);
  CrossResult result;
  if (result.compute(session.engine(), root)) {
    std::string out;
    for (int32_t i = 0; i < result.count(); ++i) {
      const CrossEntry e = result.resultAt(i);
      out += cp1251::toUtf8(e.name);
      out += '\t';
      out += std::to_string(e.weight);
      out += '\n';
    }
    std::cout << out;
  }
  return finish(message);
}

namespace {

// The defaults are what a bare CHAPTER:RUBRIC means: mark 1, weight 1, neither flag set. A sub of
// -1 stands for the rubric itself, as sub-rubric indexes start at 0.
struct Symptom {
  int32_t chapter = 0, rubric = 0, sub = -1, mark = 1;
  int32_t weight = 1;
  bool eliminative = false, switchedOff = false;
};

// CHAPTER:RUBRIC[:SUB][@MARK][*W][!][~]
std::optional<Symptom> parseSymptom(std::string_view text) {
  // The suffixes are cut off from the end, in the reverse of their written order. "3:12:4@2!~"
  // loses "~", then "!", then "@2", and leaves "3:12:4". Flags in the wrong order, as in "3:12~!",
  // leave a "~" in the last number, and parseInt refuses it.
  Symptom s;
  if (text.ends_with('~')) {
    s.switchedOff = true;
    text.remove_suffix(1);
  }
  if (text.ends_with('!')) {
    s.eliminative = true;
    text.remove_suffix(1);
  }
  if (const std::size_t star = text.find('*'); star != std::string_view::npos) {
    auto weight = parseInt(text.substr(star + 1));
    if (!weight || *weight < CaseEngine::kMinWeight || *weight > CaseEngine::kMaxWeight) return std::nullopt;
    s.weight = *weight;
    text = text.substr(0, star);
  }
  if (const std::size_t at = text.find('@'); at != std::string_view::npos) {
    auto mark = parseInt(text.substr(at + 1));
    // Only the number's form is tested here; mkcase decides which marks are allowed.
    if (!mark) return std::nullopt;
    s.mark = *mark;
    text = text.substr(0, at);
  }
  std::vector<int32_t> parts;
  while (true) {
    const std::size_t colon = text.find(':');
    auto v = parseInt(text.substr(0, colon));
    if (!v) return std::nullopt;
    parts.push_back(*v);
    if (colon == std::string_view::npos) break;
    text.remove_prefix(colon + 1);
  }
  // One number names no rubric, and a fourth has no meaning, so both are refused.
  if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
  s.chapter = parts[0];
  s.rubric = parts[1];
  if (parts.size() == 3) s.sub = parts[2];
  return s;
}

}  // namespace

// Every symptom is parsed before the database is loaded, and the case is saved only after all of
// them are found, so a bad argument ends the command with no case written. With no symptoms at all
// a case without lines is saved.
int mkcase(const Args& args) {
  if (args.size() < 2) return usage();
  std::vector<Symptom> symptoms;
  for (std::size_t i = 2; i < args.size(); ++i) {
    auto s = parseSymptom(args[i]);
    if (!s) return usage();
    symptoms.push_back(*s);
  }
  Repertory root;
  root.loadDatabase(args[0]);
  CaseSession session(root);
  CaseEngine& engine = session.engine();
  std::vector<LineSpec> lines;
  for (std::size_t i = 0; i < symptoms.size(); ++i) {
    const Symptom& s = symptoms[i];
    Chapter* chapter = root.chapters->chapter(s.chapter);
    Rubric* rubric = chapter ? chapter->rubric(s.rubric) : nullptr;
    SubRubric* sub = rubric && s.sub >= 0 ? rubric->subRubric(s.sub) : nullptr;
    // A mark is one single bit of the mask, from 1 to 16. A sum such as 3 would set two bits with
    // one line, and is refused.
    const bool validMark = s.mark == 1 || s.mark == 2 || s.mark == 4 || s.mark == 8 || s.mark == 16;
    if (!rubric || (s.sub >= 0 && !sub) || !validMark) {
      std::cerr << "tarvo-cli mkcase: no such symptom or mark: " << args[i + 2] << '\n';
      return usage();
    }
    // Marking as the browser does: the bit in the symptom's mask, then the
    // line. A symptom already marked under that bit keeps its one line.
    int32_t& marks = sub ? sub->marks : rubric->marks;
    // For 5:7@1 5:7@2 5:7@1 the mask goes to 1, then 3, and the third symptom is skipped together
    // with its own weight and flags: the first mention wins.
    if (marks & s.mark) continue;
    marks |= s.mark;
    // A line points either at the rubric or at the sub-rubric; the other pointer is null. Both
    // point into root, which must stay loaded while the engine is in use.
    lines.push_back({sub ? nullptr : rubric, sub, s.mark, s.weight, s.eliminative, s.switchedOff});
  }
  engine.addLines(lines);
  const std::string message = saveCase(&engine, args[1], &root);
  if (!message.empty()) {
    printError(message);
    return 1;
  }
  return 0;
}

}  // namespace cli
