/*
 * Builds the start-up window, dresses it from an optional branding file and later turns the same
 * window into the modal About box. Both constructors run build, then applyBranding, then show;
 * applyBranding moves and resizes widgets that build has to create first. During the load
 * SplashProgress moves the bar and has the window painted. endSplash then hides the window and
 * puts the OK button in the bar's place, and showAbout adds the name and version and runs the
 * dialog.
 */
#include "ui/SplashWindow.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

#include "platform/color.h"
#include "platform/dialogs.h"
#include "platform/qtext.h"
#include "ui/appvalues.h"

namespace {

constexpr int kDefaultLeft = 216;
constexpr int kDefaultTop = 141;
constexpr int kDefaultWidth = 361;
constexpr int kDefaultHeight = 297;

const char* const kDefaultCaption = "Тарво  (версия 1.4)";  // UTF-8
const char* const kMailSubject = "Тарво";                    // UTF-8

// CustomizeWindowHint drops the default title bar hints, so the window asks for a title but for no
// close button.
constexpr Qt::WindowFlags kSplashFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

// A QLabel shows the background colour only with autoFillBackground on, as the contact and version
// labels have it.
void setLabelColors(QLabel* label, const QColor& text, const QColor& background) {
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Window, background);
  label->setPalette(p);
}

}  // namespace

// ---- progress ----

SplashProgress::SplashProgress(QProgressBar* bar) : bar_(bar) {}

void SplashProgress::setMaximum(int maximum) {
  // bar_ is a QPointer and turns null when the bar is destroyed, so a late step does nothing.
  if (!bar_) return;
  // An empty range would turn the bar into a busy indicator; keep it a bar.
  bar_->setRange(0, std::max(maximum, 1));
}

void SplashProgress::setPosition(int position) {
  if (!bar_) return;
  // QProgressBar ignores a value outside its range; clamped, a position of 250 in a range of 0 to
  // 200 still fills the bar.
  const int value = std::clamp(position, bar_->minimum(), bar_->maximum());
  bar_->setValue(value);
  // Only the bar's own window is painted: other windows may show a model
  // that is half built at this moment. A paint per step would cost the load
  // more than the eye gains: one in kRepaintMs, and the last step.
  if (!bar_->isVisible()) return;
  // The timer is invalid until the first paint, so the first visible step paints at once. A step
  // 10 ms after a paint is skipped, unless it reaches the maximum.
  if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < kRepaintMs && value < bar_->maximum()) return;
  sinceRepaint_.start();
  QCoreApplication::sendPostedEvents(bar_->window(), QEvent::UpdateRequest);
}

// ---- window ----

SplashWindow::SplashWindow(const std::string& exeDir, QWidget* parent) : QDialog(parent, kSplashFlags) {
  build();
  applyBranding(readBranding(exeDir + "/logo.uxp"));
  show();
}

SplashWindow::SplashWindow(Branding branding, QWidget* parent) : QDialog(parent, kSplashFlags) {
  build();
  applyBranding(branding);
  show();
}

void SplashWindow::build() {
  setObjectName("SplashWindow");
  setWindowTitle(QString::fromUtf8(kDefaultCaption));
  setCursor(Qt::BusyCursor);
  move(kDefaultLeft, kDefaultTop);
  setFixedSize(kDefaultWidth, kDefaultHeight);

  pictureLabel = new QLabel(this);
  pictureLabel->setObjectName("pictureLabel");
  pictureLabel->setGeometry(0, 0, 362, 288);
  pictureLabel->setAlignment(Qt::AlignCenter);
  pictureLabel->setCursor(Qt::ArrowCursor);

  auto makeContact = [this](const char* name, const char* address, int left, int top, int width) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromUtf8(address));
    label->setGeometry(left, top, width, 13);
    label->setAutoFillBackground(true);
    setLabelColors(label, QColor(0, 0, 255), QColor(255, 255, 255));
    label->setCursor(Qt::PointingHandCursor);
    label->adjustSize();  // the whole address stays readable and clickable
    // A plain-text QLabel has no click signal, so eventFilter watches its mouse releases.
    label->installEventFilter(this);
    return label;
  };
  authorContact = makeContact("authorContact", TARVO_MAIL_AUTHOR, 120, 40, 105);
  supportContact = makeContact("supportContact", TARVO_MAIL_SUPPORT, 136, 64, 55);

  progressWidget = new QProgressBar(this);
  progressWidget->setObjectName("progressBar");
  progressWidget->setGeometry(16, 280, 329, 15);
  progressWidget->setRange(0, 100);
  progressWidget->setValue(0);
  progressWidget->setTextVisible(false);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setObjectName("okButton");
  okButton->setGeometry(152, 267, 75, 25);
  okButton->hide();
  connect(okButton, &QPushButton::clicked, this, &SplashWindow::closeAbout);

  versionLabel = new QLabel(this);
  versionLabel->setObjectName("versionLabel");
  versionLabel->setTextFormat(Qt::PlainText);
  versionLabel->setAlignment(Qt::AlignCenter);
  versionLabel->setAutoFillBackground(true);
  setLabelColors(versionLabel, QColor(0, 0, 0), QColor(255, 255, 255));
  versionLabel->hide();

  progress_ = std::make_unique<SplashProgress>(progressWidget);
}

