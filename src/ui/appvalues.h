// The process-wide values the windows share: where the program runs from,
// its title, the name of a case without a file and the help file.
#pragma once

#include <string>

// Directory of the executable, without a trailing slash.
extern std::string exeDir;
// Application title (cp1251): "Тарво" until the branding file replaces it.
extern std::string appTitle;
// Name of a case that has no file (cp1251): "Случай без имени.trv".
extern const std::string defaultCaseName;
// The help file; the help commands set the full path.
extern std::string helpFileName;
