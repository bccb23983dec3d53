// The splash and About window and its branding file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/dialogs.h"
#include "text/cp1251.h"
#include "ui/SplashWindow.h"
#include "ui/appvalues.h"

using namespace std::string_literals;

namespace {

// Every Splash starts from this title, so a test can tell a title taken from the branding file
// from one that was left alone.
const std::string kTarvo = "\xd2\xe0\xf0\xe2\xee";  // "Тарво" in cp1251
// Fifteen integers, five for each of three groups: top, left, point size, text colour, background.
// Top comes first, so "10 20" puts the first label at x 20, y 10. The numbers may be decimal or
// hexadecimal, and 255 is the same red as 0x0000FF.
const char* const kHerbalNumbers = "10 20 8 255 16777215 30 40 8 0x0000FF 0xFFFFFF 0 0 8 0 0";
// One integer short of a full header. Such a header is dropped as a whole, title included,
// although the picture behind it is still used.
const char* const kFourteen = "10 20 8 255 16777215 30 40 8 0x0000FF 0xFFFFFF 0 0 8 0";

// A picture file of one colour, as a bitmap (the branding file's own
// format) or in another one.
std::string pictureFile(int width, int height, const char* format = "BMP") {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  // The size travels with the bytes, so the zero bytes inside a picture file survive the
  // conversion.
  return bytes.toStdString();
}

// Joins the parts in the file's order: title, "^", numbers, a 0 byte, picture. The 0 byte is added
// as a char, because the string literal "\0" would count as empty and append nothing.
std::string branding(const std::string& title, const std::string& numbers, const std::string& picture) {
  return title + "^" + numbers + '\0' + picture;
}

// A splash window built on a branding file in a directory of its own.
struct Splash {
  // Declared before the window so that it is destroyed after it: the directory is still there for
  // as long as the window lives.
  QTemporaryDir dir;
  std::unique_ptr<SplashWindow> window;

