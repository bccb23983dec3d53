/*
 * Shows an HTML help file, or topic pages generated on demand, in a top-level window. showTopic
 * stores the path and display loads the page; clicked links arrive in openLink, which calls
 * display again or passes the address to the desktop. Relative links resolve against the folder of
 * path_, so following a link to another page changes it.
 */
#include "platform/helpviewer.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/dialogs.h"

HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)) {
  setObjectName(QStringLiteral("HelpViewer"));
  setWindowTitle(QStringLiteral("Помощь"));
  browser_->setObjectName(QStringLiteral("HelpBrowser"));
  // The browser then only reports clicks, leaving navigation to openLink.
  browser_->setOpenLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(640, 520);
  connect(browser_, &QTextBrowser::anchorClicked, this, &HelpViewer::openLink);
}

void HelpViewer::showTopic(const QString& path, const QString& anchor) {
  path_ = path;
  show();
  raise();
  activateWindow();
  display(anchor);
}

void HelpViewer::display(const QString& anchor) {
  anchor_ = anchor;
  if (topicHtml && !anchor.isEmpty()) {
    const QString html = topicHtml(anchor);
    // An empty result falls through to the file, where the same name serves as an anchor.
    if (!html.isEmpty()) {
      browser_->setHtml(html);
      return;
    }
  }
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) {
    browser_->setPlainText(QStringLiteral("Не найден файл справки ") + QFileInfo(path_).absoluteFilePath());
    return;
  }
  // setHtml gets bare text with no location, so relative images are found through this folder.
  browser_->setSearchPaths({QFileInfo(path_).absolutePath()});
  const QByteArray bytes = file.readAll();
  QStringDecoder decode(QStringConverter::encodingForHtml(bytes).value_or(QStringConverter::Utf8));
  browser_->setHtml(decode(bytes));
  if (anchor.isEmpty())
    browser_->moveCursor(QTextCursor::Start);
  else
    browser_->scrollToAnchor(anchor);
}

// Links inside the help go to its anchors (or to generated topics); other
// addresses go to the desktop.
void HelpViewer::openLink(const QUrl& url) {
  if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
    display(url.fragment(QUrl::FullyDecoded));
    return;
  }
  if (url.isRelative() || url.isLocalFile()) {
    const QString target = url.isLocalFile() ? url.toLocalFile() : QFileInfo(path_).absoluteDir().filePath(url.path());
    // The prefix test accepts both htm and html.
    if (QFileInfo(target).suffix().startsWith(QLatin1String("htm"), Qt::CaseInsensitive)) {
      // Must precede display, which reads the file at path_.
      path_ = target;
      display(url.fragment(QUrl::FullyDecoded));
      return;
    }
  }
  dialogs::shellOpen(url.toString());
}
