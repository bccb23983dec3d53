// The remedy text window, its reports, and the font-size dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/dialogs.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/FontSizesDialog.h"
#include "ui/RemedyTextWindow.h"
#include "analysis/rtfwriter.h"

namespace {

using Style = rtf::TextStyle;

// The literals here are UTF-8 while the window takes cp1251 bytes, so text goes in through this
// and comes back through cp1251::toUtf8 or Qt.
std::string cp(const char* utf8) { return cp1251::fromUtf8(utf8); }

// One stretch of the document in one character format, as the user sees it.
struct Shown {
  std::string text;  // UTF-8
  Style style;
  bool operator==(const Shown&) const = default;
};

// Lets a failed comparison print readable runs. The style's number indexes the names, so they must
// stay in the order of the TextStyle values.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
  const char* names[] = {"plain", "bold", "italic"};
  return os << "{\"" << s.text << "\", " << names[static_cast<int>(s.style)] << "}";
}

// Reads the document back fragment by fragment. A fragment whose weight,
// slant and colour do not form one of the three styles fails the test.
std::vector<Shown> shownText(const RemedyTextWindow& w) {
  // Neighbours of the same style are joined as they are read, so the result doesn't depend on how
  // Qt splits the text into fragments.
  std::vector<Shown> out;
  const QTextDocument* doc = w.textView()->document();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    // A block boundary stands for one line break and counts as plain text. Empty blocks hold no
    // fragments, so a title followed by two empty lines reads as the title and three breaks.
    if (block != doc->begin()) {
      if (!out.empty() && out.back().style == Style::Plain)
        out.back().text += "\n";
      else
        out.push_back({"\n", Style::Plain});
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat fmt = f.charFormat();
      const bool bold = fmt.fontWeight() >= QFont::Bold;
      const bool italic = fmt.fontItalic();
      const QColor colour = fmt.foreground().color();
      Style style = Style::Plain;
      // Weight or slant alone is not enough: bold must come with navy and italic with green.
      if (bold && !italic && colour == QColor(0, 0, 128)) {
        style = Style::Bold;
      } else if (italic && !bold && colour == QColor(0, 128, 0)) {
        style = Style::Italic;
      } else {
        // Whatever is left has to be truly plain. Bold italic, or bold in a wrong colour, is
        // reported here, and the reading goes on with the stretch counted as plain.
        EXPECT_FALSE(bold || italic) << f.text().toStdString();
        EXPECT_EQ(colour, toQColor(clWindowText)) << f.text().toStdString();
      }
      const std::string text = f.text().toStdString();
      if (!out.empty() && out.back().style == style)
        out.back().text += text;
      else
        out.push_back({text, style});
    }
  }
  return out;
}

// The window's own record of its runs, in the same form.
std::vector<Shown> recordedRuns(const RemedyTextWindow& w) {
  // Runs are not joined here, unlike in shownText, so comparing them with the expected list also
  // checks that the window splits its record at style changes and nowhere else.
  std::vector<Shown> out;
  for (const auto& run : w.runs()) out.push_back({cp1251::toUtf8(run.text), run.style});
  return out;
}

// Opened without the text flag, so line ends come back as they were written. A file that can't be
// opened gives an empty string, which then fails the caller's comparison.
std::string readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// Gives each test a fresh folder and a window that is already shown; showRemedyText leaves a
// hidden window's text alone, so without the show most checks would see nothing.
class RemedyTextWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    w.show();
  }
  std::string path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }

  QTemporaryDir dir;
  RemedyTextWindow w;
};

}  // namespace