// Both values go into one arg call, so a "%2" inside the application title is not taken for a
// place marker.
QString SplashWindow::aboutText() {
  return QStringLiteral("%1, версия %2").arg(toQString(appTitle), QStringLiteral(TARVO_VERSION));
}

QString SplashWindow::aboutCaption() { return QStringLiteral("О программе"); }

SplashWindow::~SplashWindow() = default;

void SplashWindow::setCaption(const std::string& title) { setWindowTitle(toQString(title)); }

void SplashWindow::applyLayout(QLabel* label, const logofile::LabelLayout& layout) {
  label->move(layout.left, layout.top);
  // A size of zero or less keeps the label's present font; QFont takes only sizes above zero.
  if (layout.fontSize > 0) {
    QFont f = label->font();
    f.setPointSize(layout.fontSize);
    label->setFont(f);
  }
  setLabelColors(label, toQColor(Color(static_cast<uint32_t>(layout.fontColor))),
                 toQColor(Color(static_cast<uint32_t>(layout.color))));
  // Measured last, because the label's size depends on the font set above.
  label->adjustSize();
}

// The picture stays a QImage because this may run outside the GUI thread, where a QPixmap should
// not be made; applyBranding converts it.
SplashWindow::Branding SplashWindow::readBranding(const std::string& path) {
  Branding branding;
  branding.logo = logofile::read(path);
  const std::optional<logofile::Logo>& logo = branding.logo;
  // A picture part that is no readable bitmap counts as no picture. The
  // reader is told the format and left to it: guessing from the contents
  // would load every image plugin first, and only a bitmap is read anyway.
  if (logo && !logo->picture.empty()) {
    // fromRawData does not copy: bytes and the buffer on it use the logo's own memory, which must
    // stay unchanged until read() has finished.
    QByteArray bytes = QByteArray::fromRawData(logo->picture.data(),
                                               static_cast<qsizetype>(logo->picture.size()));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    reader.setAutoDetectImageFormat(false);
    // A failed read gives a null image, and applyBranding then leaves the picture label without a
    // picture.
    branding.picture = reader.read();
  }
  return branding;
}

void SplashWindow::applyBranding(const Branding& branding) {
  const std::optional<logofile::Logo>& logo = branding.logo;
  if (!logo) return;  // no branding: the default look and place stay

  // Header and picture are taken separately, so either one can apply without the other.
  if (logo->headerValid) {
    appTitle = logo->title;
    applyLayout(authorContact, logo->labels[0]);
    applyLayout(supportContact, logo->labels[1]);
  }

  const QImage& picture = branding.picture;
  if (!picture.isNull()) {
    pictureLabel->setPixmap(QPixmap::fromImage(picture));
    pictureLabel->resize(picture.size());
  }

  pictureLabel->move(0, 0);
  // The window takes the label's size: the picture's, or the 362 by 288 from build when there is
  // none.
  setFixedSize(pictureLabel->width(), pictureLabel->height());
  // In a window of 362 by 288 the button gets x 143 and y 231, and the bar y 238. They overlap, so
  // one has to be hidden while the other shows.
  okButton->move((width() - okButton->width()) / 2, height() - 57);
  progressWidget->setGeometry(4, height() - 50, width() - 8, progressWidget->height());

  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect();
  // Uses the final size, so it has to follow setFixedSize. On a screen of 1920 by 1080 a window of
  // 362 by 288 goes to 779, 396.
  move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void SplashWindow::endSplash() {
  hide();
  progressWidget->hide();
  okButton->show();
}

int SplashWindow::showAbout() {
  // Done here as well as in endSplash, so the box does not depend on that call having come before.
  progressWidget->hide();
  okButton->show();
  // The name and version just above "OK", on the picture.
  setWindowTitle(aboutCaption());
  versionLabel->setText(aboutText());
  versionLabel->adjustSize();
  // adjustSize fits the label tightly to the text; the extra 12 and 4 leave a margin around the
  // centred text. The position below uses the enlarged size, so the label ends 4 pixels above the
  // button.
  versionLabel->resize(versionLabel->width() + 12, versionLabel->height() + 4);
  versionLabel->move((width() - versionLabel->width()) / 2, okButton->y() - versionLabel->height() - 4);
  versionLabel->show();
  if (isVisible()) hide();  // a modal run needs a fresh show
  // Needs a name so that it lives until exec returns; a temporary would be destroyed before the
  // dialog ran.
  const dialogs::TopWindowsLowered lowered(this);
  return exec();
}

void SplashWindow::closeAbout() { accept(); }

// The label's text serves as the address in the link and in the message for a failed start, so it
// has to stay a bare address.
void SplashWindow::contactClicked(QLabel* label) {
  dialogs::shellOpenOrShow(this,
                           QStringLiteral("mailto:") + label->text() + QStringLiteral("?subject=") +
                               QString::fromUtf8(kMailSubject),
                           QStringLiteral("Тарво"),
                           QStringLiteral("Не удалось открыть почтовую программу. Напишите по адресу:\n") +
                               label->text());
}

bool SplashWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == authorContact || watched == supportContact) &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QLabel*>(watched);
    // A press dragged off the label also ends in a release sent to it; the position test keeps
    // that from counting as a click.
    if (me->button() == Qt::LeftButton && label->rect().contains(me->position().toPoint())) {
      contactClicked(label);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
