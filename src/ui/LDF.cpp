/*
 * Shows a picture window in two roles: with a progress bar while work goes on, and as a modal box
 * with an OK button. The constructor builds the widgets at designed positions, lets loadLogo()
 * replace texts, picture and layout from a file, and then shows the window. SplashProgress drives
 * the bar through a plain pointer to it. endSplash() or showAbout() swaps the bar for the button,
 * and showAbout() then runs the dialog until it is closed. Clicks on the two address labels arrive
 * through the event filter and start a mail.
 */
#include "ui/LDF.h"

#include <QGuiApplication>
#include <QImage>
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
#include "ui/forms.h"

namespace {

constexpr int kDesignedLeft = 216;
constexpr int kDesignedTop = 141;
constexpr int kDesignedWidth = 361;
constexpr int kDesignedHeight = 297;

const char* const kDesignedCaption = "Тарво  (версия 1.4)";  // UTF-8
const char* const kMailSubject = "Тарво";                    // UTF-8

// The background colour shows only on a label that fills its own background, which makeContact()
// switches on.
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
  // Without a bar, both setters do nothing, so callers can report progress regardless.
  if (!bar_) return;
  // An empty range would turn the bar into a busy indicator; keep it a bar.
  bar_->setRange(0, std::max(maximum, 1));
}

void SplashProgress::setPosition(int position) {
  if (!bar_) return;
  // QProgressBar ignores a value outside its range, so an overshoot would leave the bar where it
  // was. Clamped, 130 in a range of 0 to 100 shows as 100.
  bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
  // Only the bar's own window is painted: other windows may show a model
  // that is half built at this moment.
  if (bar_->isVisible()) QCoreApplication::sendPostedEvents(bar_->window(), QEvent::UpdateRequest);
}

// ---- window ----

TLD::TLD(const std::string& exeDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName("LD");
  setWindowTitle(QString::fromUtf8(kDesignedCaption));
  setCursor(Qt::BusyCursor);
  move(kDesignedLeft, kDesignedTop);
  setFixedSize(kDesignedWidth, kDesignedHeight);

  // Made before its siblings, so that the address labels, bar and button are stacked above the
  // picture.
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(0, 0, 362, 288);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setCursor(Qt::ArrowCursor);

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
    // A plain QLabel has no clicked signal; eventFilter() watches for the mouse release instead.
    label->installEventFilter(this);
    return label;
  };
  ContactLabel1 = makeContact("ContactLabel1", TARVO_MAIL_AUTHOR, 120, 40, 105);
  ContactLabel2 = makeContact("ContactLabel2", TARVO_MAIL_SUPPORT, 136, 64, 55);

  Bar = new QProgressBar(this);
  Bar->setObjectName("Bar");
  Bar->setGeometry(16, 280, 329, 15);
  Bar->setRange(0, 100);
  Bar->setValue(0);
  Bar->setTextVisible(false);

  OB = new QPushButton(QStringLiteral("OK"), this);
  OB->setObjectName("OB");
  OB->setGeometry(152, 267, 75, 25);
  // The button and the bar overlap (267 to 292 against 280 to 295 from the top), so one is hidden
  // whenever the other is in use.
  OB->hide();
  connect(OB, &QPushButton::clicked, this, &TLD::OBClick);

  progress_ = std::make_unique<SplashProgress>(Bar);

  // Needs the widgets above to exist, since it moves and resizes them. Coming before show(), it
  // also spares the user a visible jump from the designed layout.
  loadLogo(exeDir + "/logo.uxp");
  show();
}

TLD::~TLD() = default;

void TLD::setCaption(const std::string& title) { setWindowTitle(toQString(title)); }

void TLD::applyLayout(QLabel* label, const logofile::LabelLayout& layout) {
  label->move(layout.left, layout.top);
  // A size of zero or less keeps the label's present font, as QFont accepts only positive point
  // sizes.
  if (layout.fontSize > 0) {
    QFont f = label->font();
    f.setPointSize(layout.fontSize);
    label->setFont(f);
  }
  setLabelColors(label, toQColor(Color(static_cast<uint32_t>(layout.fontColor))),
                 toQColor(Color(static_cast<uint32_t>(layout.color))));
  // Comes after the font change, because the size that fits the text depends on the font.
  label->adjustSize();
}

void TLD::loadLogo(const std::string& path) {
  std::optional<logofile::Logo> logo = logofile::read(path);
  if (!logo) return;  // no branding: the designed look and place stay

  // The header and the picture are judged separately: a file with an invalid header can still
  // supply its picture.
  if (logo->headerValid) {
    // Only stored here; the window's caption changes through setCaption().
    appTitle = logo->title;
    applyLayout(ContactLabel1, logo->labels[0]);
    applyLayout(ContactLabel2, logo->labels[1]);
  }

  // A picture part that is no readable bitmap counts as no picture.
  QImage picture;
  // The length is capped before the cast, so that a larger count cannot turn negative as an int.
  if (!logo->picture.empty())
    picture.loadFromData(reinterpret_cast<const uchar*>(logo->picture.data()),
                         static_cast<int>(std::min<std::size_t>(logo->picture.size(), INT32_MAX)),
                         "BMP");
  if (!picture.isNull()) {
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(picture.size());
  }

  Image1->move(0, 0);
  // The window takes the size of the picture label, and the lines below read that new size.
  // Without a picture the label is still 362 by 288, which puts the button at 143, 231 and the bar
  // at 4, 238 with a width of 354.
  setFixedSize(Image1->width(), Image1->height());
  OB->move((width() - OB->width()) / 2, height() - 57);
  Bar->setGeometry(4, height() - 50, width() - 8, Bar->height());

  QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                  : QRect();
  move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

void TLD::endSplash() {
  // Hiding first keeps the swap of bar and button out of sight and leaves the window ready for the
  // modal run in showAbout().
  hide();
  Bar->hide();
  OB->show();
}

int TLD::showAbout() {
  // Repeats the swap, so the box looks right even if endSplash() was not called before.
  Bar->hide();
  OB->show();
  if (isVisible()) hide();  // a modal run needs a fresh show
  return exec();
}

void TLD::OBClick() { accept(); }

// The label's text serves as the mail address itself, so it must hold nothing but the address.
void TLD::ContactLabelClick(QLabel* label) {
  dialogs::shellOpenOrShow(this,
                           QStringLiteral("mailto:") + label->text() + QStringLiteral("?subject=") +
                               QString::fromUtf8(kMailSubject),
                           QStringLiteral("Тарво"),
                           QStringLiteral("Не удалось открыть почтовую программу. Напишите по адресу:\n") +
                               label->text());
}

bool TLD::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == ContactLabel1 || watched == ContactLabel2) &&
      event->type() == QEvent::MouseButtonRelease) {
    auto* me = static_cast<QMouseEvent*>(event);
    auto* label = static_cast<QLabel*>(watched);
    // The label keeps the mouse while the button is down, so a release can arrive from outside it.
    // Testing the position lets the user drag off the label to call the click off.
    if (me->button() == Qt::LeftButton && label->rect().contains(me->position().toPoint())) {
      ContactLabelClick(label);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
