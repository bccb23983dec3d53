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
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "analysis/casefile.h"
#include "analysis/eqs.h"
#include "model/model.h"
#include "platform/dialogs.h"
#include "platform/helpviewer.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "ui/CaseTable.h"
#include "ui/LDF.h"
#include "ui/RchEdForm.h"
#include "ui/Start.h"
#include "ui/cross/KrForm.h"
#include "ui/forms.h"

namespace commands {

const QString kContentsTopic = QStringLiteral("СОДЕРЖАНИЕ");
const QString kGibsonTopic = QStringLiteral("Соответствие препаратов по Гибсону");

namespace {

PrinterChoice& printerChoice() {
  static PrinterChoice choice;
  return choice;
}

bool choosePrinter(QPrinter& printer, QWidget* parent) {
  if (printerChoice()) return printerChoice()(printer, parent);
  if (dialogs::testing::testMode()) return false;
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

void setPrinterChoice(PrinterChoice choice) { printerChoice() = std::move(choice); }

QString longHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

std::vector<RemedyGrades> remedyGradeIndex(const JTarvoData& root) {
  const JNameList* names = root.AllLek.get();
  if (!names) return {};
  const int32_t count = names->count();
  std::vector<std::array<int32_t, 4>> counts(static_cast<std::size_t>(count));
  // Position of the list that last counted a remedy, so a remedy named twice
  // in one list is counted once, with its first grade.
  std::vector<int64_t> lastList(static_cast<std::size_t>(count), -1);
  int64_t listNumber = 0;
  auto countList = [&](const JLekList* list) {
    if (!list) return;
    const int64_t number = listNumber++;
    for (int32_t i = 0; i < list->entryCount(); ++i) {
      const LekEntry e = list->entry(i);
      if (e.remedy < 0 || e.remedy >= count) continue;
      const auto r = static_cast<std::size_t>(e.remedy);
      if (lastList[r] == number) continue;
      lastList[r] = number;
      if (e.grade >= 1 && e.grade <= 4) ++counts[r][e.grade - 1];
    }
  };
  if (const JChaptList* chapters = root.chapters.get()) {
    for (int32_t c = 0; c < chapters->chapterCount(); ++c) {
      const JChapt* chapter = chapters->chapter(c);
      for (int32_t p = 0; p < chapter->rubricCount(); ++p) {
        const JProperty* rubric = chapter->rubric(p);
        countList(rubric->remedies.get());
        for (int32_t s = 0; s < rubric->subRubricCount(); ++s) countList(rubric->subRubric(s)->remedies.get());
      }
    }
  }

  std::vector<int32_t> order(static_cast<std::size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [names](int32_t a, int32_t b) {
    return cp1251::compareIgnoreCase(names->at(a), names->at(b)) < 0;
  });
  std::vector<RemedyGrades> index;
  index.reserve(order.size());
  for (int32_t position : order)
    index.push_back(RemedyGrades{names->at(position), counts[static_cast<std::size_t>(position)]});
  return index;
}

QString gibsonIndexHtml(const JTarvoData& root) {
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
    html += QStringLiteral("<tr><td>") + toQString(remedy.name).toHtmlEscaped() + QStringLiteral("</td>");
    for (int32_t n : remedy.byGrade) html += QStringLiteral("<td align=\"right\">%1</td>").arg(n);
    html += QStringLiteral("</tr>");
  }
  html += QStringLiteral("</table></body></html>");
  return html;
}

}  // namespace commands

namespace {

const QString kCaption = QStringLiteral("Тарво");

// ---------------------------------------------------------------------------
// Pictures, drawn on a 16 × 16 grid and scaled to the size asked for.

enum Picture {
  kPicNew,
  kPicOpen,
  kPicSave,
  kPicReport,
  kPicPrint,
  kPicExit,
  kPicCopy,
  kPicSelectAll,
  kPicClear,
  kPicCross,
  kPicGibson,
  kPicList,
  kPicHelp,
  kPicWeb,
  kPicAbout,
  kPicFonts,
  kPictureCount
};

const QColor kOutline(40, 40, 40);
const QColor kPaper(255, 255, 255);
const QColor kNavy(24, 56, 140);

void drawPage(QPainter& p, qreal x, qreal y, qreal w, qreal h) {
  const qreal fold = w * 0.35;
  QPainterPath page;
  page.moveTo(x, y);
  page.lineTo(x + w - fold, y);
  page.lineTo(x + w, y + fold);
  page.lineTo(x + w, y + h);
  page.lineTo(x, y + h);
  page.closeSubpath();
  p.setPen(QPen(kOutline, 0.8));
  p.setBrush(kPaper);
  p.drawPath(page);
  QPainterPath corner;
  corner.moveTo(x + w - fold, y);
  corner.lineTo(x + w - fold, y + fold);
  corner.lineTo(x + w, y + fold);
  p.setBrush(QColor(220, 220, 220));
  p.drawPath(corner);
}

void drawTextLines(QPainter& p, qreal x, qreal y, qreal w, int lines, qreal pitch, const QColor& color) {
  p.setPen(QPen(color, 0.9));
  for (int i = 0; i < lines; ++i) p.drawLine(QPointF(x, y + i * pitch), QPointF(x + w, y + i * pitch));
}

void drawArrowDown(QPainter& p, qreal cx, qreal top, qreal bottom, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  QPainterPath arrow;
  arrow.moveTo(cx - 1.2, top);
  arrow.lineTo(cx + 1.2, top);
  arrow.lineTo(cx + 1.2, bottom - 3);
  arrow.lineTo(cx + 3.2, bottom - 3);
  arrow.lineTo(cx, bottom);
  arrow.lineTo(cx - 3.2, bottom - 3);
  arrow.lineTo(cx - 1.2, bottom - 3);
  arrow.closeSubpath();
  p.drawPath(arrow);
}

void drawLetter(QPainter& p, const QRectF& box, const QString& letter, const QColor& color, qreal pixelSize) {
  QFont font(QStringLiteral("Arial"));
  font.setPixelSize(std::max(1, qRound(pixelSize)));  // in the painter's 16-unit grid
  font.setBold(true);
  p.setFont(font);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, letter);
}

QPixmap drawPicture(Picture picture, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 16.0, size / 16.0);
  switch (picture) {
    case kPicNew: {
      drawPage(p, 3, 1, 10, 14);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(250, 200, 20));
      QPainterPath star;
      for (int i = 0; i < 10; ++i) {
        const qreal r = (i % 2 == 0) ? 3.2 : 1.3;
        const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF pt(4.5 + r * std::cos(a), 4.5 + r * std::sin(a));
        if (i == 0)
          star.moveTo(pt);
        else
          star.lineTo(pt);
      }
      star.closeSubpath();
      p.drawPath(star);
      break;
    }
    case kPicOpen: {
      p.setPen(QPen(QColor(120, 90, 10), 0.8));
      p.setBrush(QColor(210, 160, 30));
      QPainterPath back;
      back.moveTo(1, 3.5);
      back.lineTo(5.5, 3.5);
      back.lineTo(7, 5);
      back.lineTo(13.5, 5);
      back.lineTo(13.5, 13.5);
      back.lineTo(1, 13.5);
      back.closeSubpath();
      p.drawPath(back);
      p.setBrush(QColor(250, 210, 70));
      QPainterPath front;
      front.moveTo(3.5, 7.5);
      front.lineTo(15.5, 7.5);
      front.lineTo(13.5, 13.5);
      front.lineTo(1, 13.5);
      front.closeSubpath();
      p.drawPath(front);
      break;
    }
    case kPicSave: {
      p.setPen(QPen(QColor(10, 30, 80), 0.8));
      p.setBrush(QColor(40, 90, 180));
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.2, 1.2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 2, 8, 5));
      drawTextLines(p, 5, 3.8, 6, 2, 1.6, QColor(120, 120, 120));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(190, 195, 205));
      p.drawRect(QRectF(4.5, 9.5, 7, 5));
      p.setBrush(QColor(40, 90, 180));
      p.drawRect(QRectF(9, 10.5, 1.6, 3));
      break;
    }
    case kPicReport: {
      drawPage(p, 1.5, 1, 10, 13);
      drawTextLines(p, 3.5, 5, 6, 4, 2, kNavy);
      drawArrowDown(p, 12.5, 7, 15.5, QColor(20, 140, 40));
      break;
    }
    case kPicPrint: {
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 1, 8, 6));
      p.setBrush(QColor(160, 165, 175));
      p.drawRoundedRect(QRectF(1, 6, 14, 6.5), 1.2, 1.2);
      p.setBrush(kPaper);
      p.drawRect(QRectF(4, 10, 8, 5));
      drawTextLines(p, 5, 12, 6, 2, 1.6, QColor(90, 90, 90));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(40, 200, 60));
      p.drawEllipse(QPointF(12.7, 8), 0.8, 0.8);
      break;
    }
    case kPicExit: {
      p.setPen(QPen(QColor(70, 40, 10), 0.8));
      p.setBrush(QColor(60, 60, 60));
      p.drawRect(QRectF(2, 1.5, 7, 13));
      p.setBrush(QColor(170, 110, 50));
      QPainterPath door;
      door.moveTo(2, 1.5);
      door.lineTo(6.5, 3);
      door.lineTo(6.5, 16);
      door.lineTo(2, 14.5);
      door.closeSubpath();
      p.drawPath(door);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(210, 30, 30));
      QPainterPath arrow;
      arrow.moveTo(8, 7);
      arrow.lineTo(11.5, 7);
      arrow.lineTo(11.5, 4.5);
      arrow.lineTo(15.5, 8);
      arrow.lineTo(11.5, 11.5);
      arrow.lineTo(11.5, 9);
      arrow.lineTo(8, 9);
      arrow.closeSubpath();
      p.drawPath(arrow);
      break;
    }
    case kPicCopy: {
      drawPage(p, 1, 1, 8.5, 10.5);
      drawTextLines(p, 2.5, 5, 5, 3, 1.8, kNavy);
      drawPage(p, 6, 4.5, 8.5, 10.5);
      drawTextLines(p, 7.5, 8.5, 5, 3, 1.8, kNavy);
      break;
    }
    case kPicSelectAll: {
      QPen dashed(kNavy, 0.9, Qt::DashLine);
      p.setPen(dashed);
      p.setBrush(QColor(200, 215, 250));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      drawTextLines(p, 4, 5, 8, 4, 2.2, QColor(20, 20, 20));
      break;
    }
    case kPicClear: {
      p.save();
      p.translate(8, 8.5);
      p.rotate(-40);
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(QColor(240, 120, 150));
      p.drawRoundedRect(QRectF(-6, -3, 7, 6), 1, 1);
      p.setBrush(kPaper);
      p.drawRoundedRect(QRectF(1, -3, 5, 6), 1, 1);
      p.restore();
      p.setPen(QPen(QColor(90, 90, 90), 0.9));
      p.drawLine(QPointF(1, 15), QPointF(15, 15));
      break;
    }
    case kPicCross: {
      p.setPen(Qt::NoPen);
      p.setBrush(kNavy);
      p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2, 2);
      QPen saltire(kPaper, 3);
      saltire.setCapStyle(Qt::FlatCap);
      p.setPen(saltire);
      p.setClipRect(QRectF(0.5, 0.5, 15, 15));
      p.drawLine(QPointF(0.5, 0.5), QPointF(15.5, 15.5));
      p.drawLine(QPointF(15.5, 0.5), QPointF(0.5, 15.5));
      break;
    }
    case kPicGibson: {
      p.save();
      p.translate(6.5, 6.5);
      p.rotate(-45);
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(QColor(220, 40, 40));
      QPainterPath left;
      left.addRoundedRect(QRectF(-6, -2.5, 12, 5), 2.5, 2.5);
      p.drawPath(left);
      p.setClipRect(QRectF(0, -3, 7, 6));
      p.setBrush(kPaper);
      p.drawPath(left);
      p.restore();
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(QColor(250, 230, 120));
      p.drawEllipse(QPointF(12, 11.5), 3, 3);
      p.drawLine(QPointF(9.8, 13.7), QPointF(14.2, 9.3));
      break;
    }
    case kPicList: {
      p.setPen(QPen(kOutline, 0.8));
      p.setBrush(kPaper);
      p.drawRect(QRectF(1, 1.5, 14, 13));
      p.setPen(Qt::NoPen);
      p.setBrush(kNavy);
      p.drawRect(QRectF(1.4, 1.9, 13.2, 2.6));
      for (int i = 0; i < 4; ++i) {
        const qreal y = 6.5 + i * 2.2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 30, 30));
        p.drawEllipse(QPointF(3.5, y), 0.8, 0.8);
        p.setPen(QPen(QColor(20, 20, 20), 0.9));
        p.drawLine(QPointF(5.5, y), QPointF(13, y));
      }
      break;
    }
    case kPicHelp:
    case kPicAbout: {
      p.setPen(QPen(QColor(10, 40, 120), 0.8));
      p.setBrush(QColor(40, 100, 210));
      p.drawEllipse(QRectF(1, 1, 14, 14));
      drawLetter(p, QRectF(1, 0.5, 14, 15), picture == kPicHelp ? QStringLiteral("?") : QStringLiteral("i"),
                 kPaper, 12);
      break;
    }
    case kPicWeb: {
      p.setPen(QPen(QColor(10, 60, 120), 0.8));
      p.setBrush(QColor(90, 160, 230));
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(4.5, 1, 7, 14));
      p.drawLine(QPointF(8, 1), QPointF(8, 15));
      p.drawLine(QPointF(1, 8), QPointF(15, 8));
      p.drawLine(QPointF(2.2, 4.5), QPointF(13.8, 4.5));
      p.drawLine(QPointF(2.2, 11.5), QPointF(13.8, 11.5));
      break;
    }
    case kPicFonts: {
      drawLetter(p, QRectF(0, 0, 11, 16), QStringLiteral("A"), kNavy, 14);
      drawLetter(p, QRectF(8, 5, 8, 11), QStringLiteral("a"), QColor(160, 30, 30), 9);
      break;
    }
    case kPictureCount:
      break;
  }
  return pixmap;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TCommands::TCommands(TStartForm* form) : QObject(form), form_(form) {
  setObjectName(QStringLiteral("Commands"));
  buildPictures();
  buildMenuItems();
  buildToolBars();
  SaveReportDialog.filter = toQString(TRichOut::kReportFilter);
  SaveReportDialog.title = toQString(TRichOut::kReportDialogTitle);
  SaveReportDialog.defaultExt = QStringLiteral("txt");
  SaveReportDialog.overwritePrompt = true;
  qApp->installEventFilter(this);
}

