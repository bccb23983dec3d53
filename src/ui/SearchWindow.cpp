/*
 * Turns the text of a query box into a list of found symptoms in a self-drawn grid, and lets the
 * user show one in the browser or mark it in the case. A text change starts a timer whose timeout
 * runs runQuery, which replaces result_ and resizes the grid. Drawing, tooltips, showing and
 * marking then go from a grid row through hitAt to a hit, and symptomOf resolves the hit's
 * positions where texts or marks are needed. Marking goes through the case's events, whose change
 * signal repaints the grid. showHit and toggleHit leave their outcome in note_, which showCount
 * adds to the count line.
 */
#include "ui/SearchWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <QVBoxLayout>
#include <QAction>
#include <string_view>
#include <utility>

#include "analysis/glossary.h"
#include "model/repertory.h"
#include "model/rubrictext.h"
#include "platform/qtext.h"
#include "ui/AppSettings.h"
#include "ui/CaseEvents.h"
#include "ui/FontSizesDialog.h"
#include "ui/Glossing.h"
#include "ui/RemedyNaming.h"
#include "ui/RubricText.h"
#include "ui/SearchText.h"

namespace {

constexpr int kMarkWidth = 16;

// The result is a view into the caller's text and is valid only as long as that text. "  ab" gives
// "ab"; blanks alone give an empty view, tested for because substr(npos) would throw.
std::string_view withoutLeadingBlanks(std::string_view text) {
  const std::size_t n = text.find_first_not_of(' ');
  return n == std::string_view::npos ? std::string_view() : text.substr(n);
}

const QString kRefusedNote = QStringLiteral("симптом не отмечен: это ссылка или у него нет препаратов");
const QString kHiddenNote = QStringLiteral("симптом не показан в списке при текущем методе реперторизации");

}  // namespace

