// The help window: an HTML document beside the executable, opened at a named
// anchor. A topic can also be supplied as generated HTML by the program.
#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QTextBrowser;
class QUrl;

class HelpViewer : public QWidget {
  Q_OBJECT

 public:
  explicit HelpViewer(QWidget* parent = nullptr);

  // Generated topics: given an anchor, the HTML to show for it, or an empty
  // string to show the anchor in the help file.
  std::function<QString(const QString& anchor)> topicHtml;

  // Shows the window at an anchor of a help file (or at its top for an empty
  // anchor). A missing file is named in the window instead.
  void showTopic(const QString& path, const QString& anchor);

  QTextBrowser* browser() const { return browser_; }
  QString currentPath() const { return path_; }
  QString currentAnchor() const { return anchor_; }

 private:
  void openLink(const QUrl& url);
  void display(const QString& anchor);

  QTextBrowser* browser_;
  QString path_;
  QString anchor_;
};
