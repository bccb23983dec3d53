// Program entry: the windows of the run in their order, the first idle tick
// that loads the repertory behind the splash window, and the end of the run.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <exception>
#include <string>

#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/SplashWindow.h"
#include "ui/RemedyTextWindow.h"
#include "ui/MainWindow.h"
#include "ui/CaseRecovery.h"
#include "ui/appicon.h"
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
// and lives until the process ends; the main window comes at the first idle
// tick, after the others.
struct RunWindows {
  CrossWorkspace* workspace = nullptr;
  CrossResultWindow* crossResult = nullptr;
  RemedyTextWindow* remedyText = nullptr;
  SplashWindow* splash = nullptr;
  MainWindow* main = nullptr;
};

// Longest wait at start-up for the window system to put the splash on screen.
constexpr qint64 kSplashExposeWaitMs = 2000;

// The first idle tick: the repertory is loaded or compiled while the splash
// window shows its progress, then the main window replaces the splash.
void firstIdleTick(RunWindows& run) {
  SplashWindow* splash = run.splash;
  if (!splash || !splash->firstIdle) return;
  // The load below blocks the event loop, so the splash has to be on screen
  // before it starts. A window system may map the window only a few round
  // trips after show(); until then a paint goes nowhere and the user would
  // look at an empty frame for the whole load.
  static QElapsedTimer sinceStart;
  if (!sinceStart.isValid()) sinceStart.start();
  QWindow* splashWindow = splash->windowHandle();
  if (splashWindow && !splashWindow->isExposed() && sinceStart.elapsed() < kSplashExposeWaitMs) {
    QTimer::singleShot(10, QCoreApplication::instance(), [&run] { firstIdleTick(run); });
    return;
  }
  QApplication::setApplicationDisplayName(toQString(appTitle));
  splash->setCaption(appTitle);
  splash->firstIdle = 0;
  splash->repaint();

  try {
    run.main = new MainWindow(splash->progressBar(), {run.workspace, run.crossResult, run.remedyText, splash});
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

  // The cross workspace, tiled, goes on screen behind the main window.
  run.workspace->show();
  run.workspace->arrangeArms();

  run.main->show();
  splash->endSplash();
  // A case left unsaved by a run that did not end comes back first.
  offerRecovery(run.main);
  openStartCase(run.main, startArguments);
}

int run(QApplication& app) {
  helpFileName = "Tarvo.hlp";

  RunWindows windows;
  windows.workspace = new CrossWorkspace();
  windows.workspace->createArms();
  windows.crossResult = new CrossResultWindow();

  windows.remedyText = new RemedyTextWindow();

  exeDir = executableDirectory();
  windows.splash = new SplashWindow(exeDir);

  QTimer::singleShot(0, &app, [&windows] { firstIdleTick(windows); });
  const int status = app.exec();
  Repertory::skipTeardownFromNowOn();  // the process ends below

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
  TarvoApplication app(argc, argv);
  // The interface is Russian: the toolkit's own texts (file dialogs, their
  // buttons, the text boxes' context menus) are shown in Russian as well.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&toolkitTexts);
  startArguments = parseStartArguments(QCoreApplication::arguments().mid(1));
  installTarvoIcon();
  // The program ends only when a window tells it to (exit check).
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    return run(app);
  } catch (const std::exception& error) {
    // An error before or around the message loop (a picture in the branding
    // file that is no bitmap, a window that cannot be made).
    dialogs::messageBox(nullptr, kCaption, toQString(error.what()), dialogs::MsgIcon::Error);
    return 1;
  }
}