void TCommands::shareShortcuts() {
  QList<QAction*> keyed;
  std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& actions) {
    for (QAction* action : actions) {
      if (action->menu()) collect(action->menu()->actions());
      if (!action->shortcut().isEmpty() && !keyed.contains(action)) keyed.push_back(action);
    }
  };
  collect(form_->menuBar()->actions());
  collect(form_->actions());
  for (QWidget* window : {static_cast<QWidget*>(RichOut), static_cast<QWidget*>(KrestForm)}) {
    if (!window) continue;
    for (QAction* action : keyed)
      if (!window->actions().contains(action)) window->addAction(action);
  }
}

TCommands::~TCommands() = default;

TCommands* TCommands::of(const TStartForm* form) {
  return form ? form->findChild<TCommands*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TCommands::buildPictures() {
  for (int i = 0; i < kPictureCount; ++i) MenuList.add(drawPicture(static_cast<Picture>(i), 16));
}

void TCommands::buildMenuItems() {
  auto make = [this](const char* name, const QString& caption, const QString& shortcut, const QString& hint,
                     int picture) {
    auto* action = new QAction(caption, form_);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
    if (!hint.isEmpty()) {
      action->setToolTip(hint);
      action->setStatusTip(hint);
    }
    if (picture >= 0) action->setIcon(QIcon(MenuList.at(picture)));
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
    if (before && menu->actions().contains(before))
      menu->insertAction(before, action);
    else
      menu->addAction(action);
  };

  // "Файл"
  QMenu* file = form_->FileMenu;
  N10 = make("N10", QStringLiteral("Новый"), QStringLiteral("Ctrl+N"), QString(), kPicNew);
  OpenMenu = make("OpenMenu", QStringLiteral("Открыть"), QStringLiteral("Ctrl+O"),
                  QStringLiteral("Открыть ранее сохраненный случай"), kPicOpen);
  SaveReportMenu = make("SaveReportMenu", QStringLiteral("Сохранить отчет"), QStringLiteral("Ctrl+F2"),
                        QStringLiteral("Сохранить в файл результат реперторизации в виде отчета"), kPicReport);
  N6 = separator("N6");
  PrintButton = make("PrintButton", QStringLiteral("Печать"), QStringLiteral("Ctrl+P"),
                     QStringLiteral("Печать текущего случая"), kPicPrint);
  insert(file, form_->MenuSave, N10);
  insert(file, form_->MenuSave, OpenMenu);
  insert(file, form_->ExitMenu, SaveReportMenu);
  insert(file, form_->ExitMenu, N6);
  insert(file, form_->ExitMenu, PrintButton);
  if (form_->MenuSave) form_->MenuSave->setIcon(QIcon(MenuList.at(kPicSave)));
  if (form_->ExitMenu) form_->ExitMenu->setIcon(QIcon(MenuList.at(kPicExit)));

  // "Правка"
  QMenu* edit = form_->EditMenu;
  CopyToClipBoardMenu = make("CopyToClipBoardMenu", QStringLiteral("Копировать"), QStringLiteral("Ctrl+C"),
                             QStringLiteral("Скопировать выделенный текст в буфер обмена"), kPicCopy);
  SelectAllMenu = make("SelectAllMenu", QStringLiteral("Выделить все"), QStringLiteral("Ctrl+A"),
                       QStringLiteral("Выделить весь текст"), kPicSelectAll);
  QAction* firstEdit = edit->actions().isEmpty() ? nullptr : edit->actions().front();
  insert(edit, firstEdit, CopyToClipBoardMenu);
  insert(edit, firstEdit, SelectAllMenu);
  if (form_->ClearMenu) form_->ClearMenu->setIcon(QIcon(MenuList.at(kPicClear)));

  // "Просмотр": the cross item stands with the methods but is no radio item.
  QMenu* view = form_->ViewMenu;
  KrestMenu = make("KrestMenu", QStringLiteral("Реперторизация по кресту"), QStringLiteral("Ctrl+Alt+K"), QString(),
                   kPicCross);
  N22 = separator("N22");
  GibsonMenu = make("GibsonMenu", QStringLiteral("Соответствие по Гибсону"), QStringLiteral("Ctrl+Alt+G"), QString(),
                    kPicGibson);
  RunMenu = make("RunMenu", QStringLiteral("Просмотр результата"), QString(), QString(), -1);
  RunMenu->setCheckable(true);
  RunMenu->setVisible(false);
  view->addAction(KrestMenu);
  view->addAction(N22);
  view->addAction(GibsonMenu);
  view->addAction(RunMenu);

  // "Вид"
  QMenu* show = form_->ShowMenu;
  ToolPanelOnOffMenu = make("ToolPanelOnOffMenu", QStringLiteral("Большие кнопки"), QStringLiteral("Alt+B"), QString(),
                            -1);
  ToolPanelOnOffMenu->setCheckable(true);
  // The key text is only shown: Ctrl+Alt+T reaches the method item first.
  DisplayHintOnOffMenu = make("DisplayHintOnOffMenu",
                              QStringLiteral("Показывать подсказки\t") +
                                  QKeySequence(QStringLiteral("Ctrl+Alt+T")).toString(QKeySequence::NativeText),
                              QString(), QString(), -1);
  DisplayHintOnOffMenu->setCheckable(true);
  DisplayHintOnOffMenu->setChecked(true);
  // A hidden menu item would answer no key here, so the layout switch lives
  // on the window itself, out of the menu.
  N3 = make("N3", QStringLiteral("Окно выбора"), QStringLiteral("Ctrl+R"), QString(), -1);
  form_->addAction(N3);
  ShowPreparetMenu = make("ShowPreparetMenu", QStringLiteral("Препараты"), QStringLiteral("Alt+P"), QString(), kPicList);
  N11 = make("N11", QStringLiteral("Размер шрифтов..."), QString(), QString(), kPicFonts);
  insert(show, form_->N5, ToolPanelOnOffMenu);
  insert(show, form_->N5, DisplayHintOnOffMenu);
  insert(show, form_->N5, ShowPreparetMenu);
  show->addAction(N11);

  // "?"
  QMenu* help = form_->HelpTopMenu;
  HelpMenu = make("HelpMenu", QStringLiteral("Помощь"), QStringLiteral("F1"), QString(), kPicHelp);
  WWW1 = make("WWW1", QStringLiteral("WWW-страница"), QString(), QString(), kPicWeb);
  AboutMenu = make("AboutMenu", QStringLiteral("О программе"), QStringLiteral("Ctrl+Shift+F1"), QString(), kPicAbout);
  help->addAction(HelpMenu);
  help->addAction(WWW1);
  help->addAction(AboutMenu);

  connect(N10, &QAction::triggered, this, [this] { N10Click(); });
  connect(OpenMenu, &QAction::triggered, this, [this] { OpenMenuClick(); });
  connect(SaveReportMenu, &QAction::triggered, this, [this] { SaveReportClick(); });
  connect(PrintButton, &QAction::triggered, this, [this] { SpeedButton2Click(); });
  connect(CopyToClipBoardMenu, &QAction::triggered, this, [this] { CopyToClipBoardClick(); });
  connect(SelectAllMenu, &QAction::triggered, this, [this] { SelectAllClick(); });
  connect(KrestMenu, &QAction::triggered, this, [this] { SpeedButton4Click(); });
  connect(GibsonMenu, &QAction::triggered, this, [this] { GibsonMenuClick(); });
  connect(ToolPanelOnOffMenu, &QAction::triggered, this, [this](bool checked) { applyToolBars(checked); });
  connect(DisplayHintOnOffMenu, &QAction::triggered, this, [this](bool checked) { applyHints(checked); });
  connect(N3, &QAction::triggered, this, [this] { RunMenuClick(); });
  connect(ShowPreparetMenu, &QAction::triggered, this, [this] { form_->ShowPreparetClick(); });
  connect(N11, &QAction::triggered, this, [this] { N11Click(); });
  connect(HelpMenu, &QAction::triggered, this, [this] { HelpMenuClick(); });
  connect(WWW1, &QAction::triggered, this, [this] { WWW1Click(); });
  connect(AboutMenu, &QAction::triggered, this, [this] { AboutClick(); });
}

void TCommands::buildToolBars() {
  struct Button {
    QToolButton** field;
    const char* name;
    int picture;
    QString caption;  // large bar only
    QString hint;
    std::function<void()> command;
  };
  auto cross = [this] { SpeedButton4Click(); };
  auto print = [this] { SpeedButton2Click(); };
  auto clear = [this] { form_->ClearMenuClick(); };
  auto gibson = [this] { GibsonMenuClick(); };
  auto open = [this] { OpenMenuClick(); };
  auto save = [this] { saveCase(); };
  auto report = [this] { SaveReportClick(); };
  auto remedies = [this] { form_->ShowPreparetClick(); };
  auto help = [this] { HelpMenuClick(); };
  auto exit = [this] { form_->ExitClick(); };

  const Button small[] = {
      {&KrestButton2, "KrestButton2", kPicCross, {}, QStringLiteral("Реперторизация по Кресту Святого Андрея"), cross},
      {&PrintButton2, "PrintButton2", kPicPrint, {}, QStringLiteral("Печатать список препаратов"), print},
      {&ClearSelectButton2, "ClearSelectButton2", kPicClear, {}, QStringLiteral("Отменить выбор всех симптомов"),
       clear},
      {&GibsonButton2, "GibsonButton2", kPicGibson, {}, QStringLiteral("Соответствие препаратов по Гибсону"), gibson},
      {&OpenButton2, "OpenButton2", kPicOpen, {}, QStringLiteral("Открыть случай"), open},
      {&SaveButton2, "SaveButton2", kPicSave, {}, QStringLiteral("Сохранить случай"), save},
      {&SaveResultButton2, "SaveResultButton2", kPicReport, {}, QStringLiteral("Сохранить список препаратов"), report},
      {&ShowPreparetButton2, "ShowPreparetButton2", kPicList, {}, QStringLiteral("Показать список препаратов"),
       remedies},
      {&HelpButton2, "HelpButton2", kPicHelp, {}, QStringLiteral("Помощь"), help},
      {&ExitButton2, "ExitButton2", kPicExit, {}, QStringLiteral("Выход из программы"), exit},
  };
  const Button large[] = {
      {&SpeedButton4, "SpeedButton4", kPicCross, QStringLiteral("Крест\nСв.Андрея"),
       QStringLiteral("Реперторизация по Кресту Святого Андрея"), cross},
      {&SpeedButton2, "SpeedButton2", kPicPrint, QStringLiteral("Печать"), QStringLiteral("Печать списка препаратов"),
       print},
      {&SpeedButton5, "SpeedButton5", kPicClear, QStringLiteral("Очистить"),
       QStringLiteral("Сброс всех выделенных объектов"), clear},
      {&GibsonButton, "GibsonButton", kPicGibson, QStringLiteral("Препараты"),
       QStringLiteral("Соответствие препаратов по Гибсону"), gibson},
      {&SpeedButton9, "SpeedButton9", kPicOpen, QStringLiteral("Открыть"), QStringLiteral("Открыть случай"), open},
      {&SpeedButton10, "SpeedButton10", kPicSave, QStringLiteral("Сохранить"), QStringLiteral("Сохранить случай в файл"),
       save},
      {&SpeedButton11, "SpeedButton11", kPicReport, QStringLiteral("Отчет"),
       QStringLiteral("Сохранить список препаратов в файл"), report},
      {&SpeedButton12, "SpeedButton12", kPicList, QStringLiteral("Список"), QStringLiteral("Показать список препаратов"),
       remedies},
      {&SpeedButton7, "SpeedButton7", kPicHelp, QStringLiteral("Помощь"),
       QStringLiteral("Помощь по программе и справочные данные"), help},
      {&SpeedButton6, "SpeedButton6", kPicExit, QStringLiteral("Выход"), QStringLiteral("Выход из программы"), exit},
  };

  auto fill = [this](QWidget* panel, const Button* buttons, std::size_t n, bool big) {
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, big ? 1 : 5, 4, big ? 1 : 5);
    row->setSpacing(big ? 2 : 1);
    for (std::size_t i = 0; i < n; ++i) {
      const Button& b = buttons[i];
      auto* button = new QToolButton(panel);
      button->setObjectName(QString::fromLatin1(b.name));
      button->setAutoRaise(true);
      button->setFocusPolicy(Qt::NoFocus);
      button->setToolTip(b.hint);
      button->setStatusTip(b.hint);
      if (big) {
        button->setFixedSize(60, 56);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(24, 24));
        button->setIcon(QIcon(drawPicture(static_cast<Picture>(b.picture), 24)));
        button->setText(b.caption);
      } else {
        button->setFixedSize(22, 22);
        button->setIconSize(QSize(16, 16));
        button->setIcon(QIcon(MenuList.at(b.picture)));
      }
      connect(button, &QToolButton::clicked, this, b.command);
      *b.field = button;
      row->addWidget(button);
    }
    row->addStretch(1);
  };
  fill(form_->ToolPanel2, small, std::size(small), false);
  fill(form_->ToolPanel1, large, std::size(large), true);
  applyToolBars(false);
}

