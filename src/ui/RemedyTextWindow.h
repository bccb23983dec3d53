// The remedy text window: the remedies of one symptom as formatted text, and
// the report that the main window's commands save, print and copy.
#pragma once

#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QWidget>

#include "analysis/rtfwriter.h"

class QPrinter;
class QPushButton;
class QTextEdit;

class RemedyTextWindow : public QWidget {
  Q_OBJECT

 public:
  using Style = rtf::TextStyle;
  using Run = rtf::StyledRun;

  // Report file types, in the order of the save dialog's filter (from 1).
  static constexpr int kTextReport = 1;
  static constexpr int kRtfReport = 2;
  // The save dialog's filter and title for reports (cp1251):
  // "Только текст (*.txt)|*.txt|Текст в формате RTF (*.rtf)|*.rtf",
  // "Сохранить отчет в файл".
  static constexpr const char* kReportFilter =
      "\xd2\xee\xeb\xfc\xea\xee \xf2\xe5\xea\xf1\xf2 (*.txt)|*.txt|"
      "\xd2\xe5\xea\xf1\xf2 \xe2 \xf4\xee\xf0\xec\xe0\xf2\xe5 RTF (*.rtf)|*.rtf";
  static constexpr const char* kReportDialogTitle =
      "\xd1\xee\xf5\xf0\xe0\xed\xe8\xf2\xfc \xee\xf2\xf7\xe5\xf2 \xe2 \xf4\xe0\xe9\xeb";

  explicit RemedyTextWindow(QWidget* parent = nullptr);

  // Fills the window for one symptom: the title, two empty lines, then the
  // remedy list. Does nothing while the window is hidden. Texts are cp1251.
  void showRemedyText(const std::string& listText, const std::string& pathText);
  // The same whether the window is shown or not (a report of the current
  // symptom while the window is closed).
  void fillRemedyText(const std::string& listText, const std::string& pathText);

  // Appends a text with its inline tags: "<I" and "<B" (a three-character tag)
  // start a remedy in italic or bold, and a separator "," or ";" returns to
  // the plain style. A "<" not followed by "I" or "B" ends the text there.
  void appendMarkedText(const std::string& text);

  // Empties the text.
  void clearText();

  // Sets the font size of the text in points (at 96 pixels per inch) and
  // empties the text; the caller refreshes it.
  void setTextFontSize(int points);

  // What the window holds, as it was appended (cp1251).
  const std::vector<Run>& runs() const { return runs_; }
  std::string plainText() const;

  // The report operations work whatever the window's visibility; the save
  // and print commands act only while it is visible.
  //
  // Writes the whole text to a file (a path as toNativePath gives it):
  // RTF keeps the styles, plain text is written as UTF-8 with LF line ends.
  // The file is replaced atomically; throws textfile::FileError on failure.
  void saveReport(const std::string& path, bool rtf) const;

  // The file name for a report: a name typed without an extension receives
  // that of the chosen file type (kTextReport ".txt", kRtfReport ".rtf").
  static std::string reportFileName(const std::string& typed, int chosenFilterIndex);

  // Prints the text as the document "Отчет".
  void printReport(QPrinter& printer) const;

  void copyToClipboard();
  void selectAll();

  // The colours of the styles.
  QColor plainColor() const;
  static QColor boldColor();    // navy
  static QColor italicColor();  // green

  QWidget* buttonStrip() const { return buttonStrip_; }
  QPushButton* closeButton() const { return closeButton_; }
  // The text box, made when the window is first shown or its text first
  // used: the window is created hidden at start-up, and a text box is dear
  // to set up.
  QTextEdit* textView() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buttonStrip_ = nullptr;
  QPushButton* closeButton_ = nullptr;
  void closeWindow();
  void layoutControls();
  void insertRun(std::string token, Style style);

  std::vector<Run> runs_;
  bool namingRemedies_ = false;  // the runs appended now are remedies of the list
  QFont textFont_;
  mutable QTextEdit* textView_ = nullptr;
};