TEST(RemedyTextWindowLayout, DefaultWindow) {
  RemedyTextWindow w;
  EXPECT_EQ(w.objectName(), "RemedyTextWindow");
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Препараты, имеющие данный симптом"));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  // Qt::Tool shares bits with other window types, so the whole type field is masked out and
  // compared instead of testing one flag.
  EXPECT_EQ(w.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_FALSE(w.isVisible());  // created hidden
  EXPECT_EQ(w.size(), QSize(468, 226));
  EXPECT_EQ(w.pos(), QPoint(331, 338));

  // The text box comes with the first use (or show) of the hidden window.
  EXPECT_FALSE(w.findChild<QTextEdit*>());
  // This call makes the text box, so the check that there is none has to stand before it.
  QTextEdit* edit = w.textView();
  EXPECT_EQ(w.findChild<QTextEdit*>("textView"), edit);
  EXPECT_EQ(w.textView(), edit) << "made once";
  // The lowest 42 pixels belong to the button strip, which leaves the text 226 - 42 = 184.
  EXPECT_EQ(edit->geometry(), QRect(0, 0, 468, 226 - 42));
  auto* panel = w.findChild<QWidget*>("buttonStrip");
  auto* button = w.findChild<QPushButton*>("closeButton");
  ASSERT_TRUE(edit && panel && button);
  EXPECT_EQ(button->text(), QString::fromUtf8("Закрыть"));
  EXPECT_EQ(edit->font().pixelSize(), 13);
  EXPECT_TRUE(edit->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(RemedyTextWindowLayout, SizeIsHeldAtTheMinimumAndTheButtonStaysCentred) {
  RemedyTextWindow w;
  w.show();
  // Width and height are held separately: 200x400 grows only in width to 256, 600x100 only in
  // height to 143. The last two sizes lie above both minimums and stay as asked.
  struct Case {
    QSize asked, expected;
  } cases[] = {
      {{100, 50}, {256, 143}},
      {{200, 400}, {256, 400}},
      {{600, 100}, {600, 143}},
      {{257, 144}, {257, 144}},
      {{801, 600}, {801, 600}},
  };
  for (const Case& c : cases) {
    w.resize(c.asked);
    // The children are placed in answer to the resize, so pending events are handled before their
    // geometry is read.
    QApplication::processEvents();
    SCOPED_TRACE(testing::Message() << c.asked.width() << "x" << c.asked.height());
    EXPECT_EQ(w.size(), c.expected);
    EXPECT_EQ(w.buttonStrip()->geometry(), QRect(0, c.expected.height() - 42, c.expected.width(), 42));
    EXPECT_EQ(w.closeButton()->size(), QSize(75, 25));
    // Whole-number division decides the odd pixel: a width of 256 gives (256 - 75) / 2 = 90, a
    // width of 257 gives 91.
    EXPECT_EQ(w.closeButton()->x(), (w.buttonStrip()->width() - 75) / 2);
    EXPECT_EQ(w.textView()->geometry(), QRect(0, 0, c.expected.width(), c.expected.height() - 42));
  }
}

TEST_F(RemedyTextWindowTest, MarkedTextIsWrittenInItsStyles) {
  // A tag styles the text up to the next comma or semicolon, and the separator is plain again.
  // Only <B> and <I> count; at any other "<" the output stops, keeping what was written before it.
  struct Case {
    const char* name;
    const char* text;
    std::vector<Shown> expected;
  } cases[] = {
      {"bold, plain separator, italic, plain rest", "<B>Acon., <I>bell.; calc.",
       {{"Acon.", Style::Bold}, {", ", Style::Plain}, {"bell.", Style::Italic}, {"; calc.", Style::Plain}}},
      {"no tags", "acon., bell.; calc., dulc.", {{"acon., bell.; calc., dulc.", Style::Plain}}},
      {"italic first remedy only", "<I>Acon., bell., calc.",
       {{"Acon.", Style::Italic}, {", bell., calc.", Style::Plain}}},
      {"bold last remedy", "acon., <B>Bell.", {{"acon., ", Style::Plain}, {"Bell.", Style::Bold}}},
      {"cyrillic title with a tag", "<I>Голова, боль", {{"Голова", Style::Italic}, {", боль", Style::Plain}}},
      {"another letter ends the output", "acon., <X>bell., calc.", {{"acon., ", Style::Plain}}},
      {"lower-case tag ends the output", "acon., <i>bell.", {{"acon., ", Style::Plain}}},
      {"a closing tag ends the output", "<B>Acon.</B>, bell.", {{"Acon.", Style::Bold}}},
      {"a lone < at the end", "acon.<", {{"acon.", Style::Plain}}},
      {"a tag cut short", "acon., <I", {{"acon., ", Style::Plain}}},
      {"text starting with <", "<Z>acon.", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one window and appending adds to what is there, so each case starts from
    // empty text.
    w.clearText();
    w.appendMarkedText(cp(c.text));
    EXPECT_EQ(shownText(w), c.expected);
    EXPECT_EQ(recordedRuns(w), c.expected);
  }
}

TEST_F(RemedyTextWindowTest, RemedyTextIsTheTitleTwoEmptyLinesAndTheList) {
  // Text from before shows that showRemedyText replaces the content and doesn't add to it.
  w.appendMarkedText(cp("old text"));
  w.showRemedyText(cp("<B>Acon., bell."), cp("Психика ABSENT-MINDED"));
  EXPECT_EQ(w.textView()->toPlainText(), QString::fromUtf8("Психика ABSENT-MINDED\n\n\nAcon., bell."));
  EXPECT_EQ(shownText(w), (std::vector<Shown>{{"Психика ABSENT-MINDED\n\n\n", Style::Plain},
                                               {"Acon.", Style::Bold},
                                               {", bell.", Style::Plain}}));
}

TEST_F(RemedyTextWindowTest, HiddenWindowKeepsItsTextAndIgnoresNewRemedies) {
  w.showRemedyText(cp("acon."), cp("Title"));
  const QString before = w.textView()->toPlainText();
  // The button and the window's own close must behave alike. The plus turns each lambda into a
  // plain function pointer, because the list needs elements of one type.
  for (auto hide : {+[](RemedyTextWindow& t) { t.closeButton()->click(); }, +[](RemedyTextWindow& t) { t.close(); }}) {
    // The round before left the window hidden, so it is shown again to make the second way of
    // hiding count.
    w.show();
    hide(w);
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    w.showRemedyText(cp("bell."), cp("Other"));
    EXPECT_EQ(w.textView()->toPlainText(), before);
  }
  w.show();
  w.showRemedyText(cp("bell."), cp("Other"));
  EXPECT_EQ(w.textView()->toPlainText(), "Other\n\n\nbell.");
}

TEST_F(RemedyTextWindowTest, TextReportIsUtf8WithoutFormatting) {
  w.showRemedyText(cp("<B>Acon., <I>bell.; calc."), cp("Голова боль"));
  const std::string file = path("report.txt");
  // The second argument picks the format: false for plain text, true for RTF.
  w.saveReport(file, false);
  EXPECT_EQ(readBytes(QString::fromStdString(file)), "Голова боль\n\n\nAcon., bell.; calc.\n");
}

TEST_F(RemedyTextWindowTest, RtfReportKeepsStylesAndCodePage) {
  w.showRemedyText(cp("<B>Acon., <I>Ежевика; calc."), cp("Голова {x} a\\b"));
  const std::string file = path("report.rtf");
  w.saveReport(file, true);
  const std::string rtf = readBytes(QString::fromStdString(file));

  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251\\deff0", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("{\\colortbl;\\red0\\green0\\blue128;\\red0\\green128\\blue0;}"), std::string::npos) << rtf;
  // "Голова" in cp1251, the braces and the backslash escaped, two empty lines.
  EXPECT_NE(rtf.find("\\'c3\\'ee\\'eb\\'ee\\'e2\\'e0 \\{x\\} a\\\\b\\par\r\n\\par\r\n\\par\r\n"), std::string::npos)
      << rtf;
  // The colour table opens with an empty entry numbered 0, so \cf1 is the navy of bold and \cf2
  // the green of italic, the same colours shownText expects on screen.
  EXPECT_NE(rtf.find("{\\b\\cf1 Acon.}, {\\i\\cf2 \\'c5\\'e6\\'e5\\'e2\\'e8\\'ea\\'e0}; calc.\\par"),
            std::string::npos)
      << rtf;
  // Only 7-bit bytes, and the groups balance.
  int depth = 0;
  // A backslash and the character after it are skipped together, so the escaped braces of the
  // title don't count as groups.
  for (std::size_t i = 0; i < rtf.size(); ++i) {
    ASSERT_LT(static_cast<unsigned char>(rtf[i]), 0x80) << i;
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}') {
      // The depth is compared before it is lowered, so a closing brace with no open group fails at
      // its own position.
      ASSERT_GT(depth--, 0) << i;
    }
  }
  EXPECT_EQ(depth, 0);
}

TEST_F(RemedyTextWindowTest, FailedSaveThrows) {
  w.showRemedyText(cp("acon."), cp("Title"));
  // Two ways to fail: a parent folder that doesn't exist, and a folder already standing where the
  // file should go. The folder must outlive the attempt.
  ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
  for (bool asRtf : {false, true}) {
    EXPECT_THROW(w.saveReport(path("missing/dir/report.txt"), asRtf), textfile::FileError);
    EXPECT_THROW(w.saveReport(path("taken"), asRtf), textfile::FileError);
  }
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path("taken"))).isDir());
}

