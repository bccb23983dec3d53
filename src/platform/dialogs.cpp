/*
 * Shows the program's message boxes, file dialogs and modal dialogs, opens addresses and plays
 * sounds, with one process-wide state object deciding whether a real window appears. Message
 * boxes, file dialogs and execDialog first look in a queue of prepared results, then at test mode,
 * and show a real modal window when neither applies. Stay-on-top windows are lowered for the
 * duration of such a call. Message boxes and file dialogs append a record of what was asked and
 * answered, while shell and sound calls keep just the last request. File names then pass through a
 * common step that adds a missing extension.
 */
#include "platform/dialogs.h"

#include <deque>

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QWindow>

namespace dialogs {
namespace {

struct QueuedName {
  QString path;
  int filterIndex;
};

// Queues are consumed from the front, one entry per call, and records are appended at the back. A
// queued entry is used even when testMode is off; testMode decides what happens once the queue is
// empty.
struct Seam {
  bool testMode = false;
  std::deque<MsgAnswer> answers;
  std::deque<QueuedName> names;
  std::deque<std::function<int(QDialog&)>> dialogHandlers;
  std::vector<testing::MessageRecord> messages;
  std::vector<testing::FileDialogRecord> fileDialogs;
  QString lastShellOpen;
  QString lastSound;
  int shellOpens = 0;
  bool shellTakes = true;  // what shellOpen answers in test mode
};

// A function-local static is built at first use, so callers don't depend on the initialisation
// order of other globals.
Seam& seam() {
  static Seam s;
  return s;
}

struct FilterEntry {
  QString name;
  QString patterns;  // as given, ';'-separated
};

// Takes the parts in pairs and drops a last name that has no pattern: "Text|*.txt|All" gives one
// entry. An empty filter splits into a single empty part and so gives none.
std::vector<FilterEntry> parseFilter(const QString& filter) {
  std::vector<FilterEntry> out;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) out.push_back({parts[i], parts[i + 1]});
  return out;
}

struct ButtonSpec {
  MsgAnswer answer;
  const char16_t* caption;
  QMessageBox::ButtonRole role;
};

// The first entry matters: it is the default button when the caller names none, or names one the
// box lacks.
std::vector<ButtonSpec> buttonsOf(MsgButtons buttons) {
  const ButtonSpec ok{MsgAnswer::Ok, u"OK", QMessageBox::AcceptRole};
  const ButtonSpec yes{MsgAnswer::Yes, u"Да", QMessageBox::YesRole};
  const ButtonSpec no{MsgAnswer::No, u"Нет", QMessageBox::NoRole};
  const ButtonSpec cancel{MsgAnswer::Cancel, u"Отмена", QMessageBox::RejectRole};
  switch (buttons) {
    case MsgButtons::Ok: return {ok};
    case MsgButtons::OkCancel: return {ok, cancel};
    case MsgButtons::YesNo: return {yes, no};
    case MsgButtons::YesNoCancel: return {yes, no, cancel};
  }
  return {ok};
}

// Must name a button that buttonsOf offers for the same set, because messageBox looks for it there
// to attach the Escape key.
MsgAnswer closeAnswer(MsgButtons buttons) {
  switch (buttons) {
    case MsgButtons::Ok: return MsgAnswer::Ok;
    case MsgButtons::YesNo: return MsgAnswer::No;
    default: return MsgAnswer::Cancel;
  }
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Info: return QMessageBox::Information;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
  }
  return QMessageBox::NoIcon;
}

