// tarvo-cli find: the word search over a database file.
#include <iostream>
#include <string>

#include "analysis/fullnames.h"
#include "analysis/wordsearch.h"
#include "cli/cli.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace cli {

int find(const Args& args) {
  if (args.size() < 2) return usage();
  std::string query;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (i > 1) query.push_back(' ');
    query += args[i];
  }
  Repertory root;
  root.loadDatabase(args[0]);
  WordIndex index(root);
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
    out += std::to_string(h.chapter) + '\t' + std::to_string(h.rubric) + '\t' + std::to_string(h.sub) + '\t' +
           std::to_string(h.remedies) + '\t' + cp1251::toUtf8(index.searchedText(h)) + '\n';
  }
  std::cout << out;
  return 0;
}

}  // namespace cli
