// tarvo-cli compile / info / views: the database file from the command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <unordered_map>

#include "cli/cli.h"
#include "model/repertory.h"
#include "model/textimport.h"
#include "text/cp1251.h"

namespace cli {
namespace {

// The order here is the order of the "S" lines in the output of views, for chapters and rubrics
// alike.
constexpr ViewSelector kSelectors[] = {kViewAll,       kViewMainSymptom,   kViewConcomitant, kViewLocation,
                                       kViewModality,  kViewTruncated,     kViewHeringsTripod, kViewKeynote};

void put(std::string& out, int32_t value) { out += std::to_string(value); }

}  // namespace

int compile(const Args& args) {
  if (args.size() != 3) return usage();
  // Refused before the sources are imported, so an empty name costs no work; it counts as an
  // error, not as wrong usage.
  if (args[2].empty()) {
    std::cerr << "error: no output file given\n";
    return 1;
  }
  Repertory root;
  // A source that cannot be read throws before anything is written.
  const std::vector<std::string> missing = importTextSources(&root, args[0], args[1]);
  // A heading that was not found only warns: the database is still saved and the exit status stays
  // 0.
  for (const auto& name : missing) std::cerr << "warning: heading not found: " << cp1251::toUtf8(name) << '\n';
  // Empty sources may be compiled on purpose, so this is no error.
  if (!hasRubrics(root)) std::cerr << "warning: the sources give no rubric; the database is empty\n";
  root.saveDatabase(args[2]);
  // The maintainer's remedy list, where "MakeLek" asks for it.
  root.exportRemedyList();
  return 0;
}

// Walks every chapter, rubric and sub-rubric once. A rubric with 3 remedy entries and two
// sub-rubrics with 2 and 0 adds 1 rubric, 2 sub-rubrics and 5 entries. A rubric that has a
// reference is still counted as a rubric, and its entries as well.
int info(const Args& args) {
  if (args.size() != 1) return usage();
  Repertory root;
  root.loadDatabase(args[0]);
  int64_t rubrics = 0, subRubrics = 0, references = 0, entries = 0;
  const ChapterList& chapters = *root.chapters;
  for (int32_t c = 0; c < chapters.chapterCount(); ++c) {
    const Chapter* chapter = chapters.chapter(c);
    rubrics += chapter->rubricCount();
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      const Rubric* rubric = chapter->rubric(r);
      references += rubric->reference ? 1 : 0;
      entries += rubric->remedies->entryCount();
      subRubrics += rubric->subRubricCount();
      for (int32_t s = 0; s < rubric->subRubricCount(); ++s) {
        const SubRubric* sub = rubric->subRubric(s);
        references += sub->reference ? 1 : 0;
        entries += sub->remedies->entryCount();
      }
    }
  }
  std::cout << "chapters: " << chapters.chapterCount() << '\n'
            << "rubrics: " << rubrics << '\n'
            << "sub-rubrics: " << subRubrics << '\n'
            << "cross-references: " << references << '\n'
            << "remedy entries: " << entries << '\n'
            << "remedy names: " << root.remedyNames->count() << '\n';
  return 0;
}

// Prints the views as indexes, so that two databases can be compared as text. "C c head h" opens a
// chapter, "C c S s :" lists a chapter view, "R c r S s :" a rubric view, and the closing "G :"
// the general modalities.
int views(const Args& args) {
  if (args.size() != 1) return usage();
  Repertory root;
  root.loadDatabase(args[0]);
  const ChapterList& chapters = *root.chapters;

  // Where each rubric stands: its chapter and its place in the chapter.
  struct Place {
    int32_t chapter, rubric;
  };
  // Keyed by address, which holds as long as root is not changed during the command. It covers all
  // chapters before anything is printed, because a list may name a rubric of a chapter that comes
  // later.
  std::unordered_map<const Rubric*, Place> places;
  for (int32_t c = 0; c < chapters.chapterCount(); ++c)
    for (int32_t r = 0; r < chapters.chapter(c)->rubricCount(); ++r) places[chapters.chapter(c)->rubric(r)] = {c, r};
  // Appends " 3:12" for rubric 12 of chapter 3, or " ?" for a pointer that no chapter holds.
  auto putPlace = [&](std::string& out, const Rubric* rubric) {
    auto it = places.find(rubric);
    out += ' ';
    if (it == places.end()) {
      out += "?";
      return;
    }
    put(out, it->second.chapter);
    out += ':';
    put(out, it->second.rubric);
  };

  std::string out;
  std::unordered_map<const SubRubric*, int32_t> subPlaces;
  for (int32_t c = 0; c < chapters.chapterCount(); ++c) {
    Chapter* chapter = chapters.chapter(c);
    out += "C ";
    put(out, c);
    out += " head ";
    put(out, chapter->groupHeadIndex());
    out += '\n';
    for (ViewSelector s : kSelectors) {
      out += "C ";
      put(out, c);
      out += " S ";
      // The selector is written as its number, so renumbering the enum would change the output.
      put(out, s);
      out += " :";
      for (int32_t i = 0, n = chapter->viewCount(s); i < n; ++i) {
        const Rubric* rubric = chapter->viewEntry(i, s);
        // The entries of selector 8 are written with their chapter. The other views give the
        // rubric number alone, which is clear only inside the current chapter, so a rubric from
        // elsewhere is written as -1.
        if (s == 8) {
          putPlace(out, rubric);
        } else {
          auto it = places.find(rubric);
          out += ' ';
          put(out, it != places.end() && it->second.chapter == c ? it->second.rubric : -1);
        }
      }
      out += '\n';
    }
    for (int32_t r = 0; r < chapter->rubricCount(); ++r) {
      Rubric* rubric = chapter->rubric(r);
      // Rubrics without sub-rubrics get no "R" lines at all, rather than eight empty ones.
      if (rubric->subRubricCount() == 0) continue;
      // The map is reused but emptied for each rubric; a leftover entry would give a foreign
      // sub-rubric an index instead of -1.
      subPlaces.clear();
      for (int32_t k = 0; k < rubric->subRubricCount(); ++k) subPlaces[rubric->subRubric(k)] = k;
      for (ViewSelector s : kSelectors) {
        out += "R ";
        put(out, c);
        out += ' ';
        put(out, r);
        out += " S ";
        put(out, s);
        out += " :";
        for (int32_t i = 0, n = rubric->viewCount(s); i < n; ++i) {
          auto it = subPlaces.find(rubric->viewEntry(i, s));
          out += ' ';
          put(out, it == subPlaces.end() ? -1 : it->second);
        }
        out += '\n';
      }
    }
  }
  out += "G :";
  for (int32_t i = 0; i < chapters.generalModalityCount; ++i) putPlace(out, chapters.generalModalities[i]);
  out += '\n';
  // The whole text is built first and written in one call by its length.
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace cli