SearchWindow::SearchWindow(Repertory& repertory, WordIndex& index, CaseEvents& events, ShowSymptom showSymptom,
                           const ImageList& markImages, QWidget* parent)
    : QWidget(parent, Qt::Window),
      repertory_(repertory),
      index_(index),
      events_(events),
      showSymptom_(std::move(showSymptom)),
      markImages_(markImages) {
  setObjectName(QStringLiteral("SearchWindow"));
  setWindowTitle(QStringLiteral("Поиск по словам"));
  setFont(toQFont(Font("Arial", 8)));
  resize(900, 460);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(3);
  auto* strip = new QHBoxLayout;
  strip->setSpacing(6);
  queryEdit_ = new QLineEdit(this);
  queryEdit_->setObjectName(QStringLiteral("queryEdit"));
  queryEdit_->setPlaceholderText(QStringLiteral("слова, wor*, \"фраза\", -слово, @препарат:2"));
  queryEdit_->setToolTip(QStringLiteral("Слова для поиска по всему реперторию"));
  queryEdit_->setClearButtonEnabled(true);
  // Enter and the down keys are taken in eventFilter before the line edit sees them.
  queryEdit_->installEventFilter(this);
  countLabel_ = new QLabel(this);
  countLabel_->setObjectName(QStringLiteral("countLabel"));
  countLabel_->setMinimumWidth(120);
  strip->addWidget(queryEdit_, 1);
  strip->addWidget(countLabel_, 0);
  // With the glossary, Russian words search too and each symptom shows its
  // Russian rendering in a last column.
  const bool glossary = glossing::glossary() != nullptr;
  // glossBox_ is created only when there is a glossary; setGlossShown and glossShown take a null
  // pointer to mean that there is no translation column.
  if (glossary) {
    glossBox_ = new QCheckBox(QStringLiteral("Перевод"), this);
    glossBox_->setObjectName(QStringLiteral("glossBox"));
    glossBox_->setToolTip(QStringLiteral("Колонка с переводом симптомов на русский"));
    // Set before the toggled handler is connected, so this start value does not overwrite the
    // saved searchGloss.
    glossBox_->setChecked(true);
    // Reached by Tab but not by a click, so ticking it with the mouse leaves the keyboard where it
    // was.
    glossBox_->setFocusPolicy(Qt::TabFocus);
    strip->addWidget(glossBox_, 0);
    queryEdit_->setPlaceholderText(QStringLiteral("слова (и русские), wor*, \"фраза\", -слово, @препарат:2"));
  }
  column->addLayout(strip);

  resultGrid_ = new DrawGrid(this);
  resultGrid_->setObjectName(QStringLiteral("resultGrid"));
  resultGrid_->setColCount(glossary ? kColumnCount : kGlossCol);
  // The header and one blank row; hitAt gives null for the blank one, as result_ is empty until a
  // query finds something.
  resultGrid_->setRowCount(2);
  resultGrid_->setFixedCols(1);
  resultGrid_->setFixedRows(1);
  resultGrid_->setDefaultRowHeight(18);
  resultGrid_->setColWidth(kMarkCol, kMarkWidth);
  resultGrid_->setColWidth(kChapterCol, 150);
  resultGrid_->setColWidth(kRubricCol, 300);
  resultGrid_->setColWidth(kSubCol, 300);
  resultGrid_->setColWidth(kRemediesCol, 72);
  if (glossary) {
    // The widths below add up with the mark and remedies columns to 16 + 120 + 230 + 230 + 300 +
    // 72 = 968, so the window grows to 1000. Without the glossary they come to 838 and fit in 900.
    resize(1000, 460);
    resultGrid_->setColWidth(kChapterCol, 120);
    resultGrid_->setColWidth(kRubricCol, 230);
    resultGrid_->setColWidth(kSubCol, 230);
    resultGrid_->setColWidth(kGlossCol, 300);
    // A toggle by the user and one by setGlossShown both arrive here, so the setting and the
    // column follow the box.
    connect(glossBox_, &QCheckBox::toggled, this, [this](bool on) {
      appsettings::current().searchGloss = on;
      setGlossShown(on);
    });
    // The column as the user left it in an earlier run.
    if (!appsettings::current().searchGloss) setGlossShown(false);
  }
  resultGrid_->setOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goRowSelect | goThumbTracking |
                         goColSizing);
  // drawResultCell paints the cells itself, background included.
  resultGrid_->setDefaultDrawing(false);
  resultGrid_->setGridFont(Font("Arial", 8));
  resultGrid_->setHint(QStringLiteral("Enter - показать в списке рубрик, пробел - отметить"));
  column->addWidget(resultGrid_, 1);

  resultGrid_->onDrawCell = [this](int c, int r, const Rect& rect, CellState s) { drawResultCell(c, r, rect, s); };
  resultGrid_->onMouseDown = [this](MouseButton b, ShiftState s, int x, int y) { resultGridPressed(b, s, x, y); };
  resultGrid_->onDblClick = [this](MouseButton b, ShiftState s, int x, int y) { resultGridDoubleClicked(b, s, x, y); };
  resultGrid_->onKeyDown = [this](int& key, ShiftState s) { resultGridKeyDown(key, s); };
  resultGrid_->onKeyPress = [this](char& key) { resultGridKeyPress(key); };
  // A text cut at the cell's edge shows whole under the pointer.
  resultGrid_->onCellHint = [this](int c, int r) { return cellHint(c, r); };

  // Ctrl+W closes this window, as in other programs' search windows; the
  // main window's "Очистить" does not reach the case from here.
  auto* closeKey = new QAction(this);
  closeKey->setObjectName(QStringLiteral("searchCloseKey"));
  closeKey->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
  addAction(closeKey);
  connect(closeKey, &QAction::triggered, this, &QWidget::close);

  typingTimer_ = new QTimer(this);
  typingTimer_->setSingleShot(true);
  typingTimer_->setInterval(kTypingPauseMs);
  connect(typingTimer_, &QTimer::timeout, this, [this] { runQuery(); });
  // Starting a running timer restarts it, so several changes before the timeout lead to one
  // runQuery.
  connect(queryEdit_, &QLineEdit::textChanged, this, [this] { typingTimer_->start(); });

  // The ticks and green texts follow the case, whichever window changed it.
  connect(&events_, &CaseEvents::caseChanged, this, [this] { resultGrid_->invalidate(); });
  showCount();
}

