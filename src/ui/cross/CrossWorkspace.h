// The cross workspace: a frame holding the four arm windows of the St
// Andrew's Cross (main symptom, location, modality, concomitant symptom),
// with a tool bar of commands that act on all of them.
//
// The workspace lives for the whole run; the user cannot close it (a close
// request brings the main window forward). The arms read its display mode
// (showAll) through their ArmWindow::Frame, and their signals record in
// activeArmBit which of them was pressed last.
#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <QWidget>
#include <cstdint>

class HelpViewer;
class CaseEvents;
class Chapter;
class CrossResultWindow;
class ImageList;
class RemedyList;
class RemedyTextWindow;
class QMdiArea;
class QMdiSubWindow;
class QPushButton;
class QToolButton;
class ArmWindow;

class CrossWorkspace : public QWidget {
  Q_OBJECT

 public:
  explicit CrossWorkspace(QWidget* parent = nullptr);
  ~CrossWorkspace() override;

  // true: every arm lists the whole view of its bit; false: only what the
  // arm has marked.
  bool showAll = true;
  // Bit of the arm whose grids were pressed last; 0 before the first press.
  int32_t activeArmBit = 0;

  // ---- controls, by what they are ----
  QWidget* toolStrip() const { return toolStrip_; }  // tool bar strip, 32 pixels
  QMdiArea* armArea() const { return armArea_; }  // the frame of the arm windows
  QToolButton* chaptersButton() const { return chaptersButton_; }  // go to chapters
  QToolButton* arrangeButton() const { return arrangeButton_; }  // arrange
  QToolButton* markToggleButton() const { return markToggleButton_; }  // mark toggle; its down state follows the current symptom
  QToolButton* clearButton() const { return clearButton_; }  // clear
  QToolButton* showMarkedButton() const { return showMarkedButton_; }  // show only marked / everything
  QToolButton* remediesButton() const { return remediesButton_; }  // remedies of the symptom
  QToolButton* resultButton() const { return resultButton_; }  // result
  QToolButton* generalModalityButton() const { return generalModalityButton_; }  // "M": general modalities
  QToolButton* generalModalityPartner() const { return generalModalityPartner_; }  // hidden partner of generalModalityButton
  QToolButton* singleListButton() const { return singleListButton_; }  // shown in two-grid mode
  QToolButton* twoListsButton() const { return twoListsButton_; }  // shown in single-list mode
  QToolButton* helpButton() const { return helpButton_; }  // help
  QToolButton* exitButton() const { return exitButton_; }  // exit
  // Hidden command buttons bound to the same handlers; showMarkedCommand's caption
  // records the display mode ("Скрыть" while everything is listed).
  QPushButton* arrangeCommand() const { return arrangeCommand_; }
  QPushButton* chaptersCommand() const { return chaptersCommand_; }
  QPushButton* clearCommand() const { return clearCommand_; }
  QPushButton* resultCommand() const { return resultCommand_; }
  QPushButton* showMarkedCommand() const { return showMarkedCommand_; }

  // The case the arms mark into and the windows the workspace opens; the
  // main window hands them over once the repertory is loaded. Until then
  // (and after closeForShutdown) the arms mark nothing.
  struct CaseLinks {
    CaseEvents* events = nullptr;
    const ImageList* markImages = nullptr;  // image 1: the red tick of the mark columns
    CrossResultWindow* crossResult = nullptr;
    RemedyTextWindow* remedyText = nullptr;
    // Asked before the arms' lines go ("Очистка"): whether lines of these
    // bits may be lost. Without it they go at once.
    std::function<bool(int32_t bits)> mayLoseLines;
  };
  void attachCase(const CaseLinks& links);
  const CaseLinks& caseLinks() const { return links_; }

  // Creates the four arms: concomitant symptom (4), location (8), modality
  // (16) and main symptom (2), the last one active; once. Arms made after
  // the main window's calls take what those calls set: the chapter, the
  // font size, the hints, "M" and the single list.
  void createArms();
  // The first arm whose armBit is the bit, or null.
  ArmWindow* armByBit(int32_t bit) const;
  // The arms in the order of creation.
  QList<ArmWindow*> arms() const;
  // The arm that is the frame's current child window, or null.
  ArmWindow* activeArm() const;
  // Makes the next arm window the active one.
  void activateNextArm();

