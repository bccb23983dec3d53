// The font-size dialog: three sizes in points, for the chapter list, the
// rubric lists and the case table.
#pragma once

#include <QDialog>
#include <QFont>
#include <QString>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

// Font sizes in points. `current` holds the sizes of the run; they start as
// the default 8 points and last until the program ends.
struct FontSizes {
  int chapterListSize = 8;
  int rubricListSize = 8;
  int caseTableSize = 8;

  bool operator==(const FontSizes&) const = default;

  static FontSizes current;
};

// Row height of a grid drawn in a font: the height of "ЖЖ" times 1.2,
// truncated to whole pixels.
// The font is a default family name (cp1251, e.g. "Arial") and a size in points.
int rowHeightFor(const QFont& font);
int rowHeightFor(const std::string& fontName, int pointSize);

class FontSizesDialog : public QDialog {
  Q_OBJECT

 public:
  // The boxes show `initial` when the dialog is shown.
  explicit FontSizesDialog(const FontSizes& initial, QWidget* parent = nullptr);

  // Runs the dialog modally (through the dialog seam) with `sizes` shown; after OK stores the chosen
  // sizes in `sizes` and returns true. Cancel and the close box leave them.
  static bool choose(FontSizes& sizes, QWidget* parent);

  // The sizes chosen; meaningful after the dialog closed with OK.
  int chapterListSize() const { return chosen_.chapterListSize; }
  int rubricListSize() const { return chosen_.rubricListSize; }
  int caseTableSize() const { return chosen_.caseTableSize; }
  const FontSizes& chosenSizes() const { return chosen_; }

  // Smallest size offered; a box's item i stands for kMinSize + i.
  static constexpr int kMinSize = 8;
  static constexpr int kMaxSize = 16;

  QLabel* chapterSizeLabel() const { return chapterSizeLabel_; }
  QLabel* rubricSizeLabel() const { return rubricSizeLabel_; }
  QLabel* caseSizeLabel() const { return caseSizeLabel_; }
  QComboBox* chapterSizeBox() const { return chapterSizeBox_; }
  QComboBox* rubricSizeBox() const { return rubricSizeBox_; }
  QComboBox* caseSizeBox() const { return caseSizeBox_; }
  QPushButton* okButton() const { return okButton_; }
  QPushButton* cancelButton() const { return cancelButton_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLabel* chapterSizeLabel_ = nullptr;
  QLabel* rubricSizeLabel_ = nullptr;
  QLabel* caseSizeLabel_ = nullptr;
  QComboBox* chapterSizeBox_ = nullptr;
  QComboBox* rubricSizeBox_ = nullptr;
  QComboBox* caseSizeBox_ = nullptr;
  QPushButton* okButton_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  void showSizes();
  void sizeChosen(QComboBox* box);
  void closeSizes();
  int& fieldOf(QComboBox* box);

  FontSizes initial_;
  FontSizes chosen_{0, 0, 0};
};