// ---------------------------------------------------------------------------
// Case files

bool TCommands::saveCase() { return form_->MenuSaveClick(); }

void TCommands::N10Click() {
  // An unsaved case is saved without a question; when that save does not
  // happen the case stays as it is, since going on would lose it.
  if (form_->caseSaved == 0 && !saveCase()) return;
  QString& name = form_->SaveDialog1.fileName;
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  name = (slash >= 0 ? name.left(slash + 1) : QString()) + toQString(defaultCaseName);
  if (form_->IllName) form_->IllName->setText(toQString(defaultCaseName));
  form_->setWindowTitle(form_->IllName ? form_->IllName->text() : toQString(defaultCaseName));
  form_->ClearMenuClick();
}

void TCommands::clearCrossMarks() {
  if (KrestForm) {
    KrestForm->Button3Click();
    return;
  }
  // Without the workspace no arm can show its lines; they still go.
  EqS* engine = form_->dataRoot->caseEngine.get();
  engine->deleteLinesMarked(~1);
}

void TCommands::OpenMenuClick() {
  EqS* engine = form_->dataRoot->caseEngine.get();
  if (form_->caseSaved == 0 && engine->lineCount() > 0) {
    const dialogs::MsgAnswer answer = dialogs::messageBox(
        form_, kCaption, QStringLiteral("Текущий случай не сохранен. Сохранить в файл?"), dialogs::MsgIcon::Error,
        dialogs::MsgButtons::YesNoCancel, dialogs::MsgAnswer::No);
    if (answer == dialogs::MsgAnswer::Cancel) return;
    // A save that was cancelled or failed keeps the case in the window.
    if (answer == dialogs::MsgAnswer::Yes && !saveCase()) return;
  }
  const QString name = dialogs::openFileDialog(form_, form_->OpenDialog1);
  if (!name.isEmpty()) openCaseFile(name);
}

