/*
 * Turns a font into a grid row height and runs the modal dialog that edits three font sizes.
 * Showing the dialog copies the caller's sizes into a working copy and from there into the boxes;
 * a user's choice goes back into the working copy through the same box-to-field mapping. Closing
 * settles the working copy once more, and the caller's sizes change only after OK.
 */
#include "ui/FontSizesDialog.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "platform/canvas.h"
#include "platform/dialogs.h"

FontSizes FontSizes::current;

int rowHeightFor(const QFont& font) {
  const QFontMetrics metrics(font);
  // A text height of 16 pixels gives 19.2, and the cast makes it 19.
  return static_cast<int>(metrics.size(Qt::TextSingleLine, QStringLiteral("ЖЖ")).height() * 1.2);
}

int rowHeightFor(const std::string& fontName, int pointSize) {
  return rowHeightFor(toQFont(Font(fontName, pointSize)));
}

// Only builds the controls; the boxes get their selection from initial_ in showEvent, and until
// then chosen_ holds zeros.
FontSizesDialog::FontSizesDialog(const FontSizes& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      initial_(initial) {
  setObjectName("FontSizesDialog");
  setWindowTitle(QStringLiteral("Настройка шрифтов"));
  setFont(toQFont(Font("MS Sans Serif", 10)));
  setFixedSize(393, 127);

  const QString captions[3] = {
      QStringLiteral("Размер шрифта для окна выбора списка глав"),
      QStringLiteral("Размер шрифта для окна  выбора симптомов"),
      QStringLiteral("Размер шрифта для окна выбора случая"),
  };
  // One row per window: its caption, then the size box.
  const struct {
    // The address of the member pointer, so that the loop below can fill the member as it creates
    // the control.
    QLabel** label;
    const char* labelName;
    QComboBox** box;
    const char* boxName;
  } rows[3] = {
      {&chapterSizeLabel_, "chapterSizeLabel", &chapterSizeBox_, "chapterSizeBox"},
      {&rubricSizeLabel_, "rubricSizeLabel", &rubricSizeBox_, "rubricSizeBox"},
      {&caseSizeLabel_, "caseSizeLabel", &caseSizeBox_, "caseSizeBox"},
  };
  for (int i = 0; i < 3; ++i) {
    // The rows start at 8, 36 and 64 and the last ends at 86, just above the buttons at 94.
    const int top = 8 + i * 28;
    QLabel* label = new QLabel(captions[i], this);
    label->setObjectName(QString::fromLatin1(rows[i].labelName));
    label->setGeometry(8, top, 312, 22);
    *rows[i].label = label;

    QComboBox* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(rows[i].boxName));
    box->setEditable(false);
    box->setMaxVisibleItems(9);
    // Sizes 8 to 16 make nine items, as many as the list shows without scrolling. They must stay
    // consecutive, because an item's index is turned into a size by adding kMinSize.
    for (int size = kMinSize; size <= kMaxSize; ++size) box->addItem(QString::number(size));
    box->setGeometry(326, top, 59, 22);
    // User choices only: the boxes are also set from code when shown.
    connect(box, &QComboBox::activated, this, [this, box] { sizeChosen(box); });
    *rows[i].box = box;
  }

  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setObjectName("okButton");
  okButton_->setGeometry(112, 94, 75, 25);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);

  cancelButton_ = new QPushButton(QStringLiteral("Отмена"), this);
  cancelButton_->setObjectName("cancelButton");
  cancelButton_->setGeometry(206, 94, 75, 25);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

bool FontSizesDialog::choose(FontSizes& sizes, QWidget* parent) {
  FontSizesDialog dialog(sizes, parent);
  const int result = dialogs::execDialog(dialog);
  // The sizes are settled in done(), so it has to run before chosenSizes() is read below.
  if (dialog.isVisible()) dialog.done(result);  // closed by the caller's answer, not by a button
  if (result != QDialog::Accepted) return false;
  sizes = dialog.chosenSizes();
  return true;
}

// Returns a reference into chosen_, used both to read and to write a size. A box that is neither
// of the first two counts as the case table's.
int& FontSizesDialog::fieldOf(QComboBox* box) {
  if (box == chapterSizeBox_) return chosen_.chapterListSize;
  if (box == rubricSizeBox_) return chosen_.rubricListSize;
  return chosen_.caseTableSize;
}

void FontSizesDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  showSizes();
}

// The boxes show the caller's sizes; a size outside the offered range leaves
// its box without a selection.
void FontSizesDialog::showSizes() {
  // Must come before the loop, since fieldOf reads chosen_. It also drops choices left from an
  // earlier showing.
  chosen_ = initial_;
  for (QComboBox* box : {chapterSizeBox_, rubricSizeBox_, caseSizeBox_}) {
    // Size 12 gives index 4; size 20 gives 12, past the last index 8, so the box is left
    // unselected.
    const int index = fieldOf(box) - kMinSize;
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
  }
}

void FontSizesDialog::sizeChosen(QComboBox* box) {
  // Reached without a selection only on closing; item 0 then yields kMinSize, 8 points. Setting
  // the index from code does not emit activated, so this does not call itself again.
  if (box->currentIndex() < 0) box->setCurrentIndex(0);
  fieldOf(box) = box->currentIndex() + kMinSize;
}

// Every way of closing passes here; a box still without a selection yields
// the smallest size.
void FontSizesDialog::closeSizes() {
  sizeChosen(chapterSizeBox_);
  sizeChosen(rubricSizeBox_);
  sizeChosen(caseSizeBox_);
}

// accept() and reject() both end here, so chosen_ is complete before the base class hides the
// dialog and reports the result. After Cancel it is settled too, but choose() ignores it.
void FontSizesDialog::done(int result) {
  closeSizes();
  QDialog::done(result);
}
