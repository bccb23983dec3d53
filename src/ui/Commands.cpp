/*
 * Builds the main window's menu items and its two tool bars, and runs the commands behind them:
 * case files, the remedy report, the cross and analysis windows, help, layout and font sizes. A
 * menu action and the tool buttons for the same command end in the same method, so a rule kept
 * there holds for both routes. The object is a child of the main window and reaches the other
 * windows through it; the analysis window and the help viewer are made on first use. Commands that
 * drop case lines ask mayLoseLines first. The menu items must exist before the application-wide
 * event filter goes in, because the filter reads the hints action.
 */
#include "ui/Commands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

#include "analysis/caseanalysis.h"
#include "analysis/casefile.h"
#include "analysis/caseengine.h"
#include "analysis/remedyindex.h"
#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/AnalysisWindow.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/CaseTable.h"
#include "ui/Icons.h"
#include "ui/SplashWindow.h"
#include "ui/RemedyTextWindow.h"
#include "ui/SearchWindow.h"
#include "ui/MainWindow.h"
#include "ui/cross/CrossWorkspace.h"
#include "ui/appvalues.h"

namespace commands {

// The link in gibsonIndexHtml spells this anchor out again, so the two texts must be changed
// together.
const QString kContentsTopic = QStringLiteral("СОДЕРЖАНИЕ");
// Doubles as a key: the callback set in helpViewer compares the requested anchor with this text to
// decide whether to generate the page.
const QString kGibsonTopic = QStringLiteral("Соответствие препаратов по Гибсону");

namespace {

// The static lives inside the function, so it is built on first use and does not depend on the
// order in which globals are initialised. The reference lets the setter and choosePrinter share
// one object.
PrinterChoice& printerChoice() {
  static PrinterChoice choice;
  return choice;
}

// An installed choice decides first, even in test mode. Without one, test mode refuses at once, so
// that no modal dialog waits for a user. False means the caller must not print.
bool choosePrinter(QPrinter& printer, QWidget* parent) {
  if (printerChoice()) return printerChoice()(printer, parent);
  if (dialogs::testing::testMode()) return false;
  QPrintDialog dialog(&printer, parent);
  return dialogs::execDialog(dialog) == QDialog::Accepted;
}

}  // namespace

// An empty choice removes the installed one, and choosePrinter goes back to its own dialog.
void setPrinterChoice(PrinterChoice choice) { printerChoice() = std::move(choice); }

// A hint may hold a short and a long text divided by a bar. "Print|Print the list" gives "Print
// the list", a hint without a bar comes back whole, and "Print|" gives an empty string. Only the
// first bar divides: "a|b|c" gives "b|c".
QString longHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

// Builds the whole page as one string from the grade counts of the repertory tree. Nothing is
// cached, so each call walks the index again.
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
    // The name is escaped because it goes into markup. It is joined with plus signs and not
    // through arg, so a percent sign followed by a digit in a name is not taken for a placeholder.
    html += QStringLiteral("<tr><td>") + toQString(remedy.name).toHtmlEscaped() + QStringLiteral("</td>");
    // One cell for each entry of byGrade, in its order; the header row above has columns for
    // grades 1 to 4, so the two must stay in step.
    for (int32_t n : remedy.byGrade) html += QStringLiteral("<td align=\"right\">%1</td>").arg(n);
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table></body></html>");
  return html;
}

}  // namespace commands

namespace {

const QString kCaption = QStringLiteral("Тарво");

}  // namespace

// ---------------------------------------------------------------------------
// Construction

Commands::Commands(MainWindow* form) : QObject(form), form_(form) {
  setObjectName(QStringLiteral("Commands"));
  buildMenuItems();
  buildToolBars();
  // These options live as long as the object: saveReport changes the filter index and the file
  // name in place, and the next report starts from them.
  SaveReportDialog.filter = toQString(RemedyTextWindow::kReportFilter);
  SaveReportDialog.title = toQString(RemedyTextWindow::kReportDialogTitle);
  SaveReportDialog.defaultExt = QStringLiteral("txt");
  SaveReportDialog.overwritePrompt = true;
  // On the application object the filter sees the events of widgets in every window, not only
  // those of the main one.
  qApp->installEventFilter(this);
}

// Lets the menu keys work while one of these windows is active. It is a separate call because a
// window that does not exist yet is skipped without notice; the analysis window gets its keys in
// analysisWindow.
void Commands::shareShortcuts() {
  shareShortcutsWith(form_->windows().remedyText);
  shareShortcutsWith(form_->windows().workspace);
}

Commands::~Commands() = default;