SearchWindow::~SearchWindow() = default;

// The row height is measured from the grid's font, so the new size has to be set first.
void SearchWindow::setFontSize(int points) {
  resultGrid_->setFontSize(points);
  resultGrid_->setDefaultRowHeight(rowHeightFor(toQFont(resultGrid_->gridFont())));
  resultGrid_->invalidate();
}

void SearchWindow::focusQuery() {
  queryEdit_->setFocus();
  queryEdit_->selectAll();
}

// When the box disagrees with the wanted state, setChecked fires toggled, whose handler stores the
// setting and calls this method again. By then the box agrees, so the recursion ends there, and
// the outer call repeats the column work with the same values.
void SearchWindow::setGlossShown(bool on) {
  if (!glossBox_) return;
  if (glossBox_->isChecked() != on) glossBox_->setChecked(on);  // comes back here
  resultGrid_->setColCount(on ? kColumnCount : kGlossCol);
  // A column switched back on starts at 300 until the user drags it or restoreColumns sets a saved
  // width.
  if (on) resultGrid_->setColWidth(kGlossCol, 300);
  resultGrid_->invalidate();
}

bool SearchWindow::glossShown() const { return glossBox_ && resultGrid_->colCount() > kGlossCol; }

// Rubric "Head" with sub-rubric "  left" gives "Head left"; a rubric alone gives its own text, and
// an empty symptom an empty string. The translation cell and its tooltip both start from this
// string.
std::string SearchWindow::glossedText(const Symptom& symptom) {
  std::string text;
  if (symptom.rubric) text = std::string_view(symptom.rubric->text);
  if (symptom.sub) {
    text.push_back(' ');
    text += withoutLeadingBlanks(symptom.sub->text);
  }
  return text;
}

void SearchWindow::runQuery() {
  // Enter can come here while the timer is still pending; without the stop the same query would
  // run a second time.
  typingTimer_->stop();
  std::string query = fromQString(queryEdit_->text());
  note_.clear();
  if (query.find_first_not_of(' ') == std::string::npos) {
    // Nothing typed yet is no error: the window is simply empty.
    result_ = {};
  } else {
    // The first query that is not blank carries the cost of building the index; later ones reuse
    // it. The glossary passed on may be null.
    if (!index_.isBuilt()) index_.build(repertory_, glossing::glossary());
    // @ terms also take the start of a remedy's full name.
    index_.setFullNames(&remedynaming::names());
    result_ = index_.search(query);
  }
  // Moved only after the search has used it. query_ and result_ change together because showCount
  // reads both: a blank query_ shows no count, while a real query without hits shows 0.
  query_ = std::move(query);
  // Hit i sits in row i + 1 below the header: 3 hits give 4 rows, and no hits leave the header
  // alone.
  resultGrid_->setRowCount(static_cast<int>(result_.hits.size()) + 1);
  // The old scroll position and current row belonged to the previous results. With no hits, hitAt
  // gives null for row 1.
  resultGrid_->setTopRow(1);
  resultGrid_->setCurrent(kRubricCol, 1);
  resultGrid_->invalidate();
  showCount();
}

// A search error takes the place of the count, and a blank query gives neither. A note follows
// after a dash or stands alone: 12 hits with a note read "Найдено: 12 — " and then the note.
void SearchWindow::showCount() {
  QString text;
  if (!result_.error.empty())
    text = toQString(result_.error);
  else if (query_.find_first_not_of(' ') != std::string::npos)
    text = QStringLiteral("Найдено: %1").arg(result_.hits.size());
  if (!note_.isEmpty()) text += (text.isEmpty() ? QString() : QStringLiteral(" — ")) + note_;
  countLabel_->setText(text);
}

// Row 1 is hits[0]. The header, negative rows and rows past the last hit give null, so callers
// pass mouse and current rows unchecked. The pointer leads into result_.hits and must not be kept
// across a runQuery.
const WordHit* SearchWindow::hitAt(int row) const {
  if (row < 1 || row > static_cast<int>(result_.hits.size())) return nullptr;
  return &result_.hits[static_cast<std::size_t>(row - 1)];
}

