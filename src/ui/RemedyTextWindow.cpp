/*
 * Turns tagged cp1251 text into styled runs and keeps them twice: as bytes in runs_ and as
 * formatted text in the text box. fillRemedyText empties both, appendMarkedText cuts its input
 * into tokens, and insertRun adds each token to both. Saving reads runs_, while printing, copying
 * and selecting use the box. textView() makes the box on demand, so code that should not create it
 * tests textView_ directly. Changing the font size empties the text, which then has to be filled
 * again.
 */
#include "ui/RemedyTextWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QPrinter>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <string_view>

#include "platform/canvas.h"
#include "platform/color.h"
#include "platform/qtext.h"
#include "text/cp1251.h"
#include "text/textfile.h"
#include "ui/RemedyNaming.h"

namespace {

constexpr int kPanelHeight = 42;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

RemedyTextWindow::RemedyTextWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("RemedyTextWindow");
  setWindowTitle(QStringLiteral("Препараты, имеющие данный симптом"));
  setMinimumSize(256, 143);

  textFont_ = QFont(mapFontFamily("Arial"));
  textFont_.setPixelSize(13);

  buttonStrip_ = new QWidget(this);
  buttonStrip_->setObjectName("buttonStrip");

  closeButton_ = new QPushButton(QStringLiteral("Закрыть"), buttonStrip_);
  closeButton_->setObjectName("closeButton");
  connect(closeButton_, &QPushButton::clicked, this, &RemedyTextWindow::closeWindow);

  move(331, 338);
  resize(468, 226);
  // A hidden widget gets its resize event only when shown, so the controls are laid out here. The
  // strip and button must exist by now, as layoutControls() uses them unchecked.
  layoutControls();
}

QTextEdit* RemedyTextWindow::textView() const {
  if (textView_) return textView_;
  // Const members such as printReport() may be the first to need the box, hence the cast and the
  // mutable pointer. The window owns the box as its parent.
  auto* self = const_cast<RemedyTextWindow*>(this);
  textView_ = new QTextEdit(self);
  textView_->setObjectName("textView");
  textView_->setReadOnly(true);
  textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  textView_->setAcceptRichText(false);
  textView_->setFont(textFont_);
  // Below the button strip in the tab order, as when it was made first.
  setTabOrder(textView_, closeButton_);
  self->layoutControls();
  // A child made after its parent was shown stays hidden until it is shown itself.
  if (isVisible()) textView_->show();
  return textView_;
}

void RemedyTextWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutControls();
}

void RemedyTextWindow::showEvent(QShowEvent* event) {
  // The window already counts as visible when this event arrives, so textView() also shows the box
  // it makes here.
  textView();
  QWidget::showEvent(event);
}

// The panel at the bottom with the button centred in it; the text fills the rest.
void RemedyTextWindow::layoutControls() {
  const int w = width();
  const int h = height();
  const int textHeight = std::max(0, h - kPanelHeight);
  if (textView_) textView_->setGeometry(0, 0, w, textHeight);
  buttonStrip_->setGeometry(0, textHeight, w, kPanelHeight);
  // At 468 by 226 the strip starts at y = 184, and the button sits in it at x = 196, y = 8.
  closeButton_->setGeometry((buttonStrip_->width() - kButtonWidth) / 2, (kPanelHeight - kButtonHeight) / 2,
                       kButtonWidth, kButtonHeight);
}

void RemedyTextWindow::closeWindow() { hide(); }

QColor RemedyTextWindow::plainColor() const { return toQColor(clWindowText); }
QColor RemedyTextWindow::boldColor() { return toQColor(clNavy); }
QColor RemedyTextWindow::italicColor() { return toQColor(clGreen); }

void RemedyTextWindow::clearText() {
  if (textView_) textView_->clear();
  runs_.clear();
}

void RemedyTextWindow::setTextFontSize(int points) {
  // QFont takes only pixel sizes above zero, hence the lower bound of 1.
  textFont_.setPixelSize(std::max(1, pointsToPixels(points)));
  if (textView_) textView_->setFont(textFont_);
  clearText();
}

void RemedyTextWindow::showRemedyText(const std::string& listText, const std::string& pathText) {
  if (isVisible()) fillRemedyText(listText, pathText);
}

void RemedyTextWindow::fillRemedyText(const std::string& listText, const std::string& pathText) {
  clearText();
  // The title goes in while namingRemedies_ is off, so its words are not looked up as remedies.
  appendMarkedText(pathText);
  insertRun("\n\n\n", Style::Plain);
  // Each remedy of the list shows its full name as its tooltip.
  namingRemedies_ = true;
  appendMarkedText(listText);
  namingRemedies_ = false;
}

