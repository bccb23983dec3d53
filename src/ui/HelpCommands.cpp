/*
 * Carries the help commands of a window: it creates their actions, opens the help file at a topic,
 * opens the web page and shows the About box. Both topic commands go through one path that sets
 * the file name, creates the viewer on first use and asks it for the topic. The viewer gets a hook
 * that generates the Gibson page from the repertory instead of taking it from the file.
 */
#include "ui/HelpCommands.h"

#include "ui/PlaceKeeper.h"

#include <QAction>
#include <QWidget>
#include <vector>

#include "analysis/remedyindex.h"
#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "ui/Actions.h"
#include "ui/SplashWindow.h"
#include "ui/appvalues.h"

namespace commands {

// The generated Gibson page links back to this anchor by its literal text, so the two must be
// changed together.
const QString kContentsTopic = QStringLiteral("СОДЕРЖАНИЕ");
// Serves as the key as well: the hook in helpViewer() generates the page only for an anchor equal
// to this string.
const QString kGibsonTopic = QStringLiteral("Соответствие препаратов по Гибсону");

// Builds the whole page as one string. An empty index still gives a valid page, with a total of 0
// and a table holding just its heading row.
QString gibsonIndexHtml(const Repertory& root) {
  const std::vector<RemedyGrades> index = remedyGradeIndex(root);
  QString html;
  html += QStringLiteral(
      "<html><head><meta charset=\"utf-8\"><title>Соответствие препаратов по Гибсону</title></head><body>"
      "<h2>Соответствие препаратов по Гибсону</h2>"
      "<p>Препараты репертория в алфавитном порядке. Для каждого препарата указано, в скольких рубриках "
      "и подрубриках он встречается с оценкой 1, 2, 3 и 4.</p>"
      "<p><a href=\"#СОДЕРЖАНИЕ\">Содержание справки</a></p>");
  html += QStringLiteral("<p>Всего препаратов: %1</p>").arg(index.size());
  html += QStringLiteral(
      "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
      "<tr><th>Препарат</th><th>1</th><th>2</th><th>3</th><th>4</th></tr>");
  for (const RemedyGrades& remedy : index) {
    // The name is data going into markup, so it is escaped; the counts are plain numbers and need
    // no escaping.
    html += QStringLiteral("<tr><td>") + toQString(remedy.name).toHtmlEscaped() + QStringLiteral("</td>");
    // One cell for each entry of byGrade, in its order, so the entries must match the four
    // headings 1 to 4 above.
    for (int32_t n : remedy.byGrade) html += QStringLiteral("<td align=\"right\">%1</td>").arg(n);
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table></body></html>");
  return html;
}

}  // namespace commands

// The window is the QObject parent and deletes this object with itself. The connections below use
// this object as context, so they end when it does.
HelpCommands::HelpCommands(const Repertory& repertory, SplashWindow* splash, QWidget* window)
    : QObject(window), repertory_(repertory), splash_(splash), window_(window) {
  setObjectName(QStringLiteral("HelpCommands"));
  QAction* help = actions::make(window, "helpAction", QStringLiteral("Помощь"), QStringLiteral("F1"), QString(), "help");
  QAction* gibson = actions::make(window, "gibsonAction", QStringLiteral("Соответствие по Гибсону"),
                                  QStringLiteral("Ctrl+Alt+G"), QString(), "gibson");
  QAction* web = actions::make(window, "webPageAction", QStringLiteral("WWW-страница"), QString(), QString(), "web");
  QAction* about = actions::make(window, "aboutAction", QStringLiteral("О программе"), QStringLiteral("Ctrl+Shift+F1"),
                                 QString(), "about");
  connect(help, &QAction::triggered, this, [this] { showHelpContents(); });
  connect(gibson, &QAction::triggered, this, [this] { showGibsonIndex(); });
  connect(web, &QAction::triggered, this, [this] { openWebPage(); });
  connect(about, &QAction::triggered, this, [this] { showAbout(); });
}

HelpViewer* HelpCommands::helpViewer() {
  // Later calls return the same viewer, so the hook and the place keeper are set up once.
  if (!help_) {
    help_ = new HelpViewer(window_);
    new PlaceKeeper(help_, QStringLiteral("help"), firstPlace_);
    // The page is built anew at each call and not stored. The lambda captures this object, which
    // must therefore still exist whenever the viewer calls it.
    help_->topicHtml = [this](const QString& anchor) {
      if (anchor == commands::kGibsonTopic) return commands::gibsonIndexHtml(repertory_);
      // An empty string means that there is no generated page for this anchor.
      return QString();
    };
  }
  return help_;
}

void HelpCommands::showHelpTopic(const QString& topic) {
  // Worked out from exeDir on each call, before the viewer is asked for the topic that is read
  // from this path.
  helpFileName = exeDir + "/" + commands::kHelpFile;
  helpViewer()->showTopic(fromNativePath(helpFileName), topic);
}

void HelpCommands::showHelpContents() { showHelpTopic(commands::kContentsTopic); }

void HelpCommands::showGibsonIndex() { showHelpTopic(commands::kGibsonTopic); }

void HelpCommands::openWebPage() {
  const QString address = QString::fromUtf8(TARVO_WEB_PAGE);
  // The message carries the address, so the user can still read it when the browser does not open.
  dialogs::shellOpenOrShow(window_, address, QStringLiteral("Тарво"),
                           QStringLiteral("Не удалось открыть страницу в браузере. Её адрес:\n") + address);
}

void HelpCommands::showAbout() {
  // Silent when the sound file is not beside the executable.
  dialogs::playSound(fromNativePath(exeDir + "/" + commands::kAboutSound));
  // Without a splash window only the sound is played.
  if (splash_) splash_->showAbout();
}