// Goes down from chapter to rubric to sub-rubric and stops at the first null, so a null hit is
// accepted. A negative sub means that the hit is the rubric itself.
SearchWindow::Symptom SearchWindow::symptomOf(const WordHit* hit) const {
  Chapter* chapter = hit && repertory_.chapters ? repertory_.chapters->chapter(hit->chapter) : nullptr;
  Rubric* rubric = chapter ? chapter->rubric(hit->rubric) : nullptr;
  SubRubric* sub = rubric && hit->sub >= 0 ? rubric->subRubric(hit->sub) : nullptr;
  // A sub-rubric that cannot be found empties the whole symptom; otherwise its rubric would be
  // drawn and marked in its place.
  if (!rubric || (hit->sub >= 0 && !sub)) return {};
  return {chapter, rubric, sub};
}

// The texts have to match what drawResultCell draws in the same column, for the hint stands for a
// cut text. The header and rows without a hit resolve to an empty symptom and get no hint.
QString SearchWindow::cellHint(int col, int row) const {
  const Symptom symptom = symptomOf(hitAt(row));
  if (col == kRubricCol && symptom.rubric) return rubricCellHint(*resultGrid_, col, row, symptom.rubric->text);
  if (col == kSubCol && symptom.sub)
    return rubricCellHint(*resultGrid_, col, row, withoutLeadingBlanks(symptom.sub->text));
  if (col == kGlossCol && symptom.rubric && glossing::glossary())
    return rubricCellHint(*resultGrid_, col, row, glossing::glossary()->render(glossedText(symptom)));
  if (col == kRemediesCol && symptom.rubric) return remediesHint(symptom);
  return {};
}

// The symptom must have a rubric, which is dereferenced when there is no sub-rubric. One pass over
// the list for each grade, from 4 down to 1, orders the lines and keeps list order within a grade;
// entries of other grades are neither listed nor counted.
QString SearchWindow::remediesHint(const Symptom& symptom) const {
  const RemedyList* list = symptom.sub ? symptom.sub->remedies.get() : symptom.rubric->remedies.get();
  if (!list || list->entryCount() == 0 || !repertory_.remedyNames) return {};
  constexpr int kShown = 25;
  QStringList lines;
  int shown = 0;
  for (int grade = 4; grade >= 1; --grade)
    for (int32_t e = 0; e < list->entryCount(); ++e) {
      const RemedyEntry entry = list->entry(e);
      if (entry.grade != grade) continue;
      // Counting goes on past the limit so that the last line can tell the rest: 30 entries give
      // 25 lines and "… и еще 5".
      if (shown++ >= kShown) continue;
      const std::string& name = repertory_.remedyNames->at(entry.remedy);
      const QString full = remedynaming::fullName(name);
      lines << toQString(name) + (full.isEmpty() ? QString() : QStringLiteral(" — ") + full) +
                   QStringLiteral(" (%1)").arg(grade);
    }
  if (shown > kShown) lines << QStringLiteral("… и еще %1").arg(shown - kShown);
  return lines.join(QLatin1Char('\n'));
}

const WordHit* SearchWindow::currentHit() const { return hitAt(resultGrid_->row()); }