void RemedyTextWindow::appendMarkedText(const std::string& text) {
  // Each round takes one token: an optional tag, an optional separator, then the text up to the
  // next "<", "," or ";". "<B>nux-v, ars" gives "nux-v" in bold and then ", ars" in plain, because
  // the style starts again as plain in each round and the separator opens the next token.
  std::string_view rest(text);
  for (;;) {
    Style style = Style::Plain;
    if (rest.size() >= 2 && rest[0] == '<' && (rest[1] == 'I' || rest[1] == 'B')) {
      style = rest[1] == 'I' ? Style::Italic : Style::Bold;
      // A text cut off after "<B" has only two characters left, and removing more than there are
      // is undefined.
      rest.remove_prefix(std::min<std::size_t>(3, rest.size()));
    }
    std::string token;
    if (!rest.empty() && (rest[0] == ',' || rest[0] == ';')) {
      token += rest[0];
      rest.remove_prefix(1);
    }
    std::size_t n = rest.find_first_of("<,;");
    if (n == std::string_view::npos) n = rest.size();
    token.append(rest.substr(0, n));
    rest.remove_prefix(n);
    // The token is empty at the end of the text, at a "<" that starts no known tag, or when a tag
    // has no text before the next "<". Without this return an unknown "<" would be met again
    // forever.
    if (token.empty()) return;
    insertRun(std::move(token), style);
  }
}

// Appends a token at the end of the text in its style and records it.
void RemedyTextWindow::insertRun(std::string token, Style style) {
  QTextCharFormat format;
  switch (style) {
    case Style::Plain:
      format.setFontWeight(QFont::Normal);
      format.setFontItalic(false);
      format.setForeground(plainColor());
      break;
    case Style::Bold:
      format.setFontWeight(QFont::Bold);
      format.setFontItalic(false);
      format.setForeground(boldColor());
      break;
    case Style::Italic:
      format.setFontWeight(QFont::Normal);
      format.setFontItalic(true);
      format.setForeground(italicColor());
      break;
  }
  if (namingRemedies_) {
    // Only the lookup key is trimmed: the token ", ars " is looked up as "ars" but inserted
    // unchanged.
    std::string_view abbreviation(token);
    while (!abbreviation.empty() && (abbreviation.front() == ',' || abbreviation.front() == ';' ||
                                     static_cast<unsigned char>(abbreviation.front()) <= ' '))
      abbreviation.remove_prefix(1);
    while (!abbreviation.empty() && static_cast<unsigned char>(abbreviation.back()) <= ' ') abbreviation.remove_suffix(1);
    const QString full = remedynaming::fullName(abbreviation);
    if (!full.isEmpty()) format.setToolTip(full);
  }
  // A separate cursor at the end adds the text, so the box's own cursor and selection are not what
  // is written over.
  QTextCursor cursor(textView()->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(toQString(token), format);

  // Neighbouring tokens of one style join into a single run, so "a,b,c" is stored as one plain
  // run. The token may be moved from here, so this has to follow its insertion into the box.
  if (!runs_.empty() && runs_.back().style == style)
    runs_.back().text += token;
  else
    runs_.push_back(Run{std::move(token), style});
}

std::string RemedyTextWindow::plainText() const {
  std::string text;
  for (const Run& run : runs_) text += run.text;
  return text;
}

void RemedyTextWindow::saveReport(const std::string& path, bool rtf) const {
  std::string bytes;
  if (rtf) {
    rtf::DocumentFont font;
    const QFont& qfont = textFont_;
    // Fonts are set in pixels at 96 per inch; RTF counts half points.
    const double points = qfont.pixelSize() > 0 ? qfont.pixelSize() * 72.0 / 96.0 : qfont.pointSizeF();
    // 13 pixels are 9.75 points, or 19.5 half points, which lround makes 20.
    font.halfPoints = static_cast<int>(std::lround(points * 2));
    bytes = rtf::write(runs_, font);
  } else {
    bytes = cp1251::toUtf8(plainText());
    // A last line without its line end gets one; an empty text stays an empty file.
    if (!bytes.empty() && bytes.back() != '\n') bytes += '\n';
  }
  textfile::writeAtomically(path, bytes);
}

std::string RemedyTextWindow::reportFileName(const std::string& typed, int chosenFilterIndex) {
  // Only the part after the last slash is searched for a dot: "/a.b/rep" becomes "/a.b/rep.txt",
  // ".rep" becomes ".rep.txt", and "rep.v2" stays as it is. Any filter index but kRtfReport gives
  // ".txt".
  const std::size_t slash = typed.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (nameStart >= typed.size()) return typed;  // no name to extend
  // A leading dot belongs to the name, not to an extension.
  if (typed.find('.', nameStart + 1) != std::string::npos) return typed;
  return typed + (chosenFilterIndex == kRtfReport ? ".rtf" : ".txt");
}

void RemedyTextWindow::printReport(QPrinter& printer) const {
  printer.setDocName(QStringLiteral("Отчет"));
  // The window's font is sized in screen pixels; on a printer a pixel is a
  // printer dot, so the copy that is printed gets the same size in points
  // (the runs carry no size of their own).
  std::unique_ptr<QTextDocument> copy(textView()->document()->clone());
  // Takes the font by value, so textFont_ keeps its pixel size for the screen.
  auto inPoints = [](QFont font) {
    if (font.pixelSize() > 0) font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return font;
  };
  copy->setDefaultFont(inPoints(textFont_));
  copy->print(&printer);
}

void RemedyTextWindow::copyToClipboard() {
  // Without a box there is no selection to copy, so none is made for it.
  if (textView_) textView_->copy();
}

void RemedyTextWindow::selectAll() { textView()->selectAll(); }