void TCommands::openCaseFile(const QString& name) {
  EqS* engine = form_->dataRoot->caseEngine.get();
  // The file is read through once before anything is cleared: a file this
  // repertory cannot read leaves the case, its marks and the cross alone.
  std::string error = checkCase(toNativePath(name), form_->dataRoot.get());
  if (error.empty()) {
    form_->ClearMenuClick();
    clearCrossMarks();
    error = loadCase(engine, toNativePath(name), form_->dataRoot.get());
  }
  if (!error.empty()) {
    dialogs::messageBox(form_, QStringLiteral("Ошибка"),
                        toQString(error) + QLatin1Char('\n') + QDir::toNativeSeparators(name),
                        dialogs::MsgIcon::Error, dialogs::MsgButtons::Ok);
  } else {
    const QString fullName = QFileInfo(name).absoluteFilePath();
    if (form_->IllName) form_->IllName->setText(fullName);
    form_->setWindowTitle(fullName);
    // Save offers this file from now on.
    form_->SaveDialog1.fileName = fullName;
  }
  if (KrestForm) KrestForm->repaintArms();
  form_->repaintCaseTable();
  form_->DrawGrid1->invalidate();
  form_->DrawGrid2->invalidate();
}

// ---------------------------------------------------------------------------
// Report commands

