// The splash and About window. At start-up it shows the branding picture
// with a progress bar while the repertory loads; afterwards it is the modal
// About box with an "OK" button in place of the bar.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/progress.h"
#include "text/logofile.h"

class QEvent;
class QLabel;
class QProgressBar;
class QPushButton;

// The core's view of the splash window's bar. A step also delivers the
// splash window's pending paint requests (at most one in kRepaintMs, and
// the last step), so the bar visibly advances while the load runs inside
// one event-loop tick; no input is processed meanwhile.
class SplashProgress : public ProgressBar {
 public:
  explicit SplashProgress(QProgressBar* bar);
  void setMaximum(int maximum) override;
  void setPosition(int position) override;

 private:
  static constexpr qint64 kRepaintMs = 40;
  QPointer<QProgressBar> bar_;
  QElapsedTimer sinceRepaint_;
};

class SplashWindow : public QDialog {
  Q_OBJECT

 public:
  // A branding file read and its picture decoded, on any thread: nothing of
  // it is a widget. No file (or one that cannot be read) is no logo.
  struct Branding {
    std::optional<logofile::Logo> logo;
    QImage picture;  // null when the picture part is no readable bitmap
  };
  static Branding readBranding(const std::string& path);

  // Builds the window, reads exeDir + "/logo.uxp" (which may replace the
  // process-wide appTitle) and shows the window.
  explicit SplashWindow(const std::string& exeDir, QWidget* parent = nullptr);
  // The same with that file read already (readBranding).
  explicit SplashWindow(Branding branding, QWidget* parent = nullptr);
  ~SplashWindow() override;

  // Set by the constructor, cleared by the first idle tick of the start-up.
  uint8_t firstIdle = 1;

  // The window's caption from a cp1251 text.
  void setCaption(const std::string& title);

  // The bar as the data root takes it, and the widget itself.
  ProgressBar* progressBar() { return progress_.get(); }
  QProgressBar* bar() const { return progressWidget; }

  // End of the start-up: hides the window, hides the bar and shows "OK",
  // so the window is ready to serve as the About box.
  void endSplash();

  // The About box: shows the window modally with its "OK" button and the
  // program's name and version (aboutText) until the user closes it;
  // returns the dialog result (Accepted for "OK").
  int showAbout();
  // "Тарво, версия 1.0": the application title and the program's version.
  static QString aboutText();
  static QString aboutCaption();

  // Lays the window out after a branding file read by readBranding; a valid
  // header sets appTitle and the contact labels.
  void applyBranding(const Branding& branding);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void closeAbout();
  void contactClicked(QLabel* label);
  void applyLayout(QLabel* label, const logofile::LabelLayout& layout);

  QLabel* pictureLabel = nullptr;
  QLabel* authorContact = nullptr;
  QLabel* supportContact = nullptr;
  QProgressBar* progressWidget = nullptr;
  QPushButton* okButton = nullptr;
  QLabel* versionLabel = nullptr;  // the name and version, in the About box only

  std::unique_ptr<SplashProgress> progress_;
};