  // ---- commands ----
  // Arrange: every arm back to its normal state, tiled, then placed by bit:
  // main symptom top left, location top right, modality bottom left,
  // concomitant symptom bottom right.
  void arrangeArms();
  // Brings the main window to the front (chaptersRequested).
  void showChapters();
  // Deletes every case line of the arms; the main window's marks stay.
  void clearArmLines();
  // "Очистка": the same after the question about unsaved lines.
  void clearCross();
  // Computes the cross result and shows it; nothing with an empty case.
  void showCrossResult();
  // Flips showAll and the caption of showMarkedCommand, and repaints the arms.
  void toggleShowOnlyMarked();
  // Help at the contents topic: the main window's help (helpRequested),
  // or a help window of the workspace's own when nobody answers.
  void showCrossHelp();
  void exitFromCross();  // the main window's exit command (exitRequested)
  // Toggles the mark of the current row of the focused grid of the active arm.
  void toggleCurrentMark();
  // Shows or hides the remedy text window and refills it.
  void toggleRemedyText();
  // The modality arm lists the general modalities while "M" is down.
  void toggleGeneralModality();
  // Switches every arm between two grids and one combined list.
  void toggleSingleList();

  // ---- calls of the main window ----
  // The return to full lists on a chapter choice or a method switch:
  // showAll false, then toggleShowOnlyMarked.
  void showEverything();
  // Every arm shows the chapter (null: no chapter).
  void loadChapter(Chapter* chapter);
  // Every arm scrolled to its first rows.
  void resetArmScroll();
  // Font size of the arms' grids, in points.
  void setArmFontSize(int size);
  // Tooltips of the workspace and its arms on or off.
  void setShowHint(bool on);
  bool showHint() const { return showHint_; }
  // At the end of the run, before the repertory goes: hides the workspace,
  // lets go of the arms' chapters and asks every arm to close (they refuse).
  void closeForShutdown();

  // Repaints both grids of every arm (on every change of the case).
  void repaintArms();
  // When the remedy text window is shown: the remedies of the current
  // symptom of the arm pressed last.
  void refreshRemedyText();
  // The remedy list of the current symptom of the arm pressed last, or null.
  const RemedyList* currentRemedyList() const;

  // Places the workspace behind a window that would otherwise cover it
  // whole: above and left of it, so that its caption and tool bar show; as
  // large a share of the screen as the main window's first (so that the
  // arms show their rubrics' texts), at least its own size; inside the screen.
  void placeBehind(const QWidget* front);

  // Rearranges on every resize of the frame while it holds the four arms.
  void layoutControls();

 signals:
  void chaptersRequested();
  void exitRequested();
  void helpRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* toolStrip_ = nullptr;
  QMdiArea* armArea_ = nullptr;
  QToolButton* chaptersButton_ = nullptr;
  QToolButton* arrangeButton_ = nullptr;
  QToolButton* markToggleButton_ = nullptr;
  QToolButton* clearButton_ = nullptr;
  QToolButton* showMarkedButton_ = nullptr;
  QToolButton* remediesButton_ = nullptr;
  QToolButton* resultButton_ = nullptr;
  QToolButton* generalModalityButton_ = nullptr;
  QToolButton* generalModalityPartner_ = nullptr;
  QToolButton* singleListButton_ = nullptr;
  QToolButton* twoListsButton_ = nullptr;
  QToolButton* helpButton_ = nullptr;
  QToolButton* exitButton_ = nullptr;
  QPushButton* arrangeCommand_ = nullptr;
  QPushButton* chaptersCommand_ = nullptr;
  QPushButton* clearCommand_ = nullptr;
  QPushButton* resultCommand_ = nullptr;
  QPushButton* showMarkedCommand_ = nullptr;
  void buildWindow();
  // A button of the tool strip at `left`, with the picture of that name (none
  // when empty).
  QToolButton* toolButton(const char* name, int left, const QString& hint, const QString& picture);

  // The arm the keyboard works in: the main-symptom arm until the user moves
  // to another; it is the active arm again whenever the workspace gets the
  // keyboard, its rubric grid focused the first time.
  QPointer<ArmWindow> workArm_;
  bool keyboardGiven_ = false;
  void takeKeyboard();

  bool showHint_ = true;
  Chapter* chapter_ = nullptr;  // the chapter every arm shows
  int armFontSize_ = 0;         // 0 until the main window sets one
  HelpViewer* help_ = nullptr;
  CaseLinks links_;
  QMetaObject::Connection repaintOnChange_;
  QMetaObject::Connection resultOnChange_;
};
