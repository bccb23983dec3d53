// tarvo-cli: the scriptable companion. Output UTF-8 with LF line ends;
// exit 0 success, 1 error, 2 usage.
#pragma once

#include <string>
#include <vector>

namespace cli {

using Args = std::vector<std::string>;  // arguments after the command name

int compile(const Args& args);
int info(const Args& args);
int views(const Args& args);
int table(const Args& args);
int cross(const Args& args);
int mkcase(const Args& args);
int report(const Args& args);
int find(const Args& args);
int glossary(const Args& args);
int patients(const Args& args);
int names(const Args& args);

// An entry of the PDF module (libtarvo-pdf.so), which brings the graphics
// toolkit only to the commands that write PDF: looked for beside the
// executable (the build tree), then in the program's directory (installed).
// The module stays open: the toolkit is not made to be unloaded. Null when
// there is none.
void* pdfModuleEntry(const char* name);

// The Russian glossary that goes with a database: glossary-ru.txt beside it.
std::string glossaryBeside(const std::string& database);

// "error: MESSAGE" on stderr, the cp1251 message converted to UTF-8.
void printError(const std::string& cp1251Message);
int usage();

}  // namespace cli
