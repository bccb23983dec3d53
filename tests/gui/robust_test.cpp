// Bad input and failing files on the windows' paths: texts far wider than
// any cell, and a database that cannot be written when the program ends.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <string>

#include <sys/resource.h>

#include "platform/canvas.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "text/cp1251.h"
#include "ui/CaseTable.h"
#include "ui/RubricText.h"
#include "ui/MainWindow.h"

#include "gui_fixture.h"

namespace fs = std::filesystem;
using dialogs::MsgAnswer;
namespace seam = dialogs::testing;

namespace {

QImage drawn(const std::string& text, const Rect& cell, Canvas* out = nullptr) {
  QImage image(cell.right + 20, cell.bottom, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setClipRect(cell.toQRect());
  Canvas canvas(&painter);
  canvas.font = Font("Arial", 10);
  canvas.font.color = clBlack;
  canvas.brush.color = clWhite;
  drawRubricText(canvas, cell, false, text);
  painter.end();
  if (out) {
    out->font = canvas.font;
    out->moveTo(canvas.penPos().x, canvas.penPos().y);
  }
  return image;
}

// A source line of megabytes (one word, or many) shows what fits its cell
// and no more is laid out: the pen never runs far beyond the cell, however
// long the text, and the style of the last tag is still the one left set.
TEST(RubricTextRobust, TextFarWiderThanTheCellIsDrawnOnlyAsFarAsTheCell) {
  const Rect cell{0, 0, 200, 20};
  struct Case {
    const char* what;
    std::string text;
    std::string visible;  // a short text that looks the same in the cell
    bool boldAfter;
  };
  const Case cases[] = {
      {"one long word", "ABC " + std::string(2'000'000, 'W'), "ABC " + std::string(100, 'W'), false},
      {"many words, a tag at the end", std::string(300'000, 'x') + " y" + std::string(500'000, ' ') + "<B>end",
       std::string(300, 'x'), true},
      {"many short words", [] {
         std::string s;
         for (int i = 0; i < 200'000; ++i) s += "ab, ";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "ab, ";
         return s;
       }(),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas after;
    const QImage longText = drawn(c.text, cell, &after);
    EXPECT_EQ(longText, drawn(c.visible, cell)) << "the cell shows the start of the text";
    EXPECT_LT(after.penPos().x, 50 * cell.width()) << "the text was laid out far beyond its cell";
    EXPECT_EQ(after.font.bold, c.boldAfter);
  }
}

// Chapter names, remedy names and the like go out through the canvas in one
// piece: within a clip only what can reach it is laid out, and it looks the
// same as the whole text would.
TEST(RubricTextRobust, CanvasLaysOutOnlyWhatReachesTheClip) {
  const std::string longText = "Z" + std::string(2'000'000, 'z');
  const std::string shortText = "Z" + std::string(300, 'z');
  enum class Via { ClippedPainter, TextRect };
  for (Via via : {Via::ClippedPainter, Via::TextRect}) {
    SCOPED_TRACE(via == Via::TextRect ? "textRect" : "textOut in a clip");
    auto draw = [&](const std::string& text, Point* pen) {
      QImage image(240, 20, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      Canvas canvas(&painter);
      canvas.font = Font("Arial", 10);
      canvas.font.color = clBlack;
      canvas.brush.color = clAqua;
      const Rect clip{10, 0, 210, 20};
      if (via == Via::TextRect) {
        canvas.textRect(clip, 15, 2, text);
      } else {
        painter.setClipRect(clip.toQRect());
        canvas.textOut(15, 2, text);
      }
      if (pen) *pen = canvas.penPos();
      painter.end();
      return image;
    };
    Point pen;
    const QImage longImage = draw(longText, &pen);
    EXPECT_EQ(longImage, draw(shortText, nullptr));
    EXPECT_LT(pen.x, 10'000) << "the text was laid out far beyond the clip";
  }
}

class LongTextTest : public guitest::MainWindowFixture {};

// A remedy part that lost its commas reads as one remedy of a very long
// name; the case table's head shows as much of it as its cell holds.
TEST_F(LongTextTest, RemedyNameLongerThanTheHeadCellStopsAtTheCell) {
  writeSources("Голова\n", ("Голова\nБоль: Acon; " + std::string(200'000, 'b') + "\n").c_str());
  MainWindow& f = openMainWindow();
  click(f.browser()->rubricGrid(), 0, 0);
  ASSERT_EQ(engine().caseRemedyCount(), 1);
  CaseTable* table = CaseTable::of(&f);
  ASSERT_NE(table, nullptr);
  table->caseRemedyHeads()->repaintNow();
  const Rect head = table->caseRemedyHeads()->cellRect(0, 0);
  ASSERT_FALSE(head.isEmpty());
  // The name's cell alone, so that the pen is where its last letter went.
  table->drawHeadCell(0, 0, head, CellState{});
  EXPECT_LT(table->caseRemedyHeads()->canvas().penPos().y, 2 * head.bottom) << "letters were drawn far below the cell";
}

class ShutdownTest : public guitest::MainWindowFixture {};

// The database is written when the program ends; when that fails the user
// is told which file and why, after the question about the case, and no
// file, whole or partial, is left behind.
TEST_F(ShutdownTest, DatabaseThatCannotBeWrittenAtTheEndIsReportedAndLeavesNothing) {
  writeSources("Голова\n", "Голова\nБоль: Acon, Bell\n");
  MainWindow& f = openMainWindow();
  Rubric* pain = rubric("Боль");
  ASSERT_NE(pain, nullptr);
  click(f.browser()->rubricGrid(), 0, 0);
  ASSERT_EQ(engine().lineCount(), 1);
  ASSERT_EQ(f.caseSaved(), false);

  seam::setNextAnswer(MsgAnswer::No);
  f.action("exitAction")->trigger();
  QApplication::processEvents();
  ASSERT_EQ(seam::messages().size(), 1u) << "the case question comes first";
  EXPECT_TRUE(f.terminateRequested);

  // Writes beyond 64 bytes fail while the limit is in force.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  form.reset();
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_EQ(seam::messages().size(), 2u);
  const seam::MessageRecord& report = seam::lastMessage();
  EXPECT_EQ(report.caption, QStringLiteral("Тарво"));
  EXPECT_EQ(report.icon, dialogs::MsgIcon::Error);
  EXPECT_TRUE(report.text.contains(QStringLiteral("\"dat.dat\""))) << report.text.toStdString();
  EXPECT_TRUE(report.text.contains(QStringLiteral("Файл слишком велик"))) << report.text.toStdString();
  EXPECT_FALSE(fs::exists(dir / "dat.dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2) << "tree.txt and 1.txt only";
}

// A damaged dat.dat beside the executable, with or without the text sources
// in the current directory.
class DamagedDatabaseTest : public guitest::MainWindowFixture {
 protected:
  const char* tree = "Голова\n";
  const char* rubrics = "Голова\nБоль: Acon, Bell\nЖар: Bell\n";
  // A database of the sources cut short.
  std::string damagedDatabase() {
    writeSources(tree, rubrics);
    openMainWindow();
    form.reset();
    std::string bytes = guitest::readFile(dir / "dat.dat");
    fs::remove(dir / "dat.dat");
    return bytes.substr(0, bytes.size() / 2);
  }
};

TEST_F(DamagedDatabaseTest, YesKeepsTheDamagedFileAsideCompilesTheSourcesAndWritesAFreshOne) {
  const std::string damaged = damagedDatabase();
  guitest::writeFile(dir / "dat.dat", damaged);
  seam::reset();
  seam::setNextAnswer(MsgAnswer::Yes);
  openMainWindow();
  ASSERT_EQ(seam::messages().size(), 1u);
  const seam::MessageRecord question = seam::lastMessage();
  EXPECT_EQ(question.caption, QStringLiteral("Тарво"));
  EXPECT_EQ(question.buttons, dialogs::MsgButtons::YesNo);
  EXPECT_TRUE(question.text.endsWith(QStringLiteral(
      "Перестроить базу данных из текстовых файлов tree.txt и 1.txt? Поврежденный файл будет сохранен под "
      "именем dat.dat.bad.")))
      << question.text.toStdString();
  EXPECT_EQ(guitest::readFile(dir / "dat.dat.bad"), damaged) << "kept, never deleted";
  EXPECT_EQ(form->dataRoot->chapters->chapter(0)->rubricCount(), 2) << "compiled from the sources";

  // The end of the run writes a whole database, which the next start loads
  // without a question.
  form.reset();
  ASSERT_TRUE(fs::exists(dir / "dat.dat"));
  fs::remove(dir / "tree.txt");
  fs::remove(dir / "1.txt");
  seam::reset();
  openMainWindow();
  EXPECT_TRUE(seam::messages().empty());
  EXPECT_EQ(form->dataRoot->chapters->chapter(0)->rubricCount(), 2);

  // A second damaged file does not replace the first one kept.
  form.reset();
  guitest::writeFile(dir / "dat.dat", "damaged again");
  writeSources(tree, rubrics);
  seam::setNextAnswer(MsgAnswer::Yes);
  openMainWindow();
  EXPECT_TRUE(seam::lastMessage().text.contains(QStringLiteral("dat.dat.bad2")));
  EXPECT_EQ(guitest::readFile(dir / "dat.dat.bad"), damaged);
  EXPECT_EQ(guitest::readFile(dir / "dat.dat.bad2"), "damaged again");
}

TEST_F(DamagedDatabaseTest, NoOrMissingSourcesEndTheStartAndTouchNothing) {
  const std::string damaged = damagedDatabase();
  struct Case {
    const char* name;
    bool sources;
  };
  for (const Case c : {Case{"answer No", true}, Case{"no text sources", false}}) {
    SCOPED_TRACE(c.name);
    guitest::writeFile(dir / "dat.dat", damaged);
    if (!c.sources) {
      fs::remove(dir / "tree.txt");
      fs::remove(dir / "1.txt");
    }
    seam::reset();
    seam::setNextAnswer(MsgAnswer::No);
    bool declined = false;
    bool failed = false;
    try {
      MainWindow window;
    } catch (const StartDeclined&) {
      declined = true;
    } catch (const std::exception&) {
      failed = true;  // the caller shows its text, as without sources always
    }
    EXPECT_EQ(declined, c.sources);
    EXPECT_EQ(failed, !c.sources);
    EXPECT_EQ(seam::messages().size(), c.sources ? 1u : 0u);
    EXPECT_EQ(guitest::readFile(dir / "dat.dat"), damaged);
    EXPECT_FALSE(fs::exists(dir / "dat.dat.bad"));
  }
}

}  // namespace