// Looks only among the direct children, where the constructor's parent argument puts the object.
// The result is null for a null window and for one whose Commands has not been built yet.
Commands* Commands::of(const MainWindow* form) {
  return form ? form->findChild<Commands*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void Commands::buildMenuItems() {
  // The main window is the parent of each action and so deletes it. An empty shortcut or hint and
  // a null picture are left unset.
  auto make = [this](const char* name, const QString& caption, const QString& shortcut, const QString& hint,
                     const char* picture) {
    auto* action = new QAction(caption, form_);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!hint.isEmpty()) {
      action->setToolTip(hint);
      // The status tip makes Qt send a StatusTip event when the pointer is over the item;
      // eventFilter turns it into the status line message.
      action->setStatusTip(hint);
    }
    if (picture) action->setIcon(icons::named(QString::fromLatin1(picture)));
    return action;
  };
  auto separator = [this](const char* name) {
    auto* action = new QAction(form_);
    action->setObjectName(QString::fromLatin1(name));
    action->setSeparator(true);
    return action;
  };
  // Items are placed around those the window made itself, in menu order.
  auto insert = [](QMenu* menu, QAction* before, QAction* action) {
    // With no anchor, or one that is not in this menu, the item goes to the end, so a missing
    // window action costs the position but not the command.
    if (before && menu->actions().contains(before))
      menu->insertAction(before, action);
    else
      menu->addAction(action);
  };

  // "Файл"
  QMenu* file = form_->fileMenu;
  newCaseAction = make("newCaseAction", QStringLiteral("Новый"), QStringLiteral("Ctrl+N"), QString(), "new");
  openCaseAction = make("openCaseAction", QStringLiteral("Открыть"), QStringLiteral("Ctrl+O"),
                  QStringLiteral("Открыть ранее сохраненный случай"), "open");
  saveReportAction = make("saveReportAction", QStringLiteral("Сохранить отчет"), QStringLiteral("Ctrl+F2"),
                        QStringLiteral("Сохранить в файл результат реперторизации в виде отчета"), "report");
  reportSeparator = separator("reportSeparator");
  printAction = make("printAction", QStringLiteral("Печать"), QStringLiteral("Ctrl+P"),
                     QStringLiteral("Печать текущего случая"), "print");
  // Inserting before the same anchor keeps the order of the calls: New, then Open, then the
  // window's own Save. The three inserts before Exit below work the same way.
  insert(file, form_->saveCaseAction, newCaseAction);
  insert(file, form_->saveCaseAction, openCaseAction);
  insert(file, form_->exitAction, saveReportAction);
  insert(file, form_->exitAction, reportSeparator);
  insert(file, form_->exitAction, printAction);
  if (form_->saveCaseAction) form_->saveCaseAction->setIcon(icons::named(QStringLiteral("save")));
  if (form_->exitAction) form_->exitAction->setIcon(icons::named(QStringLiteral("exit")));

  // "Правка"
  QMenu* edit = form_->editMenu;
  copyAction = make("copyAction", QStringLiteral("Копировать"), QStringLiteral("Ctrl+C"),
                             QStringLiteral("Скопировать выделенный текст в буфер обмена"), "copy");
  selectAllAction = make("selectAllAction", QStringLiteral("Выделить все"), QStringLiteral("Ctrl+A"),
                       QStringLiteral("Выделить весь текст"), "select-all");
  // Taken before anything is inserted, so Copy and Select All both land ahead of the old first
  // item and in that order. In an empty menu it is null and both are appended.
  QAction* firstEdit = edit->actions().isEmpty() ? nullptr : edit->actions().front();
  insert(edit, firstEdit, copyAction);
  insert(edit, firstEdit, selectAllAction);
  if (form_->clearAction) form_->clearAction->setIcon(icons::named(QStringLiteral("clear")));
  searchAction = make("searchAction", QStringLiteral("Поиск по словам…"), QStringLiteral("Ctrl+F"),
                      QStringLiteral("Поиск симптомов по словам во всем репертории"), "search");
  edit->addAction(searchAction);

  // "Просмотр": the cross item stands with the methods but is no radio item.
  QMenu* view = form_->viewMenu;
  crossAction = make("crossAction", QStringLiteral("Реперторизация по кресту"), QStringLiteral("Ctrl+Alt+K"), QString(),
                   "cross");
  crossSeparator = separator("crossSeparator");
  gibsonAction = make("gibsonAction", QStringLiteral("Соответствие по Гибсону"), QStringLiteral("Ctrl+Alt+G"), QString(),
                    "gibson");
  // Never seen by the user; its check mark holds the layout state. toggleBrowser passes it to
  // applyLayout as browserShown, so checked means that the browser is shown.
  browserHiddenAction = make("browserHiddenAction", QStringLiteral("Просмотр результата"), QString(), QString(), nullptr);
  browserHiddenAction->setCheckable(true);
  browserHiddenAction->setVisible(false);
  view->addAction(crossAction);
  view->addAction(crossSeparator);
  view->addAction(gibsonAction);
  view->addAction(browserHiddenAction);

  // "Вид"
  QMenu* show = form_->showMenu;
  largeToolBarAction = make("largeToolBarAction", QStringLiteral("Большие кнопки"), QStringLiteral("Alt+B"), QString(),
                            nullptr);
  largeToolBarAction->setCheckable(true);
  // Ctrl+Alt+T is the method "Треножник Геринга"; the hints have a key of their own.
  hintsAction = make("hintsAction", QStringLiteral("Показывать подсказки"), QStringLiteral("Ctrl+Alt+H"), QString(),
                     nullptr);
  hintsAction->setCheckable(true);
  // Done before the connection below, and setChecked does not emit triggered in any case, so
  // applyHints does not run during construction.
  hintsAction->setChecked(true);
  // A hidden menu item would answer no key here, so the layout switch lives
  // on the window itself, out of the menu.
  layoutSwitchAction = make("layoutSwitchAction", QStringLiteral("Окно выбора"), QStringLiteral("Ctrl+R"), QString(), nullptr);
  // Adding the action to the window makes its key work there; keyedActions also finds it by this
  // route, since no menu holds it.
  form_->addAction(layoutSwitchAction);
  remediesAction = make("remediesAction", QStringLiteral("Препараты"), QStringLiteral("Alt+P"), QString(), "list");
  fontSizesAction = make("fontSizesAction", QStringLiteral("Размер шрифтов..."), QString(), QString(), "fonts");
  insert(show, form_->treeModeAction, largeToolBarAction);
  insert(show, form_->treeModeAction, hintsAction);
  insert(show, form_->treeModeAction, remediesAction);
  show->addAction(fontSizesAction);

  // "?"
  QMenu* help = form_->helpTopMenu;
  helpAction = make("helpAction", QStringLiteral("Помощь"), QStringLiteral("F1"), QString(), "help");
  webPageAction = make("webPageAction", QStringLiteral("WWW-страница"), QString(), QString(), "web");
  aboutAction = make("aboutAction", QStringLiteral("О программе"), QStringLiteral("Ctrl+Shift+F1"), QString(), "about");
  help->addAction(helpAction);
  help->addAction(webPageAction);
  help->addAction(aboutAction);

  // The analysis of the case: its window stands with the other views of the
  // result, its save and print with the report's in "Файл".
  analysisAction = make("analysisAction", QStringLiteral("Анализ случая"), QStringLiteral("Ctrl+Alt+A"),
                        QStringLiteral("Результат реперторизации: диаграмма и таблица препаратов"), "analysis");
  saveAnalysisAction = make("saveAnalysisAction", QStringLiteral("Сохранить анализ…"), QStringLiteral("Ctrl+Shift+F2"),
                            QStringLiteral("Сохранить анализ случая в PDF, RTF, HTML или CSV"), "report");
  printAnalysisAction = make("printAnalysisAction", QStringLiteral("Печать анализа…"), QStringLiteral("Ctrl+Shift+P"),
                             QStringLiteral("Напечатать анализ случая"), "print");
  // Anchored on items placed earlier, so this block must stay after them. The analysis item lands
  // between the cross and its separator, saving the analysis follows saving the report, and
  // printing it follows printing the report.
  insert(view, crossSeparator, analysisAction);
  insert(file, reportSeparator, saveAnalysisAction);
  insert(file, form_->exitAction, printAnalysisAction);
  connect(analysisAction, &QAction::triggered, this, [this] { showAnalysis(); });
  connect(saveAnalysisAction, &QAction::triggered, this, [this] { saveAnalysis(); });
  connect(printAnalysisAction, &QAction::triggered, this, [this] { printAnalysis(); });
  // Nothing to save or print for a case without lines.
  saveAnalysisAction->setEnabled(false);
  printAnalysisAction->setEnabled(false);
  // The window must already have its caseEvents when this object is built. The line count is read
  // from the engine at each change, so the two items follow opening and clearing as well as single
  // marks.
  connect(form_->caseEvents.get(), &CaseEvents::caseChanged, this, [this] {
    const bool any = form_->caseEvents->engine().lineCount() > 0;
    saveAnalysisAction->setEnabled(any);
    printAnalysisAction->setEnabled(any);
  });

  connect(newCaseAction, &QAction::triggered, this, [this] { newCase(); });
  connect(openCaseAction, &QAction::triggered, this, [this] { openCase(); });
  connect(saveReportAction, &QAction::triggered, this, [this] { saveReport(); });
  connect(printAction, &QAction::triggered, this, [this] { printReport(); });
  connect(copyAction, &QAction::triggered, this, [this] { copyReport(); });
  connect(selectAllAction, &QAction::triggered, this, [this] { selectReportText(); });
  connect(searchAction, &QAction::triggered, this, [this] { form_->showSearchWindow(); });
  connect(crossAction, &QAction::triggered, this, [this] { showCrossWorkspace(); });
  connect(gibsonAction, &QAction::triggered, this, [this] { showGibsonIndex(); });
  // The signal triggered comes from a user's click or from trigger(), not from setChecked. Code
  // that changes one of these check marks directly must also apply the effect itself.
  connect(largeToolBarAction, &QAction::triggered, this, [this](bool checked) { applyToolBars(checked); });
  connect(hintsAction, &QAction::triggered, this, [this](bool checked) { applyHints(checked); });
  connect(layoutSwitchAction, &QAction::triggered, this, [this] { toggleBrowser(); });
  connect(remediesAction, &QAction::triggered, this, [this] { form_->browser->showRemedies(); });
  connect(fontSizesAction, &QAction::triggered, this, [this] { chooseFontSizes(); });
  connect(helpAction, &QAction::triggered, this, [this] { showHelpContents(); });
  connect(webPageAction, &QAction::triggered, this, [this] { openWebPage(); });
  connect(aboutAction, &QAction::triggered, this, [this] { showAbout(); });
}

