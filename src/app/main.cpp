// Program entry: the font configuration and the repertory read on threads
// of their own while Qt starts, the windows of the run in their order, the
// splash window until the load has ended, and the end of the run.
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <future>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/display.h"
#include "app/fontsetup.h"
#include "app/preload.h"

#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "text/textfile.h"
#include "ui/SplashWindow.h"
#include "ui/RemedyTextWindow.h"
#include "ui/MainWindow.h"
#include "ui/RemedyListExport.h"
#include "ui/CaseRecovery.h"
#include "ui/appicon.h"
#include "ui/instance.h"
#include "ui/startargs.h"
#include "ui/cross/CrossResultWindow.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/appvalues.h"

namespace {

const QString kCaption = QStringLiteral("Тарво");

// Errors that escape an event handler are shown, and the program goes on.
// The core's messages are cp1251 text.
class TarvoApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
      showError(error.what());
    } catch (...) {
      showError("Unknown error");
    }
    return false;
  }

  static void showError(const char* text) {
    dialogs::messageBox(nullptr, kCaption, toQString(text), dialogs::MsgIcon::Error);
  }
};

// Directory of the executable without a trailing separator ("" for the
// root, so that exeDir + "/dat.dat" names /dat.dat).
std::string executableDirectory() {
  std::string dir = toNativePath(QCoreApplication::applicationDirPath());
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir;
}

// The command line, read before the windows are made.
StartArguments startArguments;

// The windows of the run, in the order of their creation. Each is made once
// and lives until the process ends; the main window comes once the splash is
// on screen and the repertory is read, after the others.
struct RunWindows {
  CrossWorkspace* workspace = nullptr;
  CrossResultWindow* crossResult = nullptr;
  RemedyTextWindow* remedyText = nullptr;
  SplashWindow* splash = nullptr;
  MainWindow* main = nullptr;
  RepertoryPreload* preload = nullptr;
  // Set once the start-up questions (recovery, the command line's case) are
  // done: cases handed over by later starts wait until then.
  bool ready = false;
  // Cases handed over by later starts, in turn; "" only brings the window
  // to the front.
  QStringList handed;
};

// How often a handed-over case looks again whether a dialog still waits.
constexpr int kHandedRetryMs = 300;

// Longest wait at start-up for the window system to put the splash on screen.
constexpr qint64 kSplashExposeWaitMs = 2000;
// How often the splash's bar follows a load on the loading thread.
constexpr int kPreloadProgressMs = 40;

// dat.dat beside the executable, as the main window would name it, read on
// a thread of its own while the windows are made; nothing when there is
// none (the main window then compiles the text sources itself, with the
// splash's bar).
void startPreload(RepertoryPreload& preload) {
  std::error_code failed;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed || exe.empty()) return;
  std::string dir = exe.parent_path().string();
  if (!dir.empty() && dir.back() == '/') dir.pop_back();
  const std::string database = dir + "/dat.dat";
  if (!textfile::exists(database)) return;
  try {
    preload.start(database);
  } catch (const std::system_error&) {
    // No thread to be had: the main window loads the file itself.
  }
}

void buildMainWindow(RunWindows& run);
void openHandedCases(RunWindows& run);

// The branding file read on a thread of its own; read here and now when no
// thread is to be had.
std::future<SplashWindow::Branding> readBrandingAhead(const std::string& path) {
  try {
    return std::async(std::launch::async, [path] { return SplashWindow::readBranding(path); });
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, [path] { return SplashWindow::readBranding(path); });
  }
}

