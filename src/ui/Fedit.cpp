/*
 * Lets the user pick three font sizes in a modal dialog, and works out grid row heights from a
 * font. choose() passes the caller's sizes to a temporary dialog, and showing it copies them into
 * chosen_, the working set that the boxes read and write through fieldOf(). Closing runs done(),
 * which settles chosen_ before the dialog ends. Only after an accepted result does choose() copy
 * chosen_ back to the caller.
 */
#include "ui/Fedit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "platform/canvas.h"
#include "platform/dialogs.h"

FontSizes FontSizes::current;

int rowHeightFor(const QFont& font) {
  const QFontMetrics metrics(font);
  // A text height of 16 pixels gives 19.2, which the cast cuts to 19.
  return static_cast<int>(metrics.size(Qt::TextSingleLine, QStringLiteral("ЖЖ")).height() * 1.2);
}

int rowHeightFor(const std::string& fontName, int pointSize) {
  return rowHeightFor(toQFont(Font(fontName, pointSize)));
}

TFontEdit::TFontEdit(const FontSizes& initial, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      initial_(initial) {
  setObjectName("FontEdit");
  setWindowTitle(QStringLiteral("Настройка шрифтов"));
  setFont(toQFont(Font("MS Sans Serif", 10)));
  setFixedSize(393, 127);

  const QString captions[3] = {
      QStringLiteral("Размер шрифта для окна выбора списка глав"),
      QStringLiteral("Размер шрифта для окна  выбора симптомов"),
      QStringLiteral("Размер шрифта для окна выбора случая"),
  };
  // Addresses of the member pointers, so that the loop can fill them in; their order must match
  // the captions.
  QLabel** labels[3] = {&Label1, &Label2, &Label3};
  QComboBox** boxes[3] = {&ComboBox1, &ComboBox2, &ComboBox3};
  for (int i = 0; i < 3; ++i) {
    // The rows start at 8, 36 and 64, and the last ends at 86, above the buttons at 94.
    const int top = 8 + i * 28;
    QLabel* label = new QLabel(captions[i], this);
    label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
    label->setGeometry(8, top, 312, 22);
    *labels[i] = label;

    QComboBox* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("ComboBox%1").arg(i + 1));
    box->setEditable(false);
    box->setMaxVisibleItems(9);
    for (int size = kMinSize; size <= kMaxSize; ++size) box->addItem(QString::number(size));
    box->setGeometry(326, top, 59, 22);
    // User choices only: the boxes are also set from code when shown.
    connect(box, &QComboBox::activated, this, [this, box] { ComboBox1Change(box); });
    *boxes[i] = box;
  }

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName("Button1");
  Button1->setGeometry(112, 94, 75, 25);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  Button2 = new QPushButton(QStringLiteral("Отмена"), this);
  Button2->setObjectName("Button2");
  Button2->setGeometry(206, 94, 75, 25);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFontEdit::choose(FontSizes& sizes, QWidget* parent) {
  TFontEdit dialog(sizes, parent);
  const int result = dialogs::execDialog(dialog);
  if (dialog.isVisible()) dialog.done(result);  // closed by the caller's answer, not by a button
  // Cancelling also runs FormClose(), so chosen_ may have changed by now; returning here keeps
  // that from the caller.
  if (dialog.result() != QDialog::Accepted) return false;
  sizes = dialog.chosenSizes();
  return true;
}

int& TFontEdit::fieldOf(QComboBox* box) {
  if (box == ComboBox1) return chosen_.chapterListSize;
  if (box == ComboBox2) return chosen_.rubricListSize;
  // Whatever is not one of the first two boxes lands here, so a further box would need its own
  // test above.
  return chosen_.caseTableSize;
}

void TFontEdit::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// The boxes show the caller's sizes; a size outside the offered range leaves
// its box without a selection.
void TFontEdit::FormShow() {
  chosen_ = initial_;
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3}) {
    const int index = fieldOf(box) - kMinSize;
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
  }
}

void TFontEdit::ComboBox1Change(QComboBox* box) {
  // Setting the index from code does not emit activated, so this cannot call itself again.
  if (box->currentIndex() < 0) box->setCurrentIndex(0);
  fieldOf(box) = box->currentIndex() + kMinSize;
}

// Every way of closing passes here; a box still without a selection yields
// the smallest size.
void TFontEdit::FormClose() {
  ComboBox1Change(ComboBox1);
  ComboBox1Change(ComboBox2);
  ComboBox1Change(ComboBox3);
}

void TFontEdit::done(int result) {
  // Comes first because QDialog::done() emits the closing signals, and their receivers should find
  // the final sizes.
  FormClose();
  QDialog::done(result);
}
