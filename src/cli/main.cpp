/*
 * Runs the command-line tool. The first argument picks a command from a table, the remaining
 * arguments go to it, and its return value becomes the exit status. A missing or unknown command
 * prints the usage text and ends with 2, while an exception derived from std::exception ends with
 * 1 and its message on standard error.
 */
#include <cstdio>
#include <cstring>
#include <iostream>

#include "cli/cli.h"
#include "model/repertory.h"
#include "text/cp1251.h"

namespace cli {

// Takes the message in Windows-1251, the encoding in which the model builds its error texts, and
// converts it for a UTF-8 terminal.
void printError(const std::string& cp1251Message) {
  std::cerr << "error: " << cp1251::toUtf8(cp1251Message) << '\n';
}

int usage() {
  std::cerr <<
      "usage:\n"
      "  tarvo-cli compile TREE RUBRICS OUT\n"
      "  tarvo-cli info DB\n"
      "  tarvo-cli views DB\n"
      "  tarvo-cli table DB CASE [--sort N] [--off K[,K...]]\n"
      "  tarvo-cli cross DB CASE [--off K[,K...]]\n"
      "  tarvo-cli mkcase DB OUT CHAPTER:RUBRIC[:SUB][@MARK][*W][!][~] ...\n"
      "  tarvo-cli report DB CASE OUT [--top N] [--sort N] [--off K[,K...]] [--format pdf|rtf|html|csv] [--gloss]\n"
      "  tarvo-cli find DB [--gloss] [--glossary FILE] QUERY...\n"
      "  tarvo-cli glossary DB [FILE]\n"
      "  tarvo-cli patients FILE add --surname S [--name N] [--patronymic P] [--born YYYY-MM-DD] [--sex m|f]\n"
      "                              [--phone T] [--email E] [--notes TEXT]\n"
      "  tarvo-cli patients FILE list [QUERY]\n"
      "  tarvo-cli patients FILE show ID\n"
      "  tarvo-cli patients FILE add-case ID DB CASE.trv [--date YYYY-MM-DD] [--notes TEXT] [--prescription TEXT]\n"
      "  tarvo-cli patients FILE export ID DB OUT.html|OUT.pdf\n"
      "  tarvo-cli patients FILE backup OUT\n"

      "  tarvo-cli names DB [NAMESFILE]\n";
  // Returned rather than passed to exit, so that a caller can write "return usage();".
  return 2;
}

}  // namespace cli

int main(int argc, char** argv) {
  if (argc < 2) return cli::usage();
  // Each command ends the process; its repertory is left to the system.
  Repertory::skipTeardownFromNowOn();
  struct Command {
    const char* name;
    int (*run)(const cli::Args&);
  };
  static const Command commands[] = {
      {"compile", cli::compile}, {"info", cli::info},   {"views", cli::views},
      {"table", cli::table},     {"cross", cli::cross}, {"mkcase", cli::mkcase},
      {"report", cli::report},
      {"find", cli::find},       {"patients", cli::patients}, {"names", cli::names},
      {"glossary", cli::glossary},
  };
  // With "info DB" the list holds just DB; with a command alone argc is 2, both ends meet and the
  // list is empty.
  cli::Args args(argv + 2, argv + argc);
  for (const auto& c : commands)
    if (std::strcmp(argv[1], c.name) == 0) {
      try {
        return c.run(args);
      } catch (const std::exception& e) {
        cli::printError(e.what());
        return 1;
      }
    }
  return cli::usage();
}