void Commands::buildToolBars() {
  struct Button {
    // Address of the member that receives the finished button, so that one loop can fill all the
    // named fields.
    QToolButton** field;
    const char* name;
    const char* picture;
    QString caption;  // large bar only
    QString hint;
    std::function<void()> command;
  };
  // Each command is written once and used in both tables, so the small and the large button of a
  // pair cannot drift apart.
  auto cross = [this] { showCrossWorkspace(); };
  auto print = [this] { printReport(); };
  auto clear = [this] { clearMainMarks(); };
  auto gibson = [this] { showGibsonIndex(); };
  auto open = [this] { openCase(); };
  auto save = [this] { saveCase(); };
  auto report = [this] { saveReport(); };
  auto remedies = [this] { form_->browser->showRemedies(); };
  auto help = [this] { showHelpContents(); };
  auto analysis = [this] { showAnalysis(); };
  auto exit = [this] { form_->exitProgram(); };
  auto search = [this] { form_->showSearchWindow(); };

  const Button small[] = {
      {&crossSmallButton, "crossSmallButton", "cross", {}, QStringLiteral("Реперторизация по Кресту Святого Андрея"), cross},
      {&printSmallButton, "printSmallButton", "print", {}, QStringLiteral("Печатать список препаратов"), print},
      {&clearSmallButton, "clearSmallButton", "clear", {}, QStringLiteral("Отменить выбор всех симптомов"),
       clear},
      {&searchSmallButton, "searchSmallButton", "search", {}, QStringLiteral("Поиск по словам"), search},
      {&gibsonSmallButton, "gibsonSmallButton", "gibson", {}, QStringLiteral("Соответствие препаратов по Гибсону"), gibson},
      {&openSmallButton, "openSmallButton", "open", {}, QStringLiteral("Открыть случай"), open},
      {&saveSmallButton, "saveSmallButton", "save", {}, QStringLiteral("Сохранить случай"), save},
      {&reportSmallButton, "reportSmallButton", "report", {}, QStringLiteral("Сохранить список препаратов"), report},
      {&remediesSmallButton, "remediesSmallButton", "list", {}, QStringLiteral("Показать список препаратов"),
       remedies},
      {&analysisSmallButton, "analysisSmallButton", "analysis", {}, QStringLiteral("Показать анализ случая"), analysis},
      {&helpSmallButton, "helpSmallButton", "help", {}, QStringLiteral("Помощь"), help},
      {&exitSmallButton, "exitSmallButton", "exit", {}, QStringLiteral("Выход из программы"), exit},
  };
  const Button large[] = {
      {&crossLargeButton, "crossLargeButton", "cross", QStringLiteral("Крест\nСв.Андрея"),
       QStringLiteral("Реперторизация по Кресту Святого Андрея"), cross},
      {&printLargeButton, "printLargeButton", "print", QStringLiteral("Печать"), QStringLiteral("Печать списка препаратов"),
       print},
      {&clearLargeButton, "clearLargeButton", "clear", QStringLiteral("Очистить"),
       QStringLiteral("Сброс всех выделенных объектов"), clear},
      {&searchLargeButton, "searchLargeButton", "search", QStringLiteral("Поиск"),
       QStringLiteral("Поиск симптомов по словам во всем репертории"), search},
      {&gibsonLargeButton, "gibsonLargeButton", "gibson", QStringLiteral("Препараты"),
       QStringLiteral("Соответствие препаратов по Гибсону"), gibson},
      {&openLargeButton, "openLargeButton", "open", QStringLiteral("Открыть"), QStringLiteral("Открыть случай"), open},
      {&saveLargeButton, "saveLargeButton", "save", QStringLiteral("Сохранить"), QStringLiteral("Сохранить случай в файл"),
       save},
      {&reportLargeButton, "reportLargeButton", "report", QStringLiteral("Отчет"),
       QStringLiteral("Сохранить список препаратов в файл"), report},
      {&remediesLargeButton, "remediesLargeButton", "list", QStringLiteral("Список"), QStringLiteral("Показать список препаратов"),
       remedies},
      {&analysisLargeButton, "analysisLargeButton", "analysis", QStringLiteral("Анализ"),
       QStringLiteral("Анализ случая: диаграмма и таблица препаратов"), analysis},
      {&helpLargeButton, "helpLargeButton", "help", QStringLiteral("Помощь"),
       QStringLiteral("Помощь по программе и справочные данные"), help},
      {&exitLargeButton, "exitLargeButton", "exit", QStringLiteral("Выход"), QStringLiteral("Выход из программы"), exit},
  };

  // The count is passed separately because the array arrives as a plain pointer. The layout and
  // the buttons become children of the panel, which owns them.
  auto fill = [this](QWidget* panel, const Button* buttons, std::size_t n, bool big) {
    auto* row = new QHBoxLayout(panel);
    // With the button sizes below, a large row needs 56 + 1 + 1 = 58 pixels of height and a small
    // one 22 + 5 + 5 = 32.
    row->setContentsMargins(4, big ? 1 : 5, 4, big ? 1 : 5);
    row->setSpacing(big ? 2 : 1);
    for (std::size_t i = 0; i < n; ++i) {
      const Button& b = buttons[i];
      auto* button = new QToolButton(panel);
      button->setObjectName(QString::fromLatin1(b.name));
      button->setAutoRaise(true);
      // A click leaves the keyboard focus where it was, so the user can go on moving through a
      // grid with the keys.
      button->setFocusPolicy(Qt::NoFocus);
      button->setToolTip(b.hint);
      // With a status tip set, the Enter and Leave branch of eventFilter skips the button, and its
      // hint comes from the StatusTip event alone.
      button->setStatusTip(b.hint);
      if (big) {
        button->setFixedSize(60, 56);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setIcon(icons::named(QString::fromLatin1(b.picture)));
        button->setText(b.caption);
      } else {
        button->setFixedSize(22, 22);
        button->setIconSize(QSize(16, 16));
        button->setIcon(icons::named(QString::fromLatin1(b.picture)));
      }
      connect(button, &QToolButton::clicked, this, b.command);
      *b.field = button;
      row->addWidget(button);
    }
    // The stretch takes the spare width, which keeps the buttons together at the start of the row.
    row->addStretch(1);
  };
  fill(form_->smallToolBar, small, std::size(small), false);
  fill(form_->largeToolBar, large, std::size(large), true);
  // Agrees with largeToolBarAction, which starts unchecked.
  applyToolBars(false);
}