// Calls `next` on the GUI thread once the window is on screen, or after
// kSplashExposeWaitMs at the latest, whichever comes first; once.
class ExposeWaiter : public QObject {
 public:
  ExposeWaiter(QWindow* window, std::function<void()> next) : QObject(window), next_(std::move(next)) {
    window->installEventFilter(this);
    QTimer::singleShot(kSplashExposeWaitMs, this, [this] { fire(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The expose is painted while it is delivered; the next step comes after.
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
      QTimer::singleShot(0, this, [this] { fire(); });
    return false;
  }

 private:
  void fire() {
    if (!next_) return;
    std::function<void()> next = std::move(next_);
    next_ = nullptr;
    deleteLater();
    next();
  }
  std::function<void()> next_;
};

// Runs `next` once `widget`'s window is on screen (at once when it is).
void whenOnScreen(QWidget* widget, std::function<void()> next) {
  QWindow* window = widget->windowHandle();
  if (!window || window->isExposed()) {
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(next));
    return;
  }
  new ExposeWaiter(window, std::move(next));
}

// The splash is on screen: its caption, then the main window once the
// repertory is read; meanwhile the bar follows the load. The splash was
// drawn as it came on screen, and the caption is the window frame's: nothing
// of the splash itself is drawn again here.
void splashShown(RunWindows& run) {
  SplashWindow* splash = run.splash;
  if (!splash || !splash->firstIdle) return;
  QApplication::setApplicationDisplayName(toQString(appTitle));
  splash->setCaption(appTitle);
  splash->firstIdle = 0;

  RepertoryPreload* preload = run.preload;
  if (!preload || !preload->started()) {
    buildMainWindow(run);
    return;
  }
  auto* follow = new QTimer(splash);
  QObject::connect(follow, &QTimer::timeout, splash, [splash, preload] {
    if (preload->maximum() <= 0) return;
    splash->progressBar()->setMaximum(preload->maximum());
    splash->progressBar()->setPosition(preload->position());
  });
  follow->start(kPreloadProgressMs);
  QPointer<QTimer> guard(follow);
  preload->whenDone([&run, guard] {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&run, guard] {
          delete guard.data();
          buildMainWindow(run);
        },
        Qt::QueuedConnection);
  });
}

// The main window with the repertory, in front of the cross workspace; the
// workspace and its arms come after the main window's first picture.
void buildMainWindow(RunWindows& run) {
  SplashWindow* splash = run.splash;
  const MainWindow::Windows others{run.workspace, run.crossResult, run.remedyText, splash};
  try {
    RepertoryPreload* preload = run.preload;
    if (preload && preload->started()) {
      RepertoryPreload::Result loaded = preload->take();
      if (loaded.repertory) {
        // The splash's bar ends full, as after a load of the window's own.
        splash->progressBar()->setMaximum(1);
        splash->progressBar()->setPosition(1);
      }
      run.main = new MainWindow(splash->progressBar(), others,
                                MainWindow::LoadedDatabase{std::move(loaded.repertory), loaded.failure});
    } else {
      run.main = new MainWindow(splash->progressBar(), others);
    }
  } catch (const StartDeclined&) {
    // The user chose not to rebuild a damaged database; the question said why.
    QCoreApplication::exit(1);
    return;
  } catch (const std::exception& error) {
    // Without a repertory there is nothing to work on: say why and end.
    dialogs::messageBox(nullptr, kCaption, toQString(error.what()), dialogs::MsgIcon::Error);
    QCoreApplication::exit(1);
    return;
  }

  // The main window goes on screen first; after its first picture the cross
  // workspace follows behind it, without taking the keyboard from it, and
  // then the workspace's arms, tiled.
  run.main->show();
  splash->endSplash();
  CrossWorkspace* workspace = run.workspace;
  MainWindow* front = run.main;
  whenOnScreen(run.main, [workspace, front] {
    workspace->setAttribute(Qt::WA_ShowWithoutActivating);
    workspace->show();
    workspace->setAttribute(Qt::WA_ShowWithoutActivating, false);
    front->raise();
    workspace->createArms();
    workspace->arrangeArms();
  });
  // A case left unsaved by a run that did not end comes back first.
  offerRecovery(run.main->caseRecovery, run.main->caseFileCommands(), run.main);
  openStartCase(run.main->caseFileCommands(), run.main, startArguments);
  run.ready = true;
  openHandedCases(run);
}

// The main window comes to the front and opens the cases later starts
// handed over, as Open does (with its question for an unsaved case). While
// a dialog waits for the user, the case waits for the dialog.
void openHandedCases(RunWindows& run) {
  if (!run.ready || !run.main || run.handed.isEmpty()) return;
  if (QWidget* dialog = QApplication::activeModalWidget()) {
    dialog->raise();
    dialog->activateWindow();
    QTimer::singleShot(kHandedRetryMs, QCoreApplication::instance(), [&run] { openHandedCases(run); });
    return;
  }
  MainWindow* form = run.main;
  if (form->isMinimized()) form->showNormal();
  form->raise();
  form->activateWindow();
  while (!run.handed.isEmpty() && !QApplication::activeModalWidget()) {
    StartArguments arguments;
    arguments.caseFile = run.handed.takeFirst();
    openStartCase(form->caseFileCommands(), form, arguments);
  }
  if (!run.handed.isEmpty()) openHandedCases(run);
}

