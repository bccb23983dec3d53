// tarvo-cli find: the word search over a database file; tarvo-cli glossary:
// how much of the repertory's words the Russian glossary covers.
#include <cstdio>
#include <iostream>
#include <string>

#include "analysis/fullnames.h"
#include "analysis/glossary.h"
#include "analysis/wordsearch.h"
#include "cli/cli.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace cli {

std::string glossaryBeside(const std::string& database) {
  const std::size_t slash = database.rfind('/');
  return slash == std::string::npos ? std::string(kGlossaryFileName)
                                    : database.substr(0, slash + 1) + kGlossaryFileName;
}

namespace {

void warnSkipped(const Glossary& glossary, const std::string& path) {
  const auto& lines = glossary.skippedLines();
  if (lines.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < lines.size() && i < 20; ++i) list += (i ? ", " : "") + std::to_string(lines[i]);
  if (lines.size() > 20) list += ", ...";
  std::cerr << "warning: " << path << ": " << lines.size() << " damaged line(s) skipped: " << list << '\n';
}

}  // namespace

int find(const Args& args) {
  if (args.size() < 2) return usage();
  std::string query, glossaryPath;
  bool gloss = false, explicitGlossary = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--gloss") {
      gloss = true;
      continue;
    }
    if (args[i] == "--glossary") {
      if (i + 1 >= args.size()) return usage();
      glossaryPath = args[++i];
      explicitGlossary = true;
      continue;
    }
    if (!query.empty()) query.push_back(' ');
    query += args[i];
  }
  if (query.empty()) return usage();
  Repertory root;
  root.loadDatabase(args[0]);
  // Without a glossary beside the database the search is the English one.
  if (!explicitGlossary) glossaryPath = glossaryBeside(args[0]);
  Glossary glossary;
  std::string error;
  if (explicitGlossary || textfile::exists(glossaryPath)) {
    if (!glossary.load(glossaryPath, &error)) {
      printError(error);
      return 1;
    }
    warnSkipped(glossary, glossaryPath);
  }
  WordIndex index(root, &glossary);
  // @ terms also take the start of a full name from the names file beside
  // the database, when there is one.
  RemedyFullNames fullNames;
  fullNames.load(RemedyFullNames::besideDatabase(args[0]));
  index.setFullNames(&fullNames);
  const WordSearchResult result = index.search(cp1251::fromUtf8(query));
  if (!result.error.empty()) {
    printError(result.error);
    return 1;
  }
  std::string out;
  for (const WordHit& h : result.hits) {
    const std::string text = index.searchedText(h);
    out += std::to_string(h.chapter) + '\t' + std::to_string(h.rubric) + '\t' + std::to_string(h.sub) + '\t' +
           std::to_string(h.remedies) + '\t' + cp1251::toUtf8(text);
    if (gloss) out += '\t' + cp1251::toUtf8(glossary.render(text));
    out += '\n';
  }
  std::cout << out;
  return 0;
}

int glossary(const Args& args) {
  if (args.empty() || args.size() > 2) return usage();
  Repertory root;
  root.loadDatabase(args[0]);
  const std::string path = args.size() > 1 ? args[1] : glossaryBeside(args[0]);
  Glossary glossary;
  std::string error;
  if (!glossary.load(path, &error)) {
    printError(error);
    return 1;
  }
  warnSkipped(glossary, path);
  const GlossaryCoverage c = glossaryCoverage(root, glossary);
  int64_t missing = 0;
  for (const auto& w : c.uncovered) missing += w.second;
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.2f", c.percent());
  std::string out = "coverage: " + std::string(percent) + "% (" + std::to_string(c.covered) + " of " +
                    std::to_string(c.occurrences) + " word occurrences)\n" +
                    "uncovered: " + std::to_string(c.uncovered.size()) + " words, " + std::to_string(missing) +
                    " occurrences\n";
  for (const auto& [word, count] : c.uncovered) out += cp1251::toUtf8(word) + '\t' + std::to_string(count) + '\n';
  std::cout << out;
  return 0;
}

}  // namespace cli