// ---------------------------------------------------------------------------
// Case files

bool Commands::saveCase() { return form_->saveCase(); }

namespace {

const QString kUnsavedQuestion = QStringLiteral("Текущий случай не сохранен. Сохранить в файл?");

}  // namespace

// Returns true when the caller may go on. The user is asked only if the case is unsaved and at
// least one line carries one of the given bits. No gives up the lines and returns true, Cancel
// returns false, and Yes returns the result of the save.
bool Commands::mayLoseLines(int32_t bits) {
  if (form_->caseSaved()) return true;
  const CaseEngine& engine = form_->caseEvents->engine();
  bool any = false;
  // The loop stops at the first matching line. With only the main window's bit given, a line
  // marked solely through other bits does not count and raises no question.
  for (int32_t i = 0; i < engine.lineCount() && !any; ++i) any = (engine.line(i)->mark & bits) != 0;
  if (!any) return true;
  const dialogs::MsgAnswer answer = form_->askToSaveCase(kUnsavedQuestion);
  if (answer == dialogs::MsgAnswer::Cancel) return false;
  // A save that was cancelled or failed keeps the case in the window.
  return answer != dialogs::MsgAnswer::Yes || saveCase();
}

// With all 32 bits set, a line with any mark at all counts; a line whose mark is 0 still does not.
bool Commands::mayReplaceCase() { return mayLoseLines(~int32_t{0}); }