int run(QApplication& app, RepertoryPreload& preload, InstanceChannel& instance) {
  helpFileName = "Tarvo.hlp";

  RunWindows windows;
  QObject::connect(&instance, &InstanceChannel::requested, &app, [&windows](const QString& caseFile) {
    windows.handed << caseFile;
    openHandedCases(windows);
  });
  exeDir = executableDirectory();
  // The branding file is read, and its picture decoded, while the hidden
  // windows are made.
  std::future<SplashWindow::Branding> branding = readBrandingAhead(exeDir + "/logo.uxp");
  windows.workspace = new CrossWorkspace();
  windows.crossResult = new CrossResultWindow();

  windows.remedyText = new RemedyTextWindow();

  // The file read ahead has to be the one the main window names; else it
  // loads that one itself.
  if (preload.started() && preload.path() != exeDir + "/dat.dat") preload.take();
  windows.preload = &preload;
  windows.splash = new SplashWindow(branding.get());

  whenOnScreen(windows.splash, [&windows] { splashShown(windows); });
  const int status = app.exec();
  instance.close();
  Repertory::skipTeardownFromNowOn();  // the process ends below
  exportRemedyListAtExit(windows.main ? windows.main->dataRoot.get() : nullptr);

  // The main window first (it writes dat.dat and frees the repertory), then
  // the others in the reverse order of their creation.
  delete windows.main;
  delete windows.splash;
  delete windows.remedyText;
  delete windows.crossResult;
  delete windows.workspace;
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer without a window system.
  QStringList rawArguments;
  for (int i = 1; i < argc; ++i) rawArguments << QString::fromLocal8Bit(argv[i]);
  const StartArguments::Action action = parseStartArguments(rawArguments).action;
  if (action == StartArguments::Action::Help) {
    std::fputs(startUsage().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (action == StartArguments::Action::Version) {
    std::printf("tarvo %s\n", TARVO_VERSION);
    return 0;
  }
  // One program per user: a later start hands its case over and ends.
  InstanceChannel instance;
  const bool first = instance.takeLock();
  // The font configuration, which the first text needs, is read while Qt
  // loads its libraries and connects to the window system.
  RepertoryPreload preload;
  FontSetup fonts;
  if (first) fonts.start();
  // A display that cannot be reached is said so, rather than ending in
  // Qt's abort.
  if (displayUnreachable()) {
    const char* display = std::getenv("DISPLAY");
    if (display && display[0])
      std::fprintf(stderr, "tarvo: cannot connect to the X server of display \"%s\"\n", display);
    else
      std::fputs("tarvo: no display to show the windows on: DISPLAY is not set\n", stderr);
    return 1;
  }
  TarvoApplication app(argc, argv);
  // The interface is Russian: the toolkit's own texts (file dialogs, their
  // buttons, the text boxes' context menus) are shown in Russian as well.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&toolkitTexts);
  startArguments = parseStartArguments(QCoreApplication::arguments().mid(1));
  if (!first) {
    if (!startArguments.message.isEmpty()) {
      std::fprintf(stderr, "tarvo: %s\n", startArguments.message.toLocal8Bit().constData());
      return 2;
    }
    const QString caseFile =
        startArguments.caseFile.isEmpty() ? QString() : QFileInfo(startArguments.caseFile).absoluteFilePath();
    switch (instance.handOver(caseFile)) {
      case InstanceChannel::HandOver::Done:
        return 0;
      case InstanceChannel::HandOver::Lock:
        // The other program has ended: this one is the first now.
        instance.listen();
        break;
      case InstanceChannel::HandOver::NoAnswer:
        // The running program does not answer: this one runs on its own,
        // leaving that program's socket alone.
        std::fputs("tarvo: the running program does not answer; starting another one\n", stderr);
        break;
    }
  } else {
    instance.listen();
  }
  // The repertory is read while the windows are made. Started before Qt, the
  // read slowed Qt's loading of its libraries by more than it gained: each
  // library Qt maps into the process waits for the memory the reading
  // thread is filling at that moment.
  startPreload(preload);
  installTarvoIcon();
  fonts.wait();
  // The program ends only when a window tells it to (exit check).
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    return run(app, preload, instance);
  } catch (const std::exception& error) {
    // An error before or around the message loop (a picture in the branding
    // file that is no bitmap, a window that cannot be made).
    dialogs::messageBox(nullptr, kCaption, toQString(error.what()), dialogs::MsgIcon::Error);
    return 1;
  }
}
