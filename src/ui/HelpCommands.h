// The help commands of the main window: the help file at its contents, the
// Gibson topic, the web page and the About box.
//
// A new command of the "?" menu goes here: make its action in the
// constructor (actions::make, owned by the window, named by objectName),
// connect it, and put its name into the main window's menu layout.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class HelpViewer;
class QWidget;
class Repertory;
class SplashWindow;

namespace commands {

// Topics of the help file, by their anchors.
extern const QString kContentsTopic;  // "СОДЕРЖАНИЕ"
extern const QString kGibsonTopic;    // "Соответствие препаратов по Гибсону"

// The help file's name beside the executable.
inline constexpr const char* kHelpFile = "Tarvo.html";
// The sound of the About box, beside the executable.
inline constexpr const char* kAboutSound = "Utopia Default.wav";

// The remedy index (analysis/remedyindex.h) as an HTML page (the generated
// Gibson topic).
QString gibsonIndexHtml(const Repertory& root);

}  // namespace commands

class HelpCommands : public QObject {
  Q_OBJECT

 public:
  // Makes the actions helpAction, gibsonAction, webPageAction and
  // aboutAction, owned by `window`, the parent of the help window. The
  // splash window serves as the About box; it may be null.
  HelpCommands(const Repertory& repertory, SplashWindow* splash, QWidget* window);

  // The help file at its contents, and the Gibson topic.
  void showHelpContents();
  void showGibsonIndex();
  void openWebPage();
  void showAbout();

  // Opens the help file beside the executable at a topic (empty: its top).
  void showHelpTopic(const QString& topic);
  // The help window; created on first use.
  HelpViewer* helpViewer();
  // Where the help window goes the first time (its place is kept after).
  void setWindowPlacement(std::function<void(QWidget*)> firstPlace) { firstPlace_ = std::move(firstPlace); }

 private:
  const Repertory& repertory_;
  SplashWindow* splash_;
  QWidget* window_;
  HelpViewer* help_ = nullptr;
  std::function<void(QWidget*)> firstPlace_;
};
