// The view commands of the main window: the cross workspace, the remedy
// window and the word search brought up, the small and the large tool bar,
// the hints with the status-bar text, the layout switch and the font sizes.
//
// A new command about what the window shows goes here: make its action in
// the constructor (actions::make, owned by the window, named by objectName),
// connect it, and put its name into the main window's menu layout; a tool
// button goes into the tables of buildToolBars.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "ui/FontSizesDialog.h"

class Browser;
class CaseTable;
class CrossWorkspace;
class QSplitter;
class QStatusBar;
class QWidget;
class RemedyTextWindow;

namespace commands {

// The long part of a hint: what follows its first "|", else the whole hint.
QString longHint(const QString& hint);

}  // namespace commands

class ViewCommands : public QObject {
  Q_OBJECT

 public:
  // The parts of the main window the commands show, hide and size. The
  // remedy window and the workspace may be null.
  struct Parts {
    QWidget* largeToolBar = nullptr;  // hidden at start
    QWidget* smallToolBar = nullptr;
    QSplitter* browserCaseSplitter = nullptr;  // browser above, case panel below
    Browser* browser = nullptr;
    CaseTable* caseTable = nullptr;
    QStatusBar* statusLine = nullptr;
    RemedyTextWindow* remedyText = nullptr;
    CrossWorkspace* workspace = nullptr;
    // Shows the word search window in front.
    std::function<void()> showWordSearch;
  };
  // Makes the actions crossAction, searchAction, remediesAction,
  // largeToolBarAction, hintsAction, browserHiddenAction, fontSizesAction and
  // remedyCountsAction, and the window's own layoutSwitchAction (Ctrl+R, in no menu), owned by
  // `window`, and installs the application's hint handler.
  ViewCommands(const Parts& parts, QWidget* window);

  // Fills both tool bars with buttons for the window's actions, found by
  // name; the small bar shows.
  void buildToolBars();

  // Shows the cross workspace in front.
  void showCrossWorkspace();
  // Switches between the small and the large tool bar.
  void toggleLargeToolBar();
  // Tooltips and status-bar hints on or off.
  void toggleHints();
  // Whether hints are shown (the check of hintsAction).
  bool hintsOn() const;
  // Shows or hides the browser above the case table.
  void toggleBrowser();
  // The font-size dialog; after OK the sizes are applied.
  void chooseFontSizes();
  // The sizes as the font dialog finds them on the windows.
  FontSizes currentFontSizes() const;
  // Applies the three sizes: chapter list, rubric lists with the remedy
  // window and the arms, case table; then fontSizesApplied.
  void applyFontSizes(const FontSizes& sizes);

 signals:
  // For the windows that are not the commands' own (search, analysis).
  void fontSizesApplied(const FontSizes& sizes);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The application's hint changed.
  void hintChanged(const QString& hint);
  void applyChapterListSize(int size);
  void applyRubricListSize(int size);
  void applyHints(bool on);
  void applyToolBars(bool large);
  void applyLayout(bool browserShown);

  Parts parts_;
  QWidget* window_;
  QAction* largeToolBarAction_ = nullptr;
  QAction* hintsAction_ = nullptr;
  QAction* browserHiddenAction_ = nullptr;
  // Height of the browser when the layout switch hid it.
  int browserHeight_ = -1;
};