void TCommands::SaveReportClick() {
  if (!RichOut || !RichOut->isVisible()) return;
  dialogs::FileDialogOptions& dialog = SaveReportDialog;
  if (dialog.filterIndex != TRichOut::kRtfReport) dialog.filterIndex = TRichOut::kTextReport;
  // The offered name: the last report's (at first "Отчет") with the
  // extension of the type chosen last, in the last report's folder (at
  // first the folder of the case).
  QString folder;
  QString base = toQString(TCommands::kReportBaseName);
  if (!dialog.fileName.isEmpty()) {
    const QFileInfo last(dialog.fileName);
    if (dialog.fileName.contains(QLatin1Char('/'))) folder = last.path() + QLatin1Char('/');
    if (!last.completeBaseName().isEmpty()) base = last.completeBaseName();
  } else {
    const QString& caseName = form_->SaveDialog1.fileName;
    const qsizetype slash = caseName.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) folder = caseName.left(slash + 1);
  }
  dialog.fileName = folder + base + (dialog.filterIndex == TRichOut::kRtfReport ? QStringLiteral(".rtf")
                                                                                : QStringLiteral(".txt"));
  const QString name = dialogs::saveFileDialog(form_, dialog);
  if (name.isEmpty()) return;
  const int type = dialog.filterIndex == TRichOut::kRtfReport ? TRichOut::kRtfReport : TRichOut::kTextReport;
  try {
    RichOut->saveReport(TRichOut::reportFileName(toNativePath(name), type), type == TRichOut::kRtfReport);
  } catch (const std::exception& error) {
    dialogs::messageBox(form_, kCaption, toQString(error.what()), dialogs::MsgIcon::Error);
  }
}