void Commands::newCase() {
  // The same question as Open; only a case that was kept or given up goes.
  if (!mayReplaceCase()) return;
  // A reference into the save dialog's options, so the next save offers the default name in the
  // folder used last: "/cases/old" becomes "/cases/" plus the default name. Without a slash the
  // default name stands alone.
  QString& name = form_->saveDialog.fileName;
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  name = (slash >= 0 ? name.left(slash + 1) : QString()) + toQString(defaultCaseName);
  if (form_->caseNameLabel) form_->caseNameLabel->setText(toQString(defaultCaseName));
  form_->setWindowTitle(form_->caseNameLabel ? form_->caseNameLabel->text() : toQString(defaultCaseName));
  // An empty file name also makes analysisHeading fall back to the default case name.
  form_->caseEvents->setFileName({});
  // While a link is set, analysisHeading takes its heading from it, so a link left here would put
  // the old consultation's heading on the new case.
  form_->consultationLink.reset();
  form_->clearMainLines();
}

// Asks only about lines marked in the main window. Unlike newCase, it leaves the file name, the
// title and the consultation link as they are.
void Commands::clearMainMarks() {
  if (mayLoseLines(CaseSession::kMainWindowBit)) form_->clearMainLines();
}

// The question comes before the file dialog. A user who saves and then cancels the dialog keeps
// the current case, since an empty name opens nothing.
void Commands::openCase() {
  if (!mayReplaceCase()) return;
  const QString name = dialogs::openFileDialog(form_, form_->openDialog);
  if (!name.isEmpty()) openCaseFile(name);
}

// Does not ask about unsaved lines; a caller must have settled that first, as openCase does with
// mayReplaceCase.
void Commands::openCaseFile(const QString& name) {
  // A file this repertory cannot read leaves the case, its marks and the
  // cross alone; a good one replaces the lines of every window.
  const std::string error = form_->caseEvents->open(toNativePath(name));
  // An empty text means success. The label, title, link and save name change only in that branch,
  // so after a failure they still describe the case that stayed.
  if (!error.empty()) {
    dialogs::messageBox(form_, QStringLiteral("Ошибка"),
                        toQString(error) + QLatin1Char('\n') + QDir::toNativeSeparators(name),
                        dialogs::MsgIcon::Error, dialogs::MsgButtons::Ok);
  } else {
    // The absolute path keeps the title and the offered save name valid whatever the working
    // directory becomes.
    const QString fullName = QFileInfo(name).absoluteFilePath();
    form_->consultationLink.reset();
    if (form_->caseNameLabel) form_->caseNameLabel->setText(fullName);
    form_->setWindowTitle(fullName);
    // Save offers this file from now on.
    form_->saveDialog.fileName = fullName;
  }
}

// ---------------------------------------------------------------------------
// Report commands

RemedyTextWindow* Commands::reportWindow(const QString& nothingText) {
  // A visible window is returned as it stands, so the report is the text on screen. Callers must
  // stop on null, which means either that there is no such window or that there was nothing to
  // report and the user has been told.
  RemedyTextWindow* remedyText = form_->windows().remedyText;
  if (!remedyText || remedyText->isVisible()) return remedyText;
  // Closed, the window reports the current symptom: the one of the arm
  // pressed last while the cross is the window in use, else the browser's.
  CrossWorkspace* workspace = form_->windows().workspace;
  const bool inCross = workspace && workspace->isVisible() && workspace->isActiveWindow();
  const RemedyList* list = inCross ? workspace->currentRemedyList() : form_->browser->currentRemedyList();
  if (!list || list->entryCount() == 0) {
    // The caller's text opens the message and the ending gives the reason: a list that exists but
    // is empty means the symptom has no remedies, and a null list means no symptom is chosen.
    dialogs::messageBox(form_, kCaption,
                        nothingText + (list ? QStringLiteral(": у текущего симптома нет препаратов.")
                                            : QStringLiteral(": не выбран ни один симптом.")),
                        dialogs::MsgIcon::Info);
    return nullptr;
  }
  // Fills the window without showing it; saving and printing then work from the hidden window.
  remedyText->fillRemedyText(std::string(list->sourceText()), list->ownerTitle());
  return remedyText;
}