void SearchWindow::drawResultCell(int col, int row, const Rect& rect, CellState state) {
  Canvas& canvas = resultGrid_->canvas();
  // The canvas belongs to the grid and not to one cell, so settings made for an earlier cell may
  // still be in force.
  canvas.brush.style = BrushStyle::Solid;
  canvas.font.setStyle(false, false);
  if (row == 0) {
    // Indexed directly by column, so the order must follow the columns; a new column without a
    // caption would leave a null pointer here.
    static const char* const captions[kColumnCount] = {
        "", "\xc3\xeb\xe0\xe2\xe0", "\xd0\xf3\xe1\xf0\xe8\xea\xe0",
        "\xcf\xee\xe4\xf0\xf3\xe1\xf0\xe8\xea\xe0", "\xcf\xf0\xe5\xef\xe0\xf0\xe0\xf2\xee\xe2",
        "\xcf\xe5\xf0\xe5\xe2\xee\xe4"};
    // "", "Глава", "Рубрика", "Подрубрика", "Препаратов", "Перевод"
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    canvas.font.color = clBtnText;
    canvas.textRect(rect, rect.left + 3, rect.top, captions[col]);
    return;
  }
  const WordHit* hit = hitAt(row);
  const Symptom symptom = symptomOf(hit);
  const Chapter* chapter = symptom.chapter;
  const Rubric* rubric = symptom.rubric;
  const SubRubric* sub = symptom.sub;
  const bool found = rubric != nullptr;
  // A sub-rubric shows its own marks, not those of its rubric. Only the bit that toggleHit flips
  // decides the tick.
  const int32_t marks = !found ? 0 : (sub ? sub->marks : rubric->marks);
  const bool marked = (marks & CaseSession::kMainWindowBit) != 0;

  if (col == kMarkCol) {
    canvas.brush.color = clBtnFace;
    canvas.fillRect(rect);
    if (marked) canvas.draw(rect.left, rect.top, markImages_, 1);
    return;
  }
  canvas.brush.color = state.selected ? (resultGrid_->hasFocus() ? clBlue : clInactiveCaption) : clWhite;
  // Filled before the test below, so that a blank row still gets its background.
  canvas.fillRect(rect);
  if (!found) return;
  // The found symptom's own column stands out: the rubric for a rubric, the
  // sub-rubric for a sub-rubric; its rubric beside it is context.
  const bool own = sub ? col == kSubCol : col == kRubricCol;
  // Later assignments win: white in a selected row goes over red for a heading, and red over green
  // for a mark. A marked sub-rubric is green in its own column while the rubric beside it is not.
  Color color = marked && own ? clGreen : clWindowText;
  if (col == kRubricCol && isHeadingRubric(rubric)) color = clRed;
  if (state.selected) color = clWhite;
  canvas.font.color = color;
  switch (col) {
    case kChapterCol:
      canvas.textRect(rect, rect.left + 3, rect.top, chapter->name);
      break;
    case kRubricCol:
      drawRubricText(canvas, rect, rubric->reference != 0, rubric->text);
      break;
    case kSubCol:
      if (sub) drawRubricText(canvas, rect, sub->reference != 0, withoutLeadingBlanks(sub->text));
      break;
    case kGlossCol:
      glossing::drawRendering(canvas, rect, glossedText(symptom), state.selected ? clSilver : clGray);
      break;
    case kRemediesCol: {
      // The number is the one stored in the hit. It ends 4 pixels before the right edge: with the
      // edge at 200 and a text 14 wide it starts at 182.
      const std::string count = std::to_string(hit->remedies);
      canvas.textRect(rect, rect.right - 4 - canvas.textWidth(count), rect.top, count);
      break;
    }
    default:
      break;
  }
  if (state.selected && col == kRubricCol) canvas.drawFocusRect(rect);
}

void SearchWindow::resultGridPressed(MouseButton button, ShiftState, int x, int y) {
  if (button != MouseButton::Left) return;
  const GridCoord cell = resultGrid_->mouseCoord(x, y);
  if (cell.col != kMarkCol || !hitAt(cell.row)) return;
  // The pressed row becomes current first, so Space or Enter afterwards acts on the same symptom.
  // The current cell goes to the rubric column because the mark column is the fixed one.
  resultGrid_->setCurrent(kRubricCol, cell.row);
  toggleHit(cell.row);
}

// The first press of a double click was a press; on the mark column the
// second leaves the first one's mark as it is.
void SearchWindow::resultGridDoubleClicked(MouseButton button, ShiftState, int x, int y) {
  if (button != MouseButton::Left) return;
  const GridCoord cell = resultGrid_->mouseCoord(x, y);
  if (cell.col != kMarkCol && hitAt(cell.row)) showHit(cell.row);
}