QString runFileDialog(QWidget* parent, FileDialogOptions& options, bool save) {
  // Copied before anything is chosen, since options.fileName and options.filterIndex are
  // overwritten further down and the record has to keep the starting values.
  testing::FileDialogRecord record{save,
                                   options.title,
                                   options.filter,
                                   options.filterIndex,
                                   options.defaultExt,
                                   options.fileName,
                                   QString()};
  Seam& s = seam();
  // Has to be a named object: it keeps the windows lowered until the function returns, and the
  // count on the next line is taken after the lowering.
  const TopWindowsLowered lowered;
  record.windowsAbove = TopWindowsLowered::above();
  QString path;
  int chosen = options.filterIndex;
  if (!s.names.empty() || s.testMode) {
    if (!s.names.empty()) {
      const QueuedName q = s.names.front();
      s.names.pop_front();
      path = q.path;
      // Zero in the queued entry leaves the filter the dialog started with.
      if (q.filterIndex > 0) chosen = q.filterIndex;
    }
  } else {
    const QStringList filters = qtFilters(options.filter);
    QFileDialog dialog(parent, options.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(!save && options.fileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (save && !options.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // Filters count from 1 and the list from 0; an index out of range leaves Qt's own first choice
    // selected.
    if (chosen >= 1 && chosen <= filters.size()) dialog.selectNameFilter(filters[chosen - 1]);
    const QFileInfo initial(options.fileName);
    if (!options.fileName.isEmpty() && options.fileName.contains(QLatin1Char('/')))
      dialog.setDirectory(initial.absolutePath());
    else if (!options.initialDir.isEmpty())
      dialog.setDirectory(options.initialDir);
    if (!options.fileName.isEmpty()) dialog.selectFile(initial.fileName());
    // Runs the extension rule on the dummy name "x" and cuts off the first two characters: "x.rtf"
    // gives "rtf". When no extension applies the name comes back as "x", and the suffix is empty.
    auto suffixFor = [&](int index) {
      const QString withExt = withDefaultExtension(QStringLiteral("x"), options, index, save);
      return withExt.size() > 2 ? withExt.mid(2) : QString();
    };
    // Lets the dialog complete a bare name itself, so that its question about overwriting concerns
    // the completed name and not the one typed.
    dialog.setDefaultSuffix(suffixFor(chosen));
    int shownFilter = chosen;
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& f) {
      // A filter text that isn't in the list gives -1 + 1 = 0, which no filter has, so suffixFor
      // falls back to the default extension.
      const int index = static_cast<int>(filters.indexOf(f)) + 1;
      const QString before = suffixFor(shownFilter);
      const QString after = suffixFor(index);
      // Updated before the early return below, so the next change compares with the filter shown
      // last even when no name was rewritten.
      shownFilter = index;
      dialog.setDefaultSuffix(after);
      // A name that carries the previous type's extension takes the new one,
      // so the file written is of the kind its name says.
      auto* nameBox = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!save || !nameBox || before.isEmpty() || after.isEmpty()) return;
      const QString typed = nameBox->text();
      const QString oldEnd = QLatin1Char('.') + before;
      // With "rtf" before and "txt" after, "report.rtf" keeps its first 10 - 4 = 6 characters and
      // becomes "report.txt". A name that is nothing but the old extension stays as it is.
      if (typed.endsWith(oldEnd, Qt::CaseInsensitive) && typed.size() > oldEnd.size())
        nameBox->setText(typed.left(typed.size() - oldEnd.size()) + QLatin1Char('.') + after);
    });
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      path = dialog.selectedFiles().front();
      const qsizetype index = filters.indexOf(dialog.selectedNameFilter());
      if (index >= 0) chosen = static_cast<int>(index) + 1;
    }
  }
  // An empty path means cancelled, and then the owner's options keep their previous name and
  // filter.
  if (!path.isEmpty()) {
    path = withDefaultExtension(path, options, chosen, save);
    options.fileName = path;
    options.filterIndex = chosen;
  }
  record.result = path;
  s.fileDialogs.push_back(record);
  return path;
}

}  // namespace

// Works on the QWindow because changing the flags of a QWidget hides it. A window without a native
// handle has nothing to change and is skipped. When two of these objects are nested, the inner one
// finds the flag already cleared and lists nothing, so the outer one does the restoring.
TopWindowsLowered::TopWindowsLowered(const QWidget* modal) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QWindow* handle = window->windowHandle();
    if (window == modal || !window->isVisible() || !handle || !(handle->flags() & Qt::WindowStaysOnTopHint)) continue;
    handle->setFlag(Qt::WindowStaysOnTopHint, false);
    lowered_.append(handle);
  }
}

// A window may be destroyed while the modal one is up; its QPointer is then null and it is passed
// over.
TopWindowsLowered::~TopWindowsLowered() {
  for (const QPointer<QWindow>& handle : lowered_)
    if (handle) handle->setFlag(Qt::WindowStaysOnTopHint, true);
}