void Commands::saveReport() {
  RemedyTextWindow* remedyText = reportWindow(QStringLiteral("Нечего сохранить"));
  if (!remedyText) return;
  dialogs::FileDialogOptions& dialog = SaveReportDialog;
  // Any index other than the RTF one, including one never set, becomes the text type, so the
  // extension chosen below matches the selected filter.
  if (dialog.filterIndex != RemedyTextWindow::kRtfReport) dialog.filterIndex = RemedyTextWindow::kTextReport;
  // The offered name: the last report's (at first "Отчет") with the
  // extension of the type chosen last, in the last report's folder (at
  // first the folder of the case).
  QString folder;
  QString base = toQString(Commands::kReportBaseName);
  if (!dialog.fileName.isEmpty()) {
    const QFileInfo last(dialog.fileName);
    // The slash is checked first because QFileInfo gives "." as the path of a bare name, and the
    // offer would then begin with "./".
    if (dialog.fileName.contains(QLatin1Char('/'))) folder = last.path() + QLatin1Char('/');
    // Only the last extension is dropped: "/cases/list.v2.txt" gives the base "list.v2", and with
    // the RTF type chosen the offer is "/cases/list.v2.rtf".
    if (!last.completeBaseName().isEmpty()) base = last.completeBaseName();
  } else {
    const QString& caseName = form_->saveDialog.fileName;
    const qsizetype slash = caseName.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) folder = caseName.left(slash + 1);
  }
  dialog.fileName = folder + base + (dialog.filterIndex == RemedyTextWindow::kRtfReport ? QStringLiteral(".rtf")
                                                                                : QStringLiteral(".txt"));
  const QString name = dialogs::saveFileDialog(form_, dialog);
  if (name.isEmpty()) return;
  // The index is read again after the dialog, because the user may have switched the type there;
  // the type offered before it no longer counts.
  const int type = dialog.filterIndex == RemedyTextWindow::kRtfReport ? RemedyTextWindow::kRtfReport : RemedyTextWindow::kTextReport;
  try {
    remedyText->saveReport(RemedyTextWindow::reportFileName(toNativePath(name), type), type == RemedyTextWindow::kRtfReport);
  } catch (const std::exception& error) {
    dialogs::messageBox(form_, kCaption, toQString(error.what()), dialogs::MsgIcon::Error);
  }
}

void Commands::printReport() {
  // The report is settled before a printer is chosen, so with nothing to print the user sees the
  // message and no printer dialog.
  RemedyTextWindow* remedyText = reportWindow(QStringLiteral("Нечего печатать"));
  if (!remedyText) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!commands::choosePrinter(printer, form_)) return;
  remedyText->printReport(printer);
}

// Acts on the report window whether it is visible or not. It does not go through reportWindow, so
// a closed window is not filled with the current symptom first.
void Commands::copyReport() {
  if (RemedyTextWindow* remedyText = form_->windows().remedyText) remedyText->copyToClipboard();
}

void Commands::selectReportText() {
  if (RemedyTextWindow* remedyText = form_->windows().remedyText) remedyText->selectAll();
}

// ---------------------------------------------------------------------------
// Windows, help and the About box

void Commands::showCrossWorkspace() {
  CrossWorkspace* workspace = form_->windows().workspace;
  if (!workspace) return;
  // Showing a window that is already visible does nothing, so the other two calls are needed to
  // bring it to the front and give it the keyboard.
  workspace->show();
  workspace->raise();
  workspace->activateWindow();
}

// Gathers the actions that have a key from the menu bar, submenus included, and then from the
// window itself, where the layout switch lives. An action found by both routes is listed once.
QList<QAction*> Commands::keyedActions() const {
  QList<QAction*> keyed;
  // Held in a std::function because the lambda calls itself for each submenu.
  std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (action->menu()) collect(action->menu()->actions());
      if (!action->shortcut().isEmpty() && !keyed.contains(action)) keyed.push_back(action);
    }
  };
  collect(form_->menuBar()->actions());
  collect(form_->actions());
  return keyed;
}

void Commands::shareShortcutsWith(QWidget* window) {
  if (!window) return;
  // A key the window has an action of its own for stays the window's.
  QList<QKeySequence> own;
  for (QAction* action : window->actions()) own += action->shortcuts();
  for (QAction* action : keyedActions())
    if (!window->actions().contains(action) && !own.contains(action->shortcut())) window->addAction(action);
}

// A linked consultation supplies the whole heading. Otherwise it is the case's file name without
// its folder, or the default name for a case without a file, with today's date.
casereport::Heading Commands::analysisHeading() const {
  if (form_->consultationLink) return form_->consultationLink->heading();
  const std::string& file = form_->caseEvents->session().fileName();
  const QString name = file.empty() ? toQString(defaultCaseName) : QFileInfo(fromNativePath(file)).fileName();
  return {fromQString(name), casereport::todayText()};
}

