// The windows of the run and the process-wide values they share. Each window
// is created once at start-up (src/app) and lives until the process ends;
// the pointers are null until then.
#pragma once

#include <string>

class TStartForm;  // main window (Start)
class TKrestForm;  // cross workspace (cross/KrForm)
class TKrResult;   // cross result window (cross/KRes)
class TRichOut;    // remedy text window (RchEdForm)
class TLD;         // splash and About window (LDF)

extern TStartForm* StartForm;
extern TKrestForm* KrestForm;
extern TKrResult* KrResult;
extern TRichOut* RichOut;
extern TLD* LD;

// Directory of the executable, without a trailing slash.
extern std::string exeDir;
// Application title (cp1251): "Тарво" until the branding file replaces it.
extern std::string appTitle;
// Name of a case that has no file (cp1251): "Случай без имени.trv".
extern const std::string defaultCaseName;
// The help file; the help commands set the full path.
extern std::string helpFileName;
