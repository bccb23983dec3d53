/*
 * Connects the main window's view actions to the widgets they show, hide or resize, all reached
 * through one copied set of pointers. Menu items, keys and tool buttons meet in the same QAction
 * objects: a button triggers the action, and the action's signal runs the handler. The check of an
 * action holds the on/off state that handlers such as the hint code read back. An application-wide
 * event filter feeds the status line from whatever the pointer is over. The tool bars are filled
 * in a separate call, which needs the named actions to exist by then.
 */
#include "ui/ViewCommands.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <iterator>

#include "platform/qtext.h"
#include "ui/Actions.h"
#include "ui/Browser.h"
#include "ui/CaseTable.h"
#include "ui/Glossing.h"
#include "ui/Icons.h"
#include "ui/RemedyTextWindow.h"
#include "ui/cross/CrossWorkspace.h"

namespace commands {

QString longHint(const QString& hint) {
  // For "Open|Open a case" the bar is at 4 and the text from 5 on is returned. Later bars stay in
  // the result, and a hint ending in its first bar gives an empty string.
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

}  // namespace commands

// The parts are copied here, function object included, so a pointer the caller changes afterwards
// is not noticed. The widgets behind them must outlive the handlers that use them.
ViewCommands::ViewCommands(const Parts& parts, QWidget* window) : QObject(window), parts_(parts), window_(window) {
  setObjectName(QStringLiteral("ViewCommands"));
  QAction* cross = actions::make(window, "crossAction", QStringLiteral("Реперторизация по кресту"),
                                 QStringLiteral("Ctrl+Alt+K"), QString(), "cross");
  QAction* search = actions::make(window, "searchAction", QStringLiteral("Поиск по словам…"), QStringLiteral("Ctrl+F"),
                                  QStringLiteral("Поиск симптомов по словам во всем репертории"), "search");
  browserHiddenAction_ = actions::make(window, "browserHiddenAction", QStringLiteral("Просмотр результата"));
  browserHiddenAction_->setCheckable(true);
  browserHiddenAction_->setVisible(false);
  largeToolBarAction_ = actions::make(window, "largeToolBarAction", QStringLiteral("Большие кнопки"), QStringLiteral("Alt+B"));
  largeToolBarAction_->setCheckable(true);
  // Ctrl+Alt+T is the method "Треножник Геринга"; the hints have a key of their own.
  hintsAction_ = actions::make(window, "hintsAction", QStringLiteral("Показывать подсказки"), QStringLiteral("Ctrl+Alt+H"));
  hintsAction_->setCheckable(true);
  // The handler connected below listens to triggered, which setChecked does not emit, so hints
  // start on without a run of applyHints.
  hintsAction_->setChecked(true);
  // The Russian rendering as the rubric tooltips' second line.
  QAction* glossHints = actions::make(window, "glossHintsAction", QStringLiteral("Перевод в подсказках"));
  glossHints->setCheckable(true);
  // The check is set before toggled is connected, so taking over the stored setting does not write
  // it back.
  glossHints->setChecked(glossing::inHints());
  glossHints->setEnabled(glossing::available());
  connect(glossHints, &QAction::toggled, this, [](bool checked) { glossing::setInHints(checked); });
  // A hidden menu item would answer no key here, so the layout switch lives
  // on the window itself, out of the menu.
  QAction* layoutSwitch = actions::make(window, "layoutSwitchAction", QStringLiteral("Окно выбора"), QStringLiteral("Ctrl+R"));
  window->addAction(layoutSwitch);
  QAction* remedies = actions::make(window, "remediesAction", QStringLiteral("Препараты"), QStringLiteral("Alt+P"), QString(), "list");
  QAction* fontSizes = actions::make(window, "fontSizesAction", QStringLiteral("Размер шрифтов..."), QString(), QString(), "fonts");
  // Each symptom's number of remedies in the browser, as the search window
  // shows it; off at first.
  QAction* remedyCounts = actions::make(window, "remedyCountsAction", QStringLiteral("Число препаратов"),
                                        QStringLiteral("Alt+N"),
                                        QStringLiteral("Показывать число препаратов каждого симптома"));
  remedyCounts->setCheckable(true);
  // Listening to toggled means that a check set from code reaches the browser too, not just a
  // click or the key.
  connect(remedyCounts, &QAction::toggled, this, [this](bool on) { parts_.browser->setRemedyCounts(on); });

  connect(cross, &QAction::triggered, this, [this] { showCrossWorkspace(); });
  connect(search, &QAction::triggered, this, [this] {
    // Calling an empty std::function would throw, so without a search function the command does
    // nothing.
    if (parts_.showWordSearch) parts_.showWordSearch();
  });
  // Since triggered comes from a user's action or trigger(), calling setChecked alone would move
  // the check mark and leave the bars as they are.
  connect(largeToolBarAction_, &QAction::triggered, this, [this](bool checked) { applyToolBars(checked); });
  connect(hintsAction_, &QAction::triggered, this, [this](bool checked) { applyHints(checked); });
  connect(layoutSwitch, &QAction::triggered, this, [this] { toggleBrowser(); });
  connect(remedies, &QAction::triggered, this, [this] { parts_.browser->showRemedies(); });
  connect(fontSizes, &QAction::triggered, this, [this] { chooseFontSizes(); });
  // Installed on the application object, the filter sees events before their target widgets do, in
  // the other windows as well. Qt drops it when this object is destroyed.
  qApp->installEventFilter(this);
}

// ---------------------------------------------------------------------------
// Tool bars

void ViewCommands::buildToolBars() {
  struct Button {
    const char* name;
    // Matched against the object name at run time; a misspelt name compiles and gives a button
    // that does nothing.
    const char* action;  // the command, by its action's name
    const char* picture;
    QString caption;  // large bar only
    QString hint;
  };
  const Button small[] = {
      {"crossSmallButton", "crossAction", "cross", {}, QStringLiteral("Реперторизация по Кресту Святого Андрея")},
      {"printSmallButton", "printAction", "print", {}, QStringLiteral("Печатать список препаратов")},
      {"clearSmallButton", "clearAction", "clear", {}, QStringLiteral("Отменить выбор всех симптомов")},
      {"searchSmallButton", "searchAction", "search", {}, QStringLiteral("Поиск по словам")},
      {"gibsonSmallButton", "gibsonAction", "gibson", {}, QStringLiteral("Соответствие препаратов по Гибсону")},
      {"openSmallButton", "openCaseAction", "open", {}, QStringLiteral("Открыть случай")},
      {"saveSmallButton", "saveCaseAction", "save", {}, QStringLiteral("Сохранить случай")},
      {"reportSmallButton", "saveReportAction", "report", {}, QStringLiteral("Сохранить список препаратов")},
      {"remediesSmallButton", "remediesAction", "list", {}, QStringLiteral("Показать список препаратов")},
      {"analysisSmallButton", "analysisAction", "analysis", {}, QStringLiteral("Показать анализ случая")},
      {"helpSmallButton", "helpAction", "help", {}, QStringLiteral("Помощь")},
      {"patientsSmallButton", "patientsAction", "patients", {}, QStringLiteral("Картотека пациентов")},
      {"exitSmallButton", "exitAction", "exit", {}, QStringLiteral("Выход из программы")},
  };
  // The two tables are independent: patientsAction, for example, has a button in the small one
  // alone. A command meant for both bars needs a row in each, and the row order is the order on
  // the bar.
  const Button large[] = {
      {"crossLargeButton", "crossAction", "cross", QStringLiteral("Крест\nСв.Андрея"),
       QStringLiteral("Реперторизация по Кресту Святого Андрея")},
      {"printLargeButton", "printAction", "print", QStringLiteral("Печать"), QStringLiteral("Печать списка препаратов")},
      {"clearLargeButton", "clearAction", "clear", QStringLiteral("Очистить"), QStringLiteral("Сброс всех выделенных объектов")},
      {"searchLargeButton", "searchAction", "search", QStringLiteral("Поиск"),
       QStringLiteral("Поиск симптомов по словам во всем репертории")},
      {"gibsonLargeButton", "gibsonAction", "gibson", QStringLiteral("Препараты"),
       QStringLiteral("Соответствие препаратов по Гибсону")},
      {"openLargeButton", "openCaseAction", "open", QStringLiteral("Открыть"), QStringLiteral("Открыть случай")},
      {"saveLargeButton", "saveCaseAction", "save", QStringLiteral("Сохранить"), QStringLiteral("Сохранить случай в файл")},
      {"reportLargeButton", "saveReportAction", "report", QStringLiteral("Отчет"),
       QStringLiteral("Сохранить список препаратов в файл")},
      {"remediesLargeButton", "remediesAction", "list", QStringLiteral("Список"), QStringLiteral("Показать список препаратов")},
      {"analysisLargeButton", "analysisAction", "analysis", QStringLiteral("Анализ"),
       QStringLiteral("Анализ случая: диаграмма и таблица препаратов")},
      {"helpLargeButton", "helpAction", "help", QStringLiteral("Помощь"), QStringLiteral("Помощь по программе и справочные данные")},
      {"exitLargeButton", "exitAction", "exit", QStringLiteral("Выход"), QStringLiteral("Выход из программы")},
  };

  auto fill = [this](QWidget* panel, const Button* buttons, std::size_t n, bool big) {
    // A widget takes one layout, so each panel can be filled once; a second call would not replace
    // the first row of buttons.
    auto* row = new QHBoxLayout(panel);
    // The margins go with the fixed button heights below: 1 + 56 + 1 = 58 pixels for the large
    // bar, 5 + 22 + 5 = 32 for the small one.
    row->setContentsMargins(4, big ? 1 : 5, 4, big ? 1 : 5);
    row->setSpacing(big ? 2 : 1);
    for (std::size_t i = 0; i < n; ++i) {
      const Button& b = buttons[i];
      auto* button = new QToolButton(panel);
      button->setObjectName(QString::fromLatin1(b.name));
      button->setAutoRaise(true);
      // A click leaves the keyboard focus where it was, for example in a search box or a grid.
      button->setFocusPolicy(Qt::NoFocus);
      button->setToolTip(b.hint);
      // With a status tip set, Qt itself sends a StatusTip event when the pointer enters, and
      // eventFilter passes over the button in its Enter branch.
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
      // The lookup happens now, so actions made after this call are not found and their buttons
      // stay unconnected. Only the click is linked: icon, caption and enabled state of the button
      // do not follow the action.
      if (QAction* action = actions::named(window_, QString::fromLatin1(b.action)))
        connect(button, &QToolButton::clicked, action, &QAction::trigger);
      row->addWidget(button);
    }
    // The stretch takes the spare width, which keeps the buttons together at the start of the row.
    row->addStretch(1);
  };
  fill(parts_.smallToolBar, small, std::size(small), false);
  fill(parts_.largeToolBar, large, std::size(large), true);
  // Matches largeToolBarAction, which starts unchecked.
  applyToolBars(false);
}

// Going through the action flips its check and runs applyToolBars in one step, so the menu and the
// visible bar agree.
void ViewCommands::toggleLargeToolBar() { largeToolBarAction_->trigger(); }

void ViewCommands::applyToolBars(bool large) {
  parts_.largeToolBar->setVisible(large);
  parts_.smallToolBar->setVisible(!large);
}

// ---------------------------------------------------------------------------
// Windows brought up

void ViewCommands::showCrossWorkspace() {
  CrossWorkspace* workspace = parts_.workspace;
  if (!workspace) return;
  // Showing alone would leave an already open workspace behind other windows, hence the raise and
  // the activation.
  workspace->show();
  workspace->raise();
  workspace->activateWindow();
}

// ---------------------------------------------------------------------------
// Hints

void ViewCommands::toggleHints() { hintsAction_->trigger(); }

bool ViewCommands::hintsOn() const { return hintsAction_->isChecked(); }

void ViewCommands::applyHints(bool on) {
  // The event filter stops new tooltips but cannot take back one already on the screen.
  if (!on) QToolTip::hideText();
  if (CrossWorkspace* workspace = parts_.workspace) workspace->setShowHint(on);
}

// An empty hint, as sent when the pointer leaves a control, clears the line. With hints off the
// line is left untouched.
void ViewCommands::hintChanged(const QString& hint) {
  if (!hintsOn()) return;
  parts_.statusLine->showMessage(commands::longHint(hint));
}

bool ViewCommands::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::StatusTip:
      // The application's hint: what the pointer is over now.
      hintChanged(static_cast<QStatusTipEvent*>(event)->tip());
      // The event ends here, so the main window's built-in handling does not write the full hint,
      // short part included, over the shortened one. That holds with hints off too.
      return true;
    case QEvent::Enter:
    case QEvent::Leave: {
      // A control with a tooltip but no status text still tells its hint.
      auto* widget = qobject_cast<QWidget*>(watched);
      // Widgets with a status tip are left out because Qt reports them through StatusTip, and they
      // would be handled twice. Leave passes an empty text, and the event then goes on to the
      // widget.
      if (widget && widget->statusTip().isEmpty() && !widget->toolTip().isEmpty())
        hintChanged(event->type() == QEvent::Enter ? widget->toolTip() : QString());
      break;
    }
    case QEvent::ToolTip: {
      auto* widget = qobject_cast<QWidget*>(watched);
      // Swallowing the event suppresses the tooltip. The window test limits this to the main
      // window; tooltips of other windows pass through here unchanged.
      if (widget && widget->window() == window_ && !hintsOn()) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// The layout switch

void ViewCommands::toggleBrowser() {
  browserHiddenAction_->setChecked(!browserHiddenAction_->isChecked());
  applyLayout(browserHiddenAction_->isChecked());
}

void ViewCommands::applyLayout(bool browserShown) {
  QSplitter* splitter = parts_.browserCaseSplitter;
  Browser* browser = parts_.browser;
  if (!browserShown) {
    // The height is taken before the lists are hidden, while the chapter list is laid out. The
    // visibility test keeps a repeated hide from overwriting the remembered value.
    if (browser->isVisible()) browserHeight_ = browser->chapterList()->height();
    browser->setListsShown(false);
    browser->hide();  // the case panel takes the free area
    return;
  }
  // Has to be read before show(), which would reset it.
  const bool wasHidden = browser->isHidden();
  browser->setListsShown(true);
  browser->show();
  // The case panel sits below the browser, which keeps the chapter list's
  // height; the case panel has the rest.
  const int browserHeight = wasHidden && browserHeight_ >= 0 ? browserHeight_ : browser->chapterList()->height();
  // With a splitter 600 high, a handle of 6 and a browser height of 400, space is 594 and the
  // sizes become 400 and 194; a height of 700 is cut to 594 and 0. The lower limit of 0 also keeps
  // the clamp below valid, since its upper bound must not be less than its lower one.
  const int space = std::max(0, splitter->height() - splitter->handleWidth());
  const int top = std::clamp(browserHeight, 0, space);
  splitter->setSizes({top, space - top});
}

// ---------------------------------------------------------------------------
// Font sizes

FontSizes ViewCommands::currentFontSizes() const {
  // Starting from the last applied sizes gives caseTableSize a value when there is no case table.
  FontSizes sizes = FontSizes::current;
  sizes.chapterListSize = parts_.browser->chapterListFontSize();
  sizes.rubricListSize = parts_.browser->rubricListFontSize();
  if (const CaseTable* table = parts_.caseTable) sizes.caseTableSize = table->caseTableFontSize();
  return sizes;
}

void ViewCommands::chooseFontSizes() {
  FontSizes sizes = currentFontSizes();
  // The dialog edits the local copy, so a cancelled choice changes no size. The repaints below are
  // requested either way.
  if (FontSizesDialog::choose(sizes, window_)) applyFontSizes(sizes);
  window_->update();
  if (CrossWorkspace* workspace = parts_.workspace; workspace && workspace->isVisible()) workspace->update();
}

void ViewCommands::applyChapterListSize(int size) { parts_.browser->setChapterListFontSize(size); }

void ViewCommands::applyRubricListSize(int size) {
  parts_.browser->setRubricListFontSize(size);
  if (RemedyTextWindow* remedyText = parts_.remedyText) remedyText->setTextFontSize(size);
  // Comes last, when both the browser and the remedy text already have the new size.
  parts_.browser->refreshRemedyWindow();
}

void ViewCommands::applyFontSizes(const FontSizes& sizes) {
  applyChapterListSize(sizes.chapterListSize);
  applyRubricListSize(sizes.rubricListSize);
  if (CaseTable* table = parts_.caseTable) table->setCaseTableFontSize(sizes.caseTableSize);
  // The arms have no size of their own in FontSizes here; they follow the rubric lists.
  if (CrossWorkspace* workspace = parts_.workspace) workspace->setArmFontSize(sizes.rubricListSize);
  // Stored before the signal, so a directly connected slot that reads FontSizes::current finds the
  // new sizes.
  FontSizes::current = sizes;
  emit fontSizesApplied(sizes);
}