AnalysisWindow* Commands::analysisWindow() {
  if (analysis_) return analysis_;
  // The window gets functions and not data: each analysis reads the engine and the repertory as
  // they are at that moment. The first function dereferences dataRoot, so the repertory must be
  // loaded before it is called.
  analysis_ = new AnalysisWindow(
      [this](int32_t top) { return analyseCase(form_->caseEvents->engine(), *form_->dataRoot, top); },
      [this] { return analysisHeading(); }, form_);
  // applyFontSizes reaches the window only once it exists, so a new one has to pick up the current
  // size here.
  analysis_->setChartFontSize(currentFontSizes().caseTableSize);
  // A hidden window is brought up to date when it is shown, saved or printed.
  auto follow = [this] {
    if (analysis_->isVisible()) analysis_->refresh();
  };
  // With the window as the context object, Qt drops both connections when it is destroyed, and the
  // lambda is not called for a window that is gone.
  connect(form_->caseEvents.get(), &CaseEvents::caseChanged, analysis_, follow);
  connect(form_->caseEvents.get(), &CaseEvents::sortModeChanged, analysis_, follow);
  shareShortcutsWith(analysis_);
  return analysis_;
}

void Commands::showAnalysis() {
  AnalysisWindow* window = analysisWindow();
  if (!window->isVisible()) {
    // Changes made while the window was hidden were passed over, so it has to catch up before it
    // appears. A visible one has followed them already.
    window->refresh();
    // Placed once; afterwards it opens where the user left it.
    if (!analysisPlaced_) {
      window->placeBeside(form_);
      analysisPlaced_ = true;
    }
  }
  window->show();
  window->raise();
  window->activateWindow();
}

// Makes the window if needed but does not show it, so the analysis can be saved without ever being
// opened; printing works the same way.
void Commands::saveAnalysis() { analysisWindow()->saveAnalysis(); }

void Commands::printAnalysis() { analysisWindow()->printAnalysis(); }

HelpViewer* Commands::helpViewer() {
  if (!help_) {
    help_ = new HelpViewer(form_);
    // Supplies pages made by the program. The Gibson page is built at each request from the loaded
    // repertory; for any other anchor, or without a repertory, the answer is an empty string.
    help_->topicHtml = [this](const QString& anchor) {
      if (anchor == commands::kGibsonTopic && form_->dataRoot) return commands::gibsonIndexHtml(*form_->dataRoot);
      return QString();
    };
  }
  return help_;
}

void Commands::showHelpTopic(const QString& topic) {
  // The path starts from the program's folder and not from the working directory, so help is found
  // wherever the program was started.
  helpFileName = exeDir + "/" + commands::kHelpFile;
  helpViewer()->showTopic(fromNativePath(helpFileName), topic);
}

void Commands::showHelpContents() { showHelpTopic(commands::kContentsTopic); }

// Takes the same route as the contents page; the topic name alone makes the callback in helpViewer
// supply the generated table.
void Commands::showGibsonIndex() { showHelpTopic(commands::kGibsonTopic); }

void Commands::openWebPage() {
  const QString address = QString::fromUtf8(TARVO_WEB_PAGE);
  dialogs::shellOpenOrShow(form_, address, kCaption,
                           QStringLiteral("Не удалось открыть страницу в браузере. Её адрес:\n") + address);
}

void Commands::showAbout() {
  // Silent when the sound file is not beside the executable.
  dialogs::playSound(fromNativePath(exeDir + "/" + commands::kAboutSound));
  if (SplashWindow* splash = form_->windows().splash) splash->showAbout();
}

// ---------------------------------------------------------------------------
// Tool bars, hints and the layout switch

void Commands::toggleLargeToolBar() { largeToolBarAction->trigger(); }

// Shows one bar and hides the other. It does not touch the menu's check mark, so a switch from
// code should go through toggleLargeToolBar, which triggers the action and changes both.
void Commands::applyToolBars(bool large) {
  form_->largeToolBar->setVisible(large);
  form_->smallToolBar->setVisible(!large);
}

// trigger() flips the check mark and emits triggered, so applyHints runs too; setChecked would
// only change the mark.
void Commands::toggleHints() { hintsAction->trigger(); }

bool Commands::hintsOn() const { return hintsAction->isChecked(); }

void Commands::applyHints(bool on) {
  // Removes a tooltip that is already on screen. Later ones in the main window are stopped in
  // eventFilter, while the cross window is told separately through its own setting.
  if (!on) QToolTip::hideText();
  if (CrossWorkspace* workspace = form_->windows().workspace) workspace->setShowHint(on);
}

// An empty hint, as sent when the pointer leaves a control, clears the message. While hints are
// off, the status line is left untouched.
void Commands::hintChanged(const QString& hint) {
  if (!hintsOn()) return;
  form_->statusLine->showMessage(commands::longHint(hint));
}