void TCommands::SpeedButton2Click() {
  if (!RichOut || !RichOut->isVisible()) return;
  QPrinter printer(QPrinter::HighResolution);
  if (!commands::choosePrinter(printer, form_)) return;
  RichOut->printReport(printer);
}

void TCommands::CopyToClipBoardClick() {
  if (RichOut) RichOut->copyToClipboard();
}

void TCommands::SelectAllClick() {
  if (RichOut) RichOut->selectAll();
}

// ---------------------------------------------------------------------------
// Windows, help and the About box

void TCommands::SpeedButton4Click() {
  if (!KrestForm) return;
  KrestForm->show();
  KrestForm->raise();
  KrestForm->activateWindow();
}

HelpViewer* TCommands::helpViewer() {
  if (!help_) {
    help_ = new HelpViewer(form_);
    help_->topicHtml = [this](const QString& anchor) {
      if (anchor == commands::kGibsonTopic && form_->dataRoot) return commands::gibsonIndexHtml(*form_->dataRoot);
      return QString();
    };
  }
  return help_;
}

void TCommands::showHelpTopic(const QString& topic) {
  helpFileName = exeDir + "/" + commands::kHelpFile;
  helpViewer()->showTopic(fromNativePath(helpFileName), topic);
}

void TCommands::HelpMenuClick() { showHelpTopic(commands::kContentsTopic); }

