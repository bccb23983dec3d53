// The windows of the run and the process-wide values they share. Each window
// is created once at start-up (src/app) and lives until the process ends;
// the pointers are null until then.
#pragma once

#include <string>

class MainWindow;  // main window (MainWindow)
class CrossWorkspace;  // cross workspace (cross/CrossWorkspace)
class CrossResultWindow;   // cross result window (cross/CrossResultWindow)
class RemedyTextWindow;    // remedy text window (RemedyTextWindow)
class SplashWindow;         // splash and About window (SplashWindow)

extern MainWindow* theMainWindow;
extern CrossWorkspace* theCrossWorkspace;
extern CrossResultWindow* theCrossResult;
extern RemedyTextWindow* theRemedyText;
extern SplashWindow* theSplash;

// Directory of the executable, without a trailing slash.
extern std::string exeDir;
// Application title (cp1251): "Тарво" until the branding file replaces it.
extern std::string appTitle;
// Name of a case that has no file (cp1251): "Случай без имени.trv".
extern const std::string defaultCaseName;
// The help file; the help commands set the full path.
extern std::string helpFileName;
