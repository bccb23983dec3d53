// Shared set-up of the GUI tests that drive the main window: a temporary
// directory that is both the current directory and the executable's
// directory for the test, a small repertory written there, and the main
// window built on it, with helpers that press, type and look up rubrics.
//
// Use: derive the test's fixture from guitest::MainWindowFixture, write the
// repertory (writeSources, or a dat.dat of your own into `dir`), then
// openMainWindow(). Override settle() to let more grids paint; call the base
// SetUp/TearDown from your own.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/caseengine.h"
#include "model/repertory.h"
#include "platform/dialogs.h"
#include "platform/drawgrid.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/AppSettings.h"
#include "ui/Browser.h"
#include "ui/CaseEvents.h"
#include "ui/MainWindow.h"
#include "ui/appvalues.h"

namespace guitest {

namespace fs = std::filesystem;

// A cp1251 text from a UTF-8 literal.
inline std::string cp(const char* utf8) { return cp1251::fromUtf8(utf8); }

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string readFile(const fs::path& path) { return textfile::readAll(path.string()); }

class MainWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    dir = fs::path(temp.path().toStdString());
    oldCwd = fs::current_path();
    fs::current_path(dir);
    exeDir = dir.string();
    // Each test's recovery copies go into a folder of their own, apart from
    // `dir`: none reaches the user's state folder, and no copy of one test
    // meets the next.
    ASSERT_TRUE(stateTemp.isValid());
    stateHome = fs::path(stateTemp.path().toStdString());
    oldStateHome = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString(stateHome.string()));
    dialogs::testing::reset();
    // The test's settings start empty, in a file of its own.
    settingsBefore = appsettings::file();
    appsettings::setFile(QString::fromStdString((dir / "tarvo.conf").string()));
  }

  void TearDown() override {
    form.reset();
    appsettings::setFile(settingsBefore);
    qputenv("XDG_STATE_HOME", oldStateHome);
    fs::current_path(oldCwd);
    exeDir.clear();
    dialogs::testing::reset();
  }

  // The text sources tree.txt and 1.txt, given in UTF-8, stored in cp1251.
  void writeSources(const char* treeUtf8, const char* rubricsUtf8) const {
    writeFile(dir / "tree.txt", cp(treeUtf8));
    writeFile(dir / "1.txt", cp(rubricsUtf8));
  }

  // Builds the main window on what the directory holds and shows it.
  // `windows`: the other windows of the run it works with.
  MainWindow& openMainWindow(MainWindow::Windows windows = MainWindow::Windows()) {
    form.reset();
    form = std::make_unique<MainWindow>(nullptr, windows);
    form->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    settle();
    return *form;
  }

  // Lets pending events run and the browser grids paint, which brings their
  // row counts into line with the model.
  virtual void settle() {
    QApplication::processEvents();
    if (!form) return;
    form->browser()->chapterList()->repaintNow();
    form->browser()->rubricGrid()->repaintNow();
    form->browser()->subRubricGrid()->repaintNow();
  }

  // A click on a cell as the user makes it; the row is scrolled to the top
  // first, since only a cell on screen can be clicked.
  void click(DrawGrid* grid, int col, int row, Qt::MouseButton button = Qt::LeftButton) {
    settle();
    grid->setTopRow(row);
    const Rect rect = grid->cellRect(col, row);
    ASSERT_FALSE(rect.isEmpty()) << "cell " << col << "," << row << " not on screen";
    QTest::mouseClick(grid->viewport(), button, Qt::NoModifier, QPoint(rect.left + 2, rect.top + 2));
    settle();
  }

  void key(QWidget* widget, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(widget, k, mods);
    settle();
  }

  // Types text as key events, Cyrillic included (QTest's key tables know
  // ASCII only).
  void type(QWidget* widget, const QString& text) {
    for (QChar ch : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QApplication::sendEvent(widget, &press);
      QApplication::sendEvent(widget, &release);
    }
    settle();
  }

  Chapter* chapter(int32_t p) const { return form->dataRoot->chapters->chapter(p); }

  // The rubric of that text in a chapter (a test failure when there is none).
  Rubric* rubric(const char* utf8, int32_t chapterPosition = 0) const {
    Chapter* c = chapter(chapterPosition);
    const std::string text = cp(utf8);
    for (int32_t i = 0; c && i < c->rubricCount(); ++i)
      if (c->rubric(i)->text == text) return c->rubric(i);
    ADD_FAILURE() << "no rubric " << utf8;
    return nullptr;
  }

  CaseEngine& engine() const { return form->caseEvents->session().engine(); }

  QTemporaryDir temp;
  fs::path dir;
  QTemporaryDir stateTemp;  // $XDG_STATE_HOME of the test
  fs::path stateHome;
  fs::path oldCwd;
  QByteArray oldStateHome;
  QString settingsBefore;
  std::unique_ptr<MainWindow> form;
};

}  // namespace guitest
