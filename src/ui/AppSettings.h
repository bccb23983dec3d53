// What the program remembers between runs: the places of its windows and
// splitters, the font sizes, the view switches, the analysis window's number
// of remedies, the search window's columns, the last case, the folders of the
// dialogs and the recent cases.
//
// The settings live in one text file (QSettings' INI format):
//   - the installed program (the installed-layout marker beside the
//     executable): $XDG_CONFIG_HOME/tarvo/tarvo.conf, else
//     ~/.config/tarvo/tarvo.conf;
//   - a copy run from a folder of its own: tarvo.conf beside the executable
//     (when that folder can be written; else the file of the installed
//     program).
// Deleting the file resets everything.
//
// A file that cannot be parsed, is not this program's (no "format" key of
// ours), is too large or holds values out of range costs nothing: the values
// it cannot give are the defaults. A damaged or foreign file is kept aside as
// tarvo.conf.bad before the first write, so nothing of it is lost.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

// Where a top-level window stood: its geometry without the frame, and
// whether it was maximised.
struct WindowPlace {
  QRect geometry;
  bool maximized = false;
  bool isValid() const { return geometry.isValid(); }
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

struct AppSettings {
  // Font sizes in points; 0 keeps the program's own size.
  int chapterListFont = 0;
  int rubricListFont = 0;
  int caseTableFont = 0;
  // "Вид" switches.
  bool largeButtons = false;
  bool hints = true;
  bool treeMode = false;
  bool remedyCounts = false;
  bool glossHints = true;  // «Перевод в подсказках»
  // The search window's «Перевод» column.
  bool searchGloss = true;
  // The analysis window's number of remedies (10, 20, 30, 50); 0: its default.
  int analysisTop = 0;
  // The last case file (opened or saved) and the folders of the report and
  // analysis dialogs; "" when none.
  QString lastCase;
  QString reportFolder;
  QString analysisFolder;
  // Case files opened or saved, the latest first, at most kRecentCases.
  QStringList recentCases;
  // Top-level windows by name ("main", "search", "analysis", "help",
  // "remedies", "cross", "crossResult").
  QHash<QString, WindowPlace> windows;
  // Saved states of splitters and tool-bar layouts, by name, as the widget
  // itself writes them (it checks them when they come back).
  QHash<QString, QByteArray> states;
  // Column widths of grids, by name.
  QHash<QString, QList<int>> columns;

  static constexpr int kRecentCases = 8;
  static constexpr int kMinFont = 8;
  static constexpr int kMaxFont = 16;

  // Reads the file; what is missing, out of range or unreadable keeps its
  // default. `damaged`, when given, tells whether the file was there but
  // could not be used as a whole (not parsed, foreign, too large).
  static AppSettings read(const QString& file, bool* damaged = nullptr);
  // Writes every value, replacing the file as a whole (a damaged or foreign
  // file is first renamed to FILE.bad). False when it could not be written.
  bool write(const QString& file) const;

  // The case file put at the front of the recent cases (and made the last
  // case); one already there moves up; the list keeps at most kRecentCases.
  void noteCase(const QString& path);
  // Takes a file off the recent cases.
  void forgetCase(const QString& path);

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

namespace appsettings {

// The settings file of this run (above), or the one set by setFile.
QString file();
// Test seam: the file every later read and write uses ("" goes back to the
// rule above).
void setFile(const QString& path);

// The settings as this process last read or wrote them (read from file()
// on first use), and the file they came from.
AppSettings& current();
// Reads file() again into current() (a new run, as far as settings go).
// True when the file was damaged or foreign.
bool reload();
// Writes current() to file(); false when it could not be written.
bool save();

// Puts a window where its saved place says, inside the screens of this run:
// a place off every screen comes back centred on the primary screen, one
// larger than the screen is cut to it. False (and nothing done) when no
// place was saved.
bool restorePlace(QWidget* window, const WindowPlace& place);
// Where the window stands now (its normal geometry when maximised).
WindowPlace placeOf(const QWidget* window);

}  // namespace appsettings