  // The constructor of SplashWindow may replace the global appTitle, so the title is reset first;
  // otherwise one test's title would leak into the next. With nullopt the directory stays empty,
  // which is the case of no branding file.
  explicit Splash(const std::optional<std::string>& logo) {
    appTitle = kTarvo;
    if (logo) {
      // The stream lives only in this block, so it is flushed and closed before the window reads
      // the file. Binary mode keeps newline bytes in the picture from being translated on Windows.
      std::ofstream out(dir.filePath("logo.uxp").toStdString(), std::ios::binary);
      out << *logo;
    }
    window = std::make_unique<SplashWindow>(dir.path().toStdString());
  }
  // Looks a child up by type and object name. A function that returns a value cannot use
  // ASSERT_NE, so a missing widget is recorded as a failure under its name and null is still
  // returned.
  template <class T>
  T* find(const char* name) const {
    T* w = window->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

// Uses the full screen geometry, not the area left free by task bars, and rounds down: on a screen
// 1920 wide a window 200 wide starts at x 860.
QPoint centred(QSize size) {
  QRect screen = QGuiApplication::primaryScreen()->geometry();
  return QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2);
}

}  // namespace

// Header and picture are judged apart. A bad header keeps the old title and label places while a
// good picture still sets the size; a bad picture gives 362 by 288 while a good header still sets
// title and labels. Without the 0 byte neither part is taken.
TEST(Splash, LaysItselfOutAfterTheBrandingFile) {
  const std::string picture = pictureFile(200, 100);
  const QPoint initial1(120, 40), initial2(136, 64);
  // Expected values for one branding file. In the octal and hex case "010 0x10" means top 8 and
  // left 16, and "-0x1 0X20" means top -1 and left 32, so signs and both prefix spellings count. A
  // title of 400 characters is cut to 254.
  struct Case {
    const char* name;
    std::optional<std::string> logo;
    std::string title;
    QPoint label1, label2;
    QSize size;
    bool hasPicture;
  } cases[] = {
      {"valid", branding("Herbal", kHerbalNumbers, picture), "Herbal", {20, 10}, {40, 30}, {200, 100}, true},
      {"fourteen integers", branding("Herbal", kFourteen, picture), kTarvo, initial1, initial2, {200, 100},
       true},
      {"octal and hex", branding("Oct", "010 0x10 8 0 0 -0x1 0X20 8 0 0 0 0 0 0 0", picture), "Oct", {16, 8},
       {32, -1}, {200, 100}, true},
      {"no 0 byte", "Herbal^"s + kHerbalNumbers, kTarvo, initial1, initial2, {362, 288}, false},
      // A picture part that is no bitmap counts as no picture; the header still holds.
      {"broken picture", branding("Herbal", kHerbalNumbers, "BM\x10\0\0\0garbage"s), "Herbal", {20, 10},
       {40, 30}, {362, 288}, false},
      {"bitmap header cut short", branding("Herbal", kHerbalNumbers, picture.substr(0, 30)), "Herbal", {20, 10},
       {40, 30}, {362, 288}, false},
      {"not a bitmap", branding("Herbal", kHerbalNumbers, "\x89PNG\r\n\x1a\n"), "Herbal", {20, 10}, {40, 30},
       {362, 288}, false},
      {"a whole picture, not a bitmap", branding("Herbal", kHerbalNumbers, pictureFile(200, 100, "PNG")), "Herbal", {20, 10},
       {40, 30}, {362, 288}, false},
      {"over-long title", branding(std::string(400, 'x'), kHerbalNumbers, picture), std::string(254, 'x'),
       {20, 10}, {40, 30}, {200, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh window and directory for each case; building it also resets appTitle, so no case
    // sees the title of the one before.
    Splash s(c.logo);
    EXPECT_EQ(appTitle, c.title);
    EXPECT_EQ(s.find<QLabel>("authorContact")->pos(), c.label1);
    EXPECT_EQ(s.find<QLabel>("supportContact")->pos(), c.label2);
    EXPECT_EQ(s.window->size(), c.size);
    QLabel* image = s.find<QLabel>("pictureLabel");
    EXPECT_EQ(image->pos(), QPoint(0, 0));
    EXPECT_EQ(!image->pixmap().isNull(), c.hasPicture);
    if (c.hasPicture) {
      EXPECT_EQ(image->pixmap().size(), c.size);
    }
    // The button and bar hang from the bottom edge. For a 200 by 100 picture the button lands at
    // (62, 43), as 125 / 2 rounds down, and the bar at (4, 50) with a width of 192.
    const int w = c.size.width(), h = c.size.height();
    EXPECT_EQ(s.find<QPushButton>("okButton")->pos(), QPoint((w - 75) / 2, h - 57));
    EXPECT_EQ(s.find<QProgressBar>("progressBar")->geometry(), QRect(4, h - 50, w - 8, 15));
    EXPECT_EQ(s.window->pos(), centred(c.size));
    // While it serves as a splash the window shows the bar and hides the button; endSplash swaps
    // the two.
    EXPECT_TRUE(s.window->isVisible());
    EXPECT_TRUE(s.find<QProgressBar>("progressBar")->isVisible());
    EXPECT_FALSE(s.find<QPushButton>("okButton")->isVisible());
  }
}

// A branding file read and decoded on another thread lays the window out
// exactly as the window reading it itself does, whatever the file holds.
TEST(Splash, BrandingReadOnAnotherThreadLaysOutTheSame) {
  for (const std::optional<std::string>& logo :
       {std::optional<std::string>(branding("Herbal", kHerbalNumbers, pictureFile(200, 100))),
        std::optional<std::string>(branding("Herbal", kHerbalNumbers, "BM\x10\0\0\0garbage"s)),
        std::optional<std::string>("Herbal^"s + kHerbalNumbers), std::optional<std::string>()}) {
    // Building this window sets appTitle, so the result is saved as the expected title and the
    // global is put back to its start value. The second window then has to arrive at the same
    // title by itself.
    Splash direct(logo);
    const std::string title = appTitle;
    appTitle = kTarvo;
    SplashWindow::Branding read;
    std::thread reader([&] { read = SplashWindow::readBranding(direct.dir.filePath("logo.uxp").toStdString()); });
    // The thread writes into a local captured by reference, so it must be finished before that
    // local is moved into the window.
    reader.join();
    SplashWindow ahead(std::move(read));
    EXPECT_EQ(appTitle, title);
    EXPECT_EQ(ahead.size(), direct.window->size());
    EXPECT_EQ(ahead.pos(), direct.window->pos());
    for (const char* name : {"authorContact", "supportContact", "progressBar", "okButton", "pictureLabel"}) {
      SCOPED_TRACE(name);
      // Child geometry is relative to the parent, so widgets of two separate windows can be
      // compared directly.
      EXPECT_EQ(ahead.findChild<QWidget*>(name)->geometry(), direct.find<QWidget>(name)->geometry());
    }
    // Compared as images, which are equal when their pixels are. Where neither window has a
    // picture, two null images compare equal too.
    EXPECT_EQ(ahead.findChild<QLabel*>("pictureLabel")->pixmap().toImage(),
              direct.find<QLabel>("pictureLabel")->pixmap().toImage());
    EXPECT_TRUE(ahead.isVisible());
  }
}

TEST(Splash, HeaderSetsLabelFontsAndColours) {
  // Red 8-point text on white, then a system colour: the button face.
  Splash s(branding("Herbal", "10 20 8 255 16777215 30 40 11 0x00FF00 0x8000000F 0 0 8 0 0", pictureFile(200, 100)));
  QLabel* one = s.find<QLabel>("authorContact");
  QLabel* two = s.find<QLabel>("supportContact");
  EXPECT_EQ(one->font().pointSize(), 8);
  // The value 255 comes out as pure red, so the lowest byte of a colour number is red, not blue as
  // in the usual RRGGBB notation.
  EXPECT_EQ(one->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(one->palette().color(QPalette::Window), QColor(255, 255, 255));
  EXPECT_EQ(two->font().pointSize(), 11);
  EXPECT_EQ(two->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  // Compared with the running palette, not a fixed colour, since the button face depends on the
  // desktop's style.
  EXPECT_EQ(two->palette().color(QPalette::Window), QGuiApplication::palette().color(QPalette::Button));
}

// With no file at all the branding layout is not applied: the window is not centred, and its size
// differs from the 362 by 288 of a file without a usable picture. The layout rule would put the
// bar at (4, 247) here, but it stays at (16, 280).
TEST(Splash, WithoutBrandingFileKeepsItsDesign) {
  Splash s(std::nullopt);
  EXPECT_EQ(appTitle, kTarvo);
  EXPECT_EQ(s.window->pos(), QPoint(216, 141));
  EXPECT_EQ(s.window->size(), QSize(361, 297));
  EXPECT_EQ(s.window->windowTitle(), QString::fromUtf8("Тарво  (версия 1.4)"));
  EXPECT_EQ(s.find<QProgressBar>("progressBar")->geometry(), QRect(16, 280, 329, 15));
  EXPECT_EQ(s.find<QPushButton>("okButton")->geometry(), QRect(152, 267, 75, 25));
  EXPECT_EQ(s.find<QLabel>("authorContact")->pos(), QPoint(120, 40));
  EXPECT_EQ(s.find<QLabel>("authorContact")->text(), QString::fromUtf8(TARVO_MAIL_AUTHOR));
  EXPECT_EQ(s.find<QLabel>("supportContact")->text(), QString::fromUtf8(TARVO_MAIL_SUPPORT));
  EXPECT_TRUE(s.window->isVisible());
  EXPECT_EQ(s.window->firstIdle, 1);

  // The caption goes in as cp1251 and replaces the whole window title, the version part included.
  s.window->setCaption(cp1251::fromUtf8("Тарво"));
  EXPECT_EQ(s.window->windowTitle(), QString::fromUtf8("Тарво"));
}

TEST(Splash, ShippedBrandingFileLoadsWithItsPicture) {
  // The label places in the shipped file equal the built-in ones, so only a changed title proves
  // that its header was accepted. Hence a start value the file cannot contain.
  appTitle = "x";
  SplashWindow window(TARVO_SOURCE_DIR "/resources/runtime"s);
  EXPECT_EQ(appTitle, kTarvo);
  QLabel* image = window.findChild<QLabel*>("pictureLabel");
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(image->pixmap().isNull());
  EXPECT_EQ(image->pixmap().size(), QSize(362, 288));
  EXPECT_EQ(window.size(), QSize(362, 288));
  EXPECT_EQ(window.findChild<QLabel*>("authorContact")->pos(), QPoint(120, 40));
  EXPECT_EQ(window.findChild<QLabel*>("supportContact")->pos(), QPoint(136, 64));
}

TEST(Splash, ProgressAdapterDrivesTheBar) {
  Splash s(std::nullopt);
  QProgressBar* bar = s.find<QProgressBar>("progressBar");
  EXPECT_EQ(s.window->bar(), bar);
  ProgressBar* progress = s.window->progressBar();
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(bar->maximum(), 100);

  // QProgressBar ignores a value outside its range and keeps the old one, so the adapter has to
  // clamp: with a maximum of 400, 900 becomes 400 and -3 becomes 0.
  progress->setMaximum(400);
  progress->setPosition(100);
  EXPECT_EQ(bar->maximum(), 400);
  EXPECT_EQ(bar->value(), 100);
  progress->setPosition(900);  // beyond the end shows a full bar, not a stale one
  EXPECT_EQ(bar->value(), 400);
  progress->setPosition(-3);
  EXPECT_EQ(bar->value(), 0);
  progress->setMaximum(0);  // nothing to do: an empty bar, not a busy indicator
  // Qt draws a bar whose minimum and maximum are both 0 as a busy indicator, so the adapter must
  // keep the range from collapsing.
  EXPECT_GT(bar->maximum(), bar->minimum());
}

TEST(Splash, AboutBoxShowsOkModallyAndOkClosesIt) {
  Splash s(branding("Herbal", kHerbalNumbers, pictureFile(200, 100)));
  QPushButton* ok = s.find<QPushButton>("okButton");
  QProgressBar* bar = s.find<QProgressBar>("progressBar");
  EXPECT_EQ(ok->text(), "OK");

  s.window->endSplash();
  EXPECT_FALSE(s.window->isVisible());
  // A child of a hidden window is never visible itself; isVisibleTo asks whether it would show
  // once the window does.
  EXPECT_TRUE(ok->isVisibleTo(s.window.get()));
  EXPECT_FALSE(bar->isVisibleTo(s.window.get()));

  // Twice, because the same window object is reused and must open again after it was accepted.
  for (int round = 0; round < 2; ++round) {
    bool seen = false;
    // showAbout blocks in its own event loop, so the checks are queued beforehand and run while
    // the box is open. The click at the end lets showAbout return, and the flag proves that the
    // checks ran at all.
    QTimer::singleShot(0, [&] {
      seen = true;
      EXPECT_TRUE(s.window->isVisible());
      EXPECT_EQ(QApplication::activeModalWidget(), s.window.get());
      EXPECT_TRUE(ok->isVisible());
      EXPECT_FALSE(bar->isVisible());
      // The program's name and version, whole, above "OK" and inside the box.
      QLabel* version = s.find<QLabel>("versionLabel");
      EXPECT_TRUE(version->isVisible());
      EXPECT_EQ(version->text(), QStringLiteral("Herbal, версия ") + QStringLiteral(TARVO_VERSION));
      EXPECT_TRUE(s.window->rect().contains(version->geometry()));
      EXPECT_LE(version->geometry().bottom(), ok->geometry().top());
      // The label must be at least as wide as its text, or the version would be cut off.
      EXPECT_GE(version->width(), version->fontMetrics().horizontalAdvance(version->text()));
      EXPECT_TRUE(s.window->windowTitle().startsWith(QStringLiteral("О программе")));
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(s.window->showAbout(), QDialog::Accepted);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(s.window->isVisible());
  }

  // Closing the About box by its frame hides it as well.
  QTimer::singleShot(0, [&] { s.window->close(); });
  // Closing a dialog by its frame rejects it, so the result tells this way out from the OK button.
  EXPECT_EQ(s.window->showAbout(), QDialog::Rejected);
  EXPECT_FALSE(s.window->isVisible());
}

TEST(Splash, ContactLabelOpensMailWithSubject) {
  namespace seam = dialogs::testing;
  // The seam's records are shared by the whole test program, so counts from earlier tests have to
  // go before anything is counted here.
  seam::reset();
  Splash s(std::nullopt);
  const std::pair<const char*, const char*> clicks[] = {{"supportContact", TARVO_MAIL_SUPPORT},
                                                        {"authorContact", TARVO_MAIL_AUTHOR}};
  for (const auto& [name, address] : clicks) {
    QTest::mouseClick(s.find<QLabel>(name), Qt::LeftButton);
    // The subject is the program title, which is still the start value because this window has no
    // branding file.
    EXPECT_EQ(seam::lastShellOpen(), QStringLiteral("mailto:") + QString::fromUtf8(address) +
                                         QString::fromUtf8("?subject=Тарво"));
  }
  EXPECT_EQ(seam::shellOpenCount(), 2);
  EXPECT_TRUE(seam::messages().empty()) << "the desktop took both";

  // Without a mail program the address is shown, so that it can be copied.
  seam::setShellTakes(false);
  QTest::mouseClick(s.find<QLabel>("authorContact"), Qt::LeftButton);
  ASSERT_EQ(seam::messages().size(), 1u);
  EXPECT_EQ(seam::lastMessage().caption, QStringLiteral("Тарво"));
  EXPECT_TRUE(seam::lastMessage().text.endsWith(QStringLiteral("\n") + QString::fromUtf8(TARVO_MAIL_AUTHOR)))
      << seam::lastMessage().text.toStdString();
  // Puts the seam back so that later tests do not inherit a desktop that refuses to open anything.
  seam::reset();
}

