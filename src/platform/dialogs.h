// Message boxes, file dialogs, modal windows, the shell's "open" and sounds,
// all through one seam that tests answer: in test mode nothing modal is ever
// shown; each call takes the next queued answer (or a harmless default) and
// records what it was asked.
#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;
class QWindow;

namespace dialogs {

enum class MsgIcon { None, Info, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Yes, No, Cancel };

// The program's windows that stay on top of the others (the remedy text
// window) would cover a modal window of the program and its questions; while
// one of these lives they are ordinary windows, and on top again afterwards.
// The calls below make one for every modal window they show; a modal window
// shown otherwise (the About box) makes its own.
class TopWindowsLowered {
 public:
  explicit TopWindowsLowered(const QWidget* modal = nullptr);  // `modal` itself stays as it is
  ~TopWindowsLowered();
  TopWindowsLowered(const TopWindowsLowered&) = delete;
  TopWindowsLowered& operator=(const TopWindowsLowered&) = delete;
  // Shown windows that are on top of the others now.
  static int above();

 private:
  QList<QPointer<QWindow>> lowered_;
};

// A modal message box; returns the button pressed. Closing the box counts as
// Cancel when it has that button, as No in a Yes/No box, else as Ok.
MsgAnswer messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                     MsgButtons buttons, MsgAnswer defaultButton);
// The same with the first button as the default.
MsgAnswer messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                     MsgButtons buttons = MsgButtons::Ok);

// Settings of an open or save dialog, kept by its owner between uses (the
// dialog writes the chosen name and filter back).
struct FileDialogOptions {
  QString title;
  // "Name|pattern|Name2|pattern2", patterns separated by ';' ("*.txt;*.rtf").
  QString filter;
  int filterIndex = 1;  // the chosen filter, counting from 1
  QString defaultExt;   // without the dot
  QString fileName;     // initial name, may hold a directory; the chosen path afterwards
  QString initialDir;
  bool overwritePrompt = false;  // save: ask before replacing a file
  bool fileMustExist = false;    // open: only existing files
};

// The chosen path, or an empty string when the user cancelled. A name typed
// without an extension gets one: in the save dialog that of the chosen filter
// when its first pattern is "*.ext", else the default extension; in the open
// dialog the default extension, unless a file of the name as typed exists.
QString openFileDialog(QWidget* parent, FileDialogOptions& options);
QString saveFileDialog(QWidget* parent, FileDialogOptions& options);
// The open dialog choosing any number of files; none when cancelled. In the
// test seam the next file name given holds the paths one a line.
QStringList openFileNamesDialog(QWidget* parent, FileDialogOptions& options);

// Runs a dialog modally and returns its result (QDialog::Accepted …). In test
// mode the dialog is shown without a modal loop and the next queued handler
// decides the result (Accepted without one).
int execDialog(QDialog& dialog);

// Opens a document or address (web page, "mailto:" link) with the desktop's
// program for it. Returns whether the desktop took it.
bool shellOpen(const QString& url);
// The same; when the desktop has no program for it, a message box shows
// failureText (which names the address, so the user can copy it from there).
bool shellOpenOrShow(QWidget* parent, const QString& url, const QString& caption, const QString& failureText);

// Plays a WAV file asynchronously; a missing file (or no sound output) is
// silent. In test mode nothing plays; the call is only recorded.
void playSound(const QString& path);

// Qt's filter list of a filter text ("Name (*.ext)"; "*.*" becomes "*").
QStringList qtFilters(const QString& filter);

// The name with the extension a typed name without one receives.
QString withDefaultExtension(const QString& name, const FileDialogOptions& options, int chosenFilter,
                             bool save);

// ---- Test seam ----
namespace testing {

struct MessageRecord {
  QString caption;
  QString text;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  MsgAnswer defaultButton = MsgAnswer::Ok;
  MsgAnswer answer = MsgAnswer::Ok;
  int windowsAbove = 0;  // shown windows still on top of the others while it was up
  const QWidget* parent = nullptr;  // the window it was shown over
};

struct FileDialogRecord {
  bool save = false;
  QString title;
  QString filter;
  int filterIndex = 1;
  QString defaultExt;
  QString fileName;  // the name the dialog started with
  QString result;    // what the call returned
  int windowsAbove = 0;  // shown windows still on top of the others while it was up
};

// In test mode no window is ever shown modally and the shell opens nothing.
void setTestMode(bool on);
bool testMode();

// Answers for the next message boxes, in order. Without a queued answer a test
// mode box answers its default button.
void setNextAnswer(MsgAnswer answer);
// Names for the next file dialogs, in order, as if typed (an empty name
// cancels); optionally with the filter chosen (0 keeps the dialog's). Without
// a queued name a test mode dialog is cancelled.
void setNextFileName(const QString& path, int filterIndex = 0);
// Handlers for the next execDialog calls: they get the shown dialog and
// return its result.
void setNextDialogHandler(std::function<int(QDialog&)> handler);

const std::vector<MessageRecord>& messages();
const std::vector<FileDialogRecord>& fileDialogs();
// The last records; empty ones when there is none.
MessageRecord lastMessage();
FileDialogRecord lastDialog();
QString lastShellOpen();
QString lastSound();
// Whether the sound player module beside the executable loads and plays
// (opened once; test mode does not keep it from loading).
bool soundPlayerLoads();
int shellOpenCount();
// Whether the desktop takes the next shellOpen calls in test mode (it does
// until reset).
void setShellTakes(bool takes);

// Forgets the queues and the records (test mode stays as it is).
void reset();

}  // namespace testing
}  // namespace dialogs