// The handle is tested before its flags are read, and the whole condition adds 0 or 1 for each
// window.
int TopWindowsLowered::above() {
  int n = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    n += window->isVisible() && window->windowHandle() && (window->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  return n;
}

MsgAnswer messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                     MsgButtons buttons, MsgAnswer defaultButton) {
  const std::vector<ButtonSpec> specs = buttonsOf(buttons);
  bool offered = false;
  for (const ButtonSpec& b : specs) offered |= b.answer == defaultButton;
  // A default the box doesn't offer is replaced by its first button: Ok asked for in a Yes/No box
  // becomes Yes. Without this a test mode box could answer with a button it doesn't have.
  if (!offered) defaultButton = specs.front().answer;

  Seam& s = seam();
  const TopWindowsLowered lowered;
  const int above = TopWindowsLowered::above();
  MsgAnswer answer = defaultButton;
  if (!s.answers.empty()) {
    answer = s.answers.front();
    // Removed before the record is written, so the next box gets the next answer. A queued answer
    // is not checked against the buttons offered.
    s.answers.pop_front();
  } else if (!s.testMode) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    box.setIcon(qtIcon(icon));
    // A file name or an address in the text can be copied from the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    std::vector<std::pair<QAbstractButton*, MsgAnswer>> made;
    for (const ButtonSpec& b : specs) {
      QPushButton* button = box.addButton(QString::fromUtf16(b.caption), b.role);
      made.emplace_back(button, b.answer);
      if (b.answer == defaultButton) box.setDefaultButton(button);
      // Ties Escape and the window's close button to the answer closeAnswer gives.
      if (b.answer == closeAnswer(buttons)) box.setEscapeButton(button);
    }
    box.exec();
    // Stands when no button of the list was clicked; otherwise the loop replaces it.
    answer = closeAnswer(buttons);
    for (const auto& [button, a] : made)
      if (box.clickedButton() == button) answer = a;
  }
  s.messages.push_back({caption, text, icon, buttons, defaultButton, answer, above, parent});
  return answer;
}

MsgAnswer messageBox(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon,
                     MsgButtons buttons) {
  return messageBox(parent, caption, text, icon, buttons, buttonsOf(buttons).front().answer);
}