// An extension already typed wins over the chosen filter, even an unrelated one such as .doc. A
// dot in a folder name or at the start of the file name is no extension, and a path without a file
// name stays unchanged.
TEST(RemedyTextReport, TypedNameWithoutExtensionGetsThatOfTheChosenType) {
  struct Case {
    std::string typed;
    int filter;
    std::string expected;
  } cases[] = {
      {"/tmp/report", RemedyTextWindow::kTextReport, "/tmp/report.txt"},
      {"/tmp/report", RemedyTextWindow::kRtfReport, "/tmp/report.rtf"},
      {"report", RemedyTextWindow::kRtfReport, "report.rtf"},
      {"/tmp/report.txt", RemedyTextWindow::kRtfReport, "/tmp/report.txt"},
      {"/tmp/report.doc", RemedyTextWindow::kTextReport, "/tmp/report.doc"},
      {"/tmp/a.dir/report", RemedyTextWindow::kTextReport, "/tmp/a.dir/report.txt"},
      {"/tmp/.report", RemedyTextWindow::kRtfReport, "/tmp/.report.rtf"},
      {"/tmp/", RemedyTextWindow::kTextReport, "/tmp/"},
  };
  for (const Case& c : cases) EXPECT_EQ(RemedyTextWindow::reportFileName(c.typed, c.filter), c.expected) << c.typed;
}

