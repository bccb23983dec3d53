// The case file commands of the main window: new, open, save and save as of
// a case, the recent cases, "Очистить" of the main window's marks, and the question every
// command that would lose unsaved lines asks first.
//
// A new command about the case file goes here: make its action in the
// constructor (actions::make, owned by the window, named by objectName),
// connect it, and put its name into the main window's menu layout.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "analysis/casereport.h"
#include "platform/dialogs.h"

class CaseEvents;
class RecentCasesMenu;
class QWidget;

class CaseFileCommands : public QObject {
  Q_OBJECT

 public:
  // Makes the actions newCaseAction, openCaseAction, saveCaseAction,
  // saveCaseAsAction and clearAction, owned by `window`, which is also the
  // parent of the dialogs and message boxes.
  CaseFileCommands(CaseEvents& events, QWidget* window);

  // A case opened from (or stored as) a consultation of the card index
  // belongs to it: Save writes the case back there, and the questions and
  // the reports' heading name the patient and the date. Naming the case by
  // a file or as unnamed (Open, Save as, New) ends the link.
  struct ConsultationLink {
    QString name;
    std::function<bool()> save;
    std::function<casereport::Heading()> heading;
    // Which consultation, in which card index file (native path bytes): the
    // recovery copy keeps them, so that a restored case belongs to it again.
    int64_t consultation = 0;
    std::string cardIndex;
  };
  std::optional<ConsultationLink> consultationLink;

  // Settings of the case dialogs, kept between uses.
  dialogs::FileDialogOptions openDialog;
  dialogs::FileDialogOptions saveDialog;

  // New case: asks Open's question about an unsaved case with lines, then
  // the case takes the default name and the main window's marks are cleared
  // (arm lines stay).
  void newCase();
  // Open case: offers to save an unsaved case, then reads the chosen file
  // into an emptied case.
  void openCase();
  // The second half of Open: the named file read into an emptied case, with
  // Open's message when it cannot be read (also for a case file named on the
  // command line).
  void openCaseFile(const QString& name);
  // Save case: a case that has a file is written to it; one without asks for
  // a name (saveCaseAs). True when it was written.
  bool saveCase(QWidget* over = nullptr);
  // Save as: asks for a file name with the save dialog and writes the case;
  // true when it was written (the case counts as saved). A write failure is shown.
  bool saveCaseAs(QWidget* over = nullptr);
  // "Очистить": the main window's lines go, after Open's question when they
  // are unsaved.
  void clearMainMarks();

  // Whether lines carrying one of `bits` may go: true when there are none,
  // the case is saved, or the user answered No to Open's question or Yes and
  // the save succeeded. The question and the save dialog are shown over
  // `over` (the window whose command asks; the main window when null), so
  // that the window the user works in stays in front.
  bool mayLoseLines(int32_t bits, QWidget* over = nullptr);
  // Open's question before an unsaved case with lines is replaced ("Текущий
  // случай не сохранен. Сохранить в файл?", naming the case, Yes the
  // default); true when the case may go.
  bool mayReplaceCase();
  // How the questions name the case: its file's name, or «Случай без имени».
  QString caseDisplayName() const;
  // A "save the case?" question (Yes, No, Cancel): it names the case, shows
  // the question icon and has Yes as its default, so Enter keeps the work.
  dialogs::MsgAnswer askToSaveCase(const QString& question, QWidget* over = nullptr);

  // The case is known by its file (full path), as after Open: the window
  // shows the name, and Save offers the file.
  void nameCase(const QString& fullName);
  // The case has no file, as after New: the default name, offered by Save in
  // the folder of the last case.
  void nameUnnamedCase();

  // Файл → «Последние случаи» (its menu action is recentCasesAction).
  RecentCasesMenu* recentCases() const { return recentMenu_; }

 signals:
  // The name the window shows in its caption and case-name label.
  void caseNamed(const QString& name);

 private:
  // Writes the case to the file and names the case by it; a failure is shown.
  bool writeCase(const QString& name);
  // A case file opened or saved goes to the front of the recent cases.
  void noteRecentCase(const QString& fullName);

  CaseEvents& events_;
  QWidget* window_;
  RecentCasesMenu* recentMenu_ = nullptr;
};