QStringList qtFilters(const QString& filter) {
  // Strips a pattern list already written in the name, so "Text (*.txt)" with "*.txt;*.rtf"
  // becomes "Text (*.txt *.rtf)" and doesn't show the patterns twice.
  static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  QStringList out;
  for (const FilterEntry& e : parseFilter(filter)) {
    QStringList patterns;
    for (const QString& p : e.patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString t = p.trimmed();
      patterns << (t == QLatin1String("*.*") ? QStringLiteral("*") : t);
    }
    QString name = e.name;
    name.remove(trailingPatterns);
    out << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return out;
}

QString withDefaultExtension(const QString& name, const FileDialogOptions& options, int chosenFilter,
                             bool save) {
  // Looks at the last path component alone, so a dot in a directory name doesn't count. A dot
  // anywhere in the file name does, and "letter." is left as typed.
  if (name.isEmpty() || QFileInfo(name).fileName().contains(QLatin1Char('.'))) return name;
  if (!save && QFileInfo::exists(name)) return name;
  QString ext;
  if (save) {
    const std::vector<FilterEntry> filters = parseFilter(options.filter);
    if (chosenFilter >= 1 && chosenFilter <= static_cast<int>(filters.size())) {
      const QString first =
          filters[static_cast<size_t>(chosenFilter - 1)].patterns.split(QLatin1Char(';')).front().trimmed();
      // With "*.txt;*.rtf" the name "letter" becomes "letter.txt". From "*.*" the remainder is
      // "*", a wildcard and not an extension, so the default extension is used instead.
      if (first.startsWith(QLatin1String("*.")) && first.size() > 2 &&
          !first.mid(2).contains(QRegularExpression(QStringLiteral("[*?]"))))
        ext = first.mid(2);
    }
  }
  if (ext.isEmpty()) ext = options.defaultExt;
  // Accepts a default extension given with its dot, which would otherwise be doubled.
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  if (ext.isEmpty()) return name;
  return name + QLatin1Char('.') + ext;
}

QString openFileDialog(QWidget* parent, FileDialogOptions& options) { return runFileDialog(parent, options, false); }

QString saveFileDialog(QWidget* parent, FileDialogOptions& options) { return runFileDialog(parent, options, true); }

QStringList openFileNamesDialog(QWidget* parent, FileDialogOptions& options) {
  // The queued text comes back as one string and is cut at line ends; skipping empty parts turns a
  // cancelled dialog into an empty list.
  if (seam().testMode) return runFileDialog(parent, options, false).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  QString dir = options.initialDir;
  if (dir.isEmpty() && !options.fileName.isEmpty()) dir = QFileInfo(options.fileName).path();
  const QStringList names =
      QFileDialog::getOpenFileNames(parent, options.title, dir, qtFilters(options.filter).join(QStringLiteral(";;")));
  if (!names.isEmpty()) options.fileName = names.front();
  return names;
}

int execDialog(QDialog& dialog) {
  Seam& s = seam();
  const TopWindowsLowered lowered(&dialog);
  // A queued handler replaces the modal loop outside test mode too.
  if (!s.testMode && s.dialogHandlers.empty()) return dialog.exec();
  dialog.show();
  int result = QDialog::Accepted;
  if (!s.dialogHandlers.empty()) {
    // Taken out of the queue before it runs, so that a handler which opens another dialog through
    // execDialog gets the following handler and not itself again.
    auto handler = std::move(s.dialogHandlers.front());
    s.dialogHandlers.pop_front();
    result = handler(dialog);
  }
  // Makes dialog.result() agree with the returned value. It doesn't close the dialog, which stays
  // shown unless the handler hid it.
  dialog.setResult(result);
  return result;
}

bool shellOpen(const QString& url) {
  Seam& s = seam();
  // Recorded before the attempt, so refused requests count as well.
  s.lastShellOpen = url;
  ++s.shellOpens;
  if (s.testMode) return s.shellTakes;
  return QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

bool shellOpenOrShow(QWidget* parent, const QString& url, const QString& caption, const QString& failureText) {
  // The box appears only on failure, and the return value still reports that failure after the
  // user has closed it.
  if (shellOpen(url)) return true;
  messageBox(parent, caption, failureText, MsgIcon::Info);
  return false;
}

namespace {

using PlaySoundFunction = void (*)(const QString&);

// The sound player module beside the executable, opened at the first sound
// and kept for the run; null when it is missing or cannot be loaded (the
// sound library not installed), and the program stays silent.
PlaySoundFunction soundPlayer() {
  static const PlaySoundFunction player = [] {
    QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/" TARVO_SOUND_MODULE));
    // The function pointer outlives the local QLibrary object, so the module must stay loaded for
    // the rest of the run.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    // Resolving loads the module on demand and yields null if the load or the lookup fails; that
    // null is kept too, with no second try. The cast is unchecked, so the exported function must
    // match PlaySoundFunction.
    return reinterpret_cast<PlaySoundFunction>(module.resolve("tarvoPlaySound"));
  }();
  return player;
}

}  // namespace

void playSound(const QString& path) {
  Seam& s = seam();
  s.lastSound = path;
  // A directory or an empty path fails the file test just as a missing file does. The request has
  // been recorded by then.
  if (s.testMode || !QFileInfo(path).isFile()) return;
  if (PlaySoundFunction play = soundPlayer()) play(QFileInfo(path).absoluteFilePath());
}

namespace testing {

void setTestMode(bool on) { seam().testMode = on; }
bool testMode() { return seam().testMode; }
void setNextAnswer(MsgAnswer answer) { seam().answers.push_back(answer); }
void setNextFileName(const QString& path, int filterIndex) { seam().names.push_back({path, filterIndex}); }
void setNextDialogHandler(std::function<int(QDialog&)> handler) {
  seam().dialogHandlers.push_back(std::move(handler));
}
const std::vector<MessageRecord>& messages() { return seam().messages; }
const std::vector<FileDialogRecord>& fileDialogs() { return seam().fileDialogs; }
MessageRecord lastMessage() { return seam().messages.empty() ? MessageRecord{} : seam().messages.back(); }
FileDialogRecord lastDialog() { return seam().fileDialogs.empty() ? FileDialogRecord{} : seam().fileDialogs.back(); }
QString lastShellOpen() { return seam().lastShellOpen; }
QString lastSound() { return seam().lastSound; }
bool soundPlayerLoads() { return soundPlayer() != nullptr; }
int shellOpenCount() { return seam().shellOpens; }
void setShellTakes(bool takes) { seam().shellTakes = takes; }

// Assigns over the same object, so references to the record lists remain valid but now show empty
// lists. Shell calls in test mode succeed again, as shellTakes returns to true.
void reset() {
  Seam& s = seam();
  const bool mode = s.testMode;
  s = Seam{};
  s.testMode = mode;
}

}  // namespace testing
}  // namespace dialogs