TEST_F(RemedyTextWindowTest, PrintsTheReportAsADocument) {
  w.showRemedyText(cp("<B>Acon., <I>bell.; calc."), cp("Mind ABSENT-MINDED"));
  const QString pdf = QDir(dir.path()).filePath("report.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  w.printReport(printer);
  EXPECT_EQ(printer.docName(), QString::fromUtf8("Отчет"));

  const std::string bytes = readBytes(pdf);
  // The size and the signature only show that a PDF with some content was written; its words are
  // checked below where pdftotext is installed.
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);

  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  if (pdftotext.isEmpty()) return;  // the text check needs the tool
  QProcess p;
  // The dash makes pdftotext write to standard output, so no second file is needed.
  p.start(pdftotext, {pdf, "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("Mind ABSENT-MINDED")) << text.toStdString();
  EXPECT_TRUE(text.contains("Acon., bell.; calc.")) << text.toStdString();
}

TEST_F(RemedyTextWindowTest, CopiesTheSelectionEvenWhenHidden) {
  w.showRemedyText(cp("<B>Acon., bell."), cp("Голова"));
  w.hide();
  // Cleared first so that text left by something else can't pass for the copy.
  QApplication::clipboard()->clear();
  w.selectAll();
  w.copyToClipboard();
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("Голова\n\n\nAcon., bell."));
}

// Changing the size drops both the shown text and the recorded runs, so a caller has to fill the
// window again afterwards.
TEST_F(RemedyTextWindowTest, NewFontSizeEmptiesTheText) {
  w.showRemedyText(cp("acon."), cp("Title"));
  w.setTextFontSize(16);
  EXPECT_EQ(w.textView()->font().pixelSize(), pointsToPixels(16));
  EXPECT_TRUE(w.textView()->toPlainText().isEmpty());
  EXPECT_TRUE(w.runs().empty());
  w.showRemedyText(cp("acon."), cp("Title"));
  // The document's default font is checked as well as the widget's, since the text shown after the
  // change must take the new size too.
  EXPECT_EQ(w.textView()->document()->defaultFont().pixelSize(), pointsToPixels(16));
}

// No text box exists yet when the size is set, so the window has to remember it until the box is
// made.
TEST(RemedyTextWindowFont, ASizeSetBeforeTheFirstShowIsTheTextBoxs) {
  RemedyTextWindow w;
  w.setTextFontSize(16);
  w.show();
  EXPECT_EQ(w.textView()->font().pixelSize(), pointsToPixels(16));
}

// ---- the font-size dialog ----

TEST(FontSizesDialog, DefaultDialog) {
  FontSizesDialog d(FontSizes{});
  EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Настройка шрифтов"));
  EXPECT_EQ(d.size(), QSize(393, 127));
  EXPECT_EQ(d.chosenSizes(), (FontSizes{0, 0, 0}));  // nothing read before it is shown
  const char* labels[][2] = {{"chapterSizeLabel", "Размер шрифта для окна выбора списка глав"},
                             {"rubricSizeLabel", "Размер шрифта для окна  выбора симптомов"},
                             {"caseSizeLabel", "Размер шрифта для окна выбора случая"}};
  for (auto& [name, caption] : labels) {
    auto* label = d.findChild<QLabel*>(name);
    ASSERT_TRUE(label) << name;
    EXPECT_EQ(label->text(), QString::fromUtf8(caption));
  }
  for (const char* name : {"chapterSizeBox", "rubricSizeBox", "caseSizeBox"}) {
    auto* box = d.findChild<QComboBox*>(name);
    ASSERT_TRUE(box) << name;
    EXPECT_FALSE(box->isEditable());
    // Nine entries from 8 to 16, so a size stands at index size - 8.
    ASSERT_EQ(box->count(), 9);
    EXPECT_EQ(box->itemText(0), "8");
    EXPECT_EQ(box->itemText(8), "16");
  }
  EXPECT_EQ(d.findChild<QPushButton*>("okButton")->text(), "OK");
  EXPECT_EQ(d.findChild<QPushButton*>("cancelButton")->text(), QString::fromUtf8("Отмена"));
}

TEST(FontSizesDialog, ShowsTheCallersSizesAndReturnsTheChosenOnes) {
  FontSizesDialog d(FontSizes{10, 12, 20});  // 20 is outside what the boxes offer
  d.show();
  QApplication::processEvents();
  EXPECT_EQ(d.chapterSizeBox()->currentText(), "10");
  EXPECT_EQ(d.rubricSizeBox()->currentText(), "12");
  // An unlisted size selects nothing; it is not moved to the nearest entry.
  EXPECT_EQ(d.caseSizeBox()->currentIndex(), -1);

  d.rubricSizeBox()->setFocus();
  // End jumps to the last entry, 16, through the keyboard as a user would do it.
  QTest::keyClick(d.rubricSizeBox(), Qt::Key_End);
  EXPECT_EQ(d.rubricListSize(), 16);
  QTest::mouseClick(d.findChild<QPushButton*>("okButton"), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_FALSE(d.isVisible());
  // A box left without a selection yields the smallest size.
  EXPECT_EQ(d.chosenSizes(), (FontSizes{10, 16, 8}));
}

TEST(FontSizesDialog, StartsAtTheDesignedEightPoints) {
  FontSizesDialog d(FontSizes{});
  d.show();
  QApplication::processEvents();
  for (QComboBox* box : {d.chapterSizeBox(), d.rubricSizeBox(), d.caseSizeBox()}) EXPECT_EQ(box->currentText(), "8");
}

TEST(FontSizesDialog, ModalRunStoresOnlyAfterOk) {
  // Answers the dialog: picks 14 for the case table, then presses the named
  // button or closes the window.
  auto answerWith = [](const char* button) {
    // The handler has to be set before choose is called, because choose returns only once the
    // dialog is answered. Its return value serves as the dialog's result.
    dialogs::testing::setNextDialogHandler([button](QDialog& shown) {
      auto* d = qobject_cast<FontSizesDialog*>(&shown);
      EXPECT_TRUE(d);
      // The cast keeps the lambda's return type int, matching the result returned at its end.
      if (!d) return int(QDialog::Rejected);
      d->caseSizeBox()->setFocus();
      // Each Down moves one entry on, so the starting 12 becomes 13 and then 14.
      QTest::keyClick(d->caseSizeBox(), Qt::Key_Down);
      QTest::keyClick(d->caseSizeBox(), Qt::Key_Down);
      if (button)
        QTest::mouseClick(d->findChild<QPushButton*>(button), Qt::LeftButton);
      else
        d->close();
      return d->result();
    });
  };
  const FontSizes start{9, 11, 12};
  // The null stands for closing the window without a button. The cast gives both list elements the
  // same pointer type, which a bare nullptr would not.
  for (const char* cancel : {"cancelButton", static_cast<const char*>(nullptr)}) {
    FontSizes sizes = start;
    answerWith(cancel);
    EXPECT_FALSE(FontSizesDialog::choose(sizes, nullptr));
    // The box already stood at 14 when the dialog was cancelled, so this shows that the choice
    // never reached the caller's sizes.
    EXPECT_EQ(sizes, start);
  }
  FontSizes sizes = start;
  answerWith("okButton");
  EXPECT_TRUE(FontSizesDialog::choose(sizes, nullptr));
  EXPECT_EQ(sizes, (FontSizes{9, 11, 14}));

  // An answer that only accepts still closes the dialog, so an out-of-range
  // size left without a selection comes back as the smallest one.
  sizes = FontSizes{9, 30, 12};
  // This handler touches no box and doesn't close the dialog itself. The middle size, 30, is not
  // on offer and comes back as 8, while 9 and 12 return unchanged.
  dialogs::testing::setNextDialogHandler([](QDialog&) { return int(QDialog::Accepted); });
  EXPECT_TRUE(FontSizesDialog::choose(sizes, nullptr));
  EXPECT_EQ(sizes, (FontSizes{9, 8, 12}));
}

TEST(FontSizesDialog, RowHeightFollowsTheFontSize) {
  int previous = 0;
  for (int size = 8; size <= 16; ++size) {
    // A row must be strictly taller than its font, leaving some room around the text.
    const int row = rowHeightFor("Arial", size);
    EXPECT_GT(row, QFontMetrics(toQFont(Font("Arial", size))).height()) << size;
    // Neighbouring sizes may share a height, but a larger font never gets a lower row. The check
    // after the loop rules out one height for all sizes.
    EXPECT_GE(row, previous) << size;
    previous = row;
  }
  EXPECT_GT(rowHeightFor("Arial", 16), rowHeightFor("Arial", 8));
}