void SearchWindow::resultGridKeyDown(int& key, ShiftState) {
  switch (key) {
    case kKeyReturn:
      showHit(resultGrid_->row());
      key = 0;
      break;
    case kKeySpace:
      toggleHit(resultGrid_->row());
      // Set even when the row has no hit or the mark was refused, so the blank stays out of the
      // query in those cases too.
      spaceMarked_ = true;
      key = 0;
      break;
    case kKeyEscape:
      queryEdit_->setFocus();
      key = 0;
      break;
    default:
      break;
  }
}

// The flag is cleared on each call, so it swallows one character at most, and a character other
// than a blank still gets through.
void SearchWindow::resultGridKeyPress(char key) {
  // The blank of a Space that marked is no part of the query.
  if (std::exchange(spaceMarked_, false) && key == ' ') return;
  // In a signed char, codes above 127 are negative (192 would be -64) and would be dropped as
  // control characters. Of those below 32 only 8, Backspace, goes on to the box.
  const unsigned char ch = static_cast<unsigned char>(key);
  if (ch < 32 && ch != 8) return;
  // Typing goes on in the query box, after what is there.
  queryEdit_->setFocus();
  // focusQuery may have left the whole text selected, and the character would then replace it.
  queryEdit_->deselect();
  queryEdit_->end(false);
  passCharToSearchBox(*queryEdit_, key);
}

void SearchWindow::showHit(int row) {
  const WordHit* hit = hitAt(row);
  if (!hit) return;
  // An empty showSymptom_ counts as a symptom that cannot be shown; calling it would throw.
  const bool shown = showSymptom_ && showSymptom_(hit->chapter, hit->rubric, hit->sub);
  note_ = shown ? QString() : kHiddenNote;
  showCount();
  // Emitted last, so a receiver finds the note and the count line already up to date.
  if (shown) emit symptomShown();
}

// Stores kColumnCount widths whether or not the translation column is on, since restoreColumns
// accepts no other length. A width missing from the earlier list is taken from the grid.
void SearchWindow::noteColumns() const {
  // A column switched off keeps the width it was last noted with.
  const QList<int> before = appsettings::current().columns.value(QStringLiteral("search"));
  QList<int> widths;
  for (int c = 0; c < kColumnCount; ++c)
    widths << (c < resultGrid_->colCount() ? resultGrid_->colWidth(c) : before.value(c, resultGrid_->colWidth(c)));
  appsettings::current().columns.insert(QStringLiteral("search"), widths);
}

void SearchWindow::restoreColumns() {
  const QList<int> widths = appsettings::current().columns.value(QStringLiteral("search"));
  // Nothing saved yet gives an empty list, and the widths set by the constructor stay.
  if (widths.size() != kColumnCount) return;
  // The mark column keeps its own width; a column dragged to nothing comes
  // back narrow but in sight.
  for (int c = kChapterCol; c < kColumnCount; ++c) resultGrid_->setColWidth(c, std::max(widths[c], 16));
  resultGrid_->invalidate();
}

// The case gets either the rubric or the sub-rubric, with null for the other, so the request names
// the symptom found and not the rubric above it.
void SearchWindow::toggleHit(int row) {
  const WordHit* hit = hitAt(row);
  const Symptom symptom = symptomOf(hit);
  Rubric* rubric = symptom.rubric;
  SubRubric* sub = symptom.sub;
  if (!rubric) return;
  // The case announces the change; the grid repaints on that.
  const bool changed =
      events_.toggle(sub ? nullptr : rubric, sub, CaseSession::kMainWindowBit) != ToggleResult::Refused;
  // An answer other than Refused also clears the note of an earlier refusal.
  note_ = changed ? QString() : kRefusedNote;
  showCount();
}

bool SearchWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == queryEdit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter runs the query at once and goes to the results.
        runQuery();
        // Without hits the focus stays in the box, where the query can be changed.
        if (!result_.hits.empty()) resultGrid_->setFocus();
        return true;
      case Qt::Key_Down:
      case Qt::Key_PageDown:
        // While the timer is pending the grid still shows the previous query's hits; running it
        // now puts the focus on results for the text as typed.
        if (typingTimer_->isActive()) runQuery();
        if (!result_.hits.empty()) resultGrid_->setFocus();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}