void TCommands::GibsonMenuClick() { showHelpTopic(commands::kGibsonTopic); }

void TCommands::WWW1Click() {
  const QString address = QString::fromUtf8(TARVO_WEB_PAGE);
  dialogs::shellOpenOrShow(form_, address, kCaption,
                           QStringLiteral("Не удалось открыть страницу в браузере. Её адрес:\n") + address);
}

void TCommands::AboutClick() {
  // Silent when the sound file is not beside the executable.
  dialogs::playSound(fromNativePath(exeDir + "/" + commands::kAboutSound));
  if (LD) LD->showAbout();
}

// ---------------------------------------------------------------------------
// Tool bars, hints and the layout switch

void TCommands::ToolPanelOnOffMenuClick() { ToolPanelOnOffMenu->trigger(); }

void TCommands::applyToolBars(bool large) {
  form_->ToolPanel1->setVisible(large);
  form_->ToolPanel2->setVisible(!large);
}

void TCommands::DisplayHintOnOffClick() { DisplayHintOnOffMenu->trigger(); }

bool TCommands::hintsOn() const { return DisplayHintOnOffMenu->isChecked(); }

void TCommands::applyHints(bool on) {
  if (!on) QToolTip::hideText();
  if (KrestForm) KrestForm->setShowHint(on);
}