bool Commands::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::StatusTip:
      // The application's hint: what the pointer is over now.
      hintChanged(static_cast<QStatusTipEvent*>(event)->tip());
      // Consuming the event keeps QMainWindow from writing the raw tip to its status bar, short
      // part and bar included. It is consumed with hints off as well, so nothing is shown then.
      return true;
    case QEvent::Enter:
    case QEvent::Leave: {
      // A control with a tooltip but no status text still tells its hint.
      auto* widget = qobject_cast<QWidget*>(watched);
      // Widgets with a status tip are left out because the StatusTip event serves them. The event
      // itself passes on, since widgets need Enter and Leave for their own hover drawing.
      if (widget && widget->statusTip().isEmpty() && !widget->toolTip().isEmpty())
        hintChanged(event->type() == QEvent::Enter ? widget->toolTip() : QString());
      break;
    }
    case QEvent::ToolTip: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Swallows tooltips only for widgets inside the main window and only while hints are off;
      // widgets of other windows still get theirs.
      if (widget && widget->window() == form_ && !hintsOn()) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void Commands::toggleBrowser() {
  // setChecked emits no triggered signal, so the layout has to be applied by hand on the next
  // line.
  browserHiddenAction->setChecked(!browserHiddenAction->isChecked());
  applyLayout(browserHiddenAction->isChecked());
}

void Commands::applyLayout(bool browserShown) {
  QSplitter* splitter = form_->browserCaseSplitter;
  QWidget* browser = form_->browser;
  if (!browserShown) {
    // Noted only while the browser is visible, so hiding it a second time does not overwrite the
    // remembered height. It must be read before the widgets are hidden.
    if (browser->isVisible()) browserHeight_ = form_->browser->chapterList->height();
    form_->browser->chapterList->hide();
    form_->browser->rubricGrid->hide();
    form_->browser->subRubricGrid->hide();
    browser->hide();  // the case panel takes the free area
    return;
  }
  // Has to be read before show() below, which would make it false every time.
  const bool wasHidden = browser->isHidden();
  form_->browser->chapterList->show();
  form_->browser->rubricGrid->show();
  form_->browser->subRubricGrid->show();
  browser->show();
  // The case panel sits below the browser, which keeps the chapter list's
  // height; the case panel has the rest.
  const int browserHeight = wasHidden && browserHeight_ >= 0 ? browserHeight_ : form_->browser->chapterList->height();
  // With a splitter 600 high and a handle of 5, the space is 595: a height of 400 gives 400 and
  // 195, and one of 700 is cut to 595 and 0. The lower limit of 0 matters for a splitter smaller
  // than its handle, because clamp needs an upper bound that is not below the lower one.
  const int space = std::max(0, splitter->height() - splitter->handleWidth());
  const int top = std::clamp(browserHeight, 0, space);
  splitter->setSizes({top, space - top});
}

// ---------------------------------------------------------------------------
// Font sizes

FontSizes Commands::currentFontSizes() const {
  // Starts from the stored sizes and overwrites them with what the widgets really use. Without a
  // case table its stored size stays.
  FontSizes sizes = FontSizes::current;
  sizes.chapterListSize = form_->browser->chapterList->gridFont().size;
  sizes.rubricListSize = form_->browser->rubricGrid->gridFont().size;
  if (const CaseTable* table = CaseTable::of(form_)) sizes.caseTableSize = table->caseTableFontSize();
  return sizes;
}

void Commands::chooseFontSizes() {
  FontSizes sizes = currentFontSizes();
  // The dialog edits the local copy, so a cancelled choice changes no widget and no stored size.
  if (FontSizesDialog::choose(sizes, form_)) applyFontSizes(sizes);
  form_->update();
  if (CrossWorkspace* workspace = form_->windows().workspace; workspace && workspace->isVisible()) workspace->update();
}

void Commands::applyChapterListSize(int size) {
  DrawGrid* list = form_->browser->chapterList;
  list->setFontSize(size);
  // Row height is computed from the font read back from the grid, so the size must be set first;
  // with the old height, larger text would not fit its row.
  list->setDefaultRowHeight(rowHeightFor(toQFont(list->gridFont())));
  list->invalidate();
}

void Commands::applyRubricListSize(int size) {
  DrawGrid* rubrics = form_->browser->rubricGrid;
  DrawGrid* subRubrics = form_->browser->subRubricGrid;
  rubrics->setFontSize(size);
  subRubrics->setFontSize(size);
  // One height, taken from the rubric grid's font, serves both grids, so their rows stay equal.
  const int height = rowHeightFor(toQFont(rubrics->gridFont()));
  rubrics->setDefaultRowHeight(height);
  subRubrics->setDefaultRowHeight(height);
  rubrics->invalidate();
  subRubrics->invalidate();
  // The remedy text and the search window have no size of their own in FontSizes; they follow the
  // rubric lists. The text size is set before the browser refreshes that window.
  if (RemedyTextWindow* remedyText = form_->windows().remedyText) remedyText->setTextFontSize(size);
  form_->browser->refreshRemedyWindow();
  if (SearchWindow* search = form_->searchWindow) search->setFontSize(size);
}

void Commands::applyFontSizes(const FontSizes& sizes) {
  applyChapterListSize(sizes.chapterListSize);
  applyRubricListSize(sizes.rubricListSize);
  if (CaseTable* table = CaseTable::of(form_)) table->setCaseTableFontSize(sizes.caseTableSize);
  // The arms of the cross take the rubric size and the analysis chart takes the case table size,
  // so three sizes cover all the windows.
  if (CrossWorkspace* workspace = form_->windows().workspace) workspace->setArmFontSize(sizes.rubricListSize);
  // Uses the pointer directly and not analysisWindow(), which would create the window merely to
  // set a font.
  if (analysis_) analysis_->setChartFontSize(sizes.caseTableSize);
  // The shared record behind currentFontSizes, which falls back on it where a widget is missing.
  FontSizes::current = sizes;
}
