// tarvo-cli names: every remedy of a database with its full name from the
// names file, so that the file's coverage can be checked.
#include <iostream>
#include <string>

#include "analysis/fullnames.h"
#include "cli/cli.h"
#include "model/repertory.h"
#include "text/cp1251.h"
#include "text/textfile.h"

namespace cli {

// DB [NAMESFILE]: one line per remedy in the order of the sorted remedy
// list, "ABBREVIATION<TAB>FULL NAME" (the name empty when the file has
// none). Without NAMESFILE the names file beside DB is read, and its
// absence only leaves the names empty; a NAMESFILE given that cannot be
// read is an error.
int names(const Args& args) {
  if (args.empty() || args.size() > 2) return usage();
  Repertory root;
  root.loadDatabase(args[0]);
  RemedyFullNames full;
  const std::string path = args.size() == 2 ? args[1] : RemedyFullNames::besideDatabase(args[0]);
  if (!full.load(path) && args.size() == 2) {
    printError(cp1251::fromUtf8("не удается прочитать файл названий \"") + textfile::displayPath(path) + "\"");
    return 1;
  }
  std::string out;
  for (const std::string& abbreviation : root.remedyNames->sortedNames()) {
    out += cp1251::toUtf8(abbreviation);
    out += '\t';
    out += cp1251::toUtf8(full.of(abbreviation));
    out += '\n';
  }
  std::cout << out;
  return 0;
}

}  // namespace cli