void TCommands::hintChanged(const QString& hint) {
  if (!hintsOn()) return;
  form_->StatusBar1->showMessage(commands::longHint(hint));
}

bool TCommands::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::StatusTip:
      // The application's hint: what the pointer is over now.
      hintChanged(static_cast<QStatusTipEvent*>(event)->tip());
      return true;
    case QEvent::Enter:
    case QEvent::Leave: {
      // A control with a tooltip but no status text still tells its hint.
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->statusTip().isEmpty() && !widget->toolTip().isEmpty())
        hintChanged(event->type() == QEvent::Enter ? widget->toolTip() : QString());
      break;
    }
    case QEvent::ToolTip: {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && widget->window() == form_ && !hintsOn()) return true;
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void TCommands::RunMenuClick() {
  RunMenu->setChecked(!RunMenu->isChecked());
  applyLayout(RunMenu->isChecked());
}

void TCommands::applyLayout(bool browserShown) {
  QSplitter* splitter = form_->Splitter3;
  QWidget* browser = form_->Splitter1;
  if (!browserShown) {
    if (browser->isVisible()) browserHeight_ = form_->ChLister->height();
    form_->ChLister->hide();
    form_->DrawGrid1->hide();
    form_->DrawGrid2->hide();
    browser->hide();  // the case panel takes the free area
    return;
  }
  const bool wasHidden = browser->isHidden();
  form_->ChLister->show();
  form_->DrawGrid1->show();
  form_->DrawGrid2->show();
  browser->show();
  // The case panel sits below the browser, which keeps the chapter list's
  // height; the case panel has the rest.
  const int browserHeight = wasHidden && browserHeight_ >= 0 ? browserHeight_ : form_->ChLister->height();
  const int space = std::max(0, splitter->height() - splitter->handleWidth());
  const int top = std::clamp(browserHeight, 0, space);
  splitter->setSizes({top, space - top});
}

// ---------------------------------------------------------------------------
// Font sizes

FontSizes TCommands::currentFontSizes() const {
  FontSizes sizes = FontSizes::current;
  sizes.chapterListSize = form_->ChLister->gridFont().size;
  sizes.rubricListSize = form_->DrawGrid1->gridFont().size;
  if (const TCaseTable* table = TCaseTable::of(form_)) sizes.caseTableSize = table->caseTableFontSize();
  return sizes;
}

void TCommands::N11Click() {
  FontSizes sizes = currentFontSizes();
  if (TFontEdit::choose(sizes, form_)) applyFontSizes(sizes);
  form_->update();
  if (KrestForm && KrestForm->isVisible()) KrestForm->update();
}

void TCommands::applyChapterListSize(int size) {
  DrawGrid* list = form_->ChLister;
  list->setFontSize(size);
  list->setDefaultRowHeight(rowHeightFor(toQFont(list->gridFont())));
  list->invalidate();
}

void TCommands::applyRubricListSize(int size) {
  DrawGrid* rubrics = form_->DrawGrid1;
  DrawGrid* subRubrics = form_->DrawGrid2;
  rubrics->setFontSize(size);
  subRubrics->setFontSize(size);
  const int height = rowHeightFor(toQFont(rubrics->gridFont()));
  rubrics->setDefaultRowHeight(height);
  subRubrics->setDefaultRowHeight(height);
  rubrics->invalidate();
  subRubrics->invalidate();
  if (RichOut) RichOut->setTextFontSize(size);
  form_->refreshRemedyWindow();
}

void TCommands::applyFontSizes(const FontSizes& sizes) {
  applyChapterListSize(sizes.chapterListSize);
  applyRubricListSize(sizes.rubricListSize);
  if (TCaseTable* table = TCaseTable::of(form_)) table->setCaseTableFontSize(sizes.caseTableSize);
  if (KrestForm) KrestForm->setArmFontSize(sizes.rubricListSize);
  FontSizes::current = sizes;
}
