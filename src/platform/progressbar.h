// The core's progress bar on a QProgressBar: each visible step is painted at
// once, so the bar advances while a long load keeps the event loop waiting.
#pragma once

#include <QPointer>

#include "model/progress.h"

class QProgressBar;

class QtProgressBar : public ProgressBar {
 public:
  explicit QtProgressBar(QProgressBar* bar) : bar_(bar) {}

  void setMaximum(int maximum) override;
  // Positions outside 0 … maximum are held at the nearer end.
  void setPosition(int position) override;

  QProgressBar* bar() const { return bar_; }

 private:
  void show();

  QPointer<QProgressBar> bar_;
  int shownStep_ = -1;  // the bar's position in pixels-worth steps last painted
};
