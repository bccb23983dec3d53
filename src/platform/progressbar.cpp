#include "platform/progressbar.h"

#include <algorithm>

#include <QCoreApplication>
#include <QProgressBar>

void QtProgressBar::setMaximum(int maximum) {
  if (!bar_) return;
  bar_->setMaximum(std::max(bar_->minimum(), maximum));
  shownStep_ = -1;
  show();
}

void QtProgressBar::setPosition(int position) {
  if (!bar_) return;
  bar_->setValue(std::clamp(position, bar_->minimum(), bar_->maximum()));
  show();
}

// Paints only when the filled part would change by a step the eye can see
// (a per mille of the range), so a load that reports every record stays fast.
void QtProgressBar::show() {
  const long long range = static_cast<long long>(bar_->maximum()) - bar_->minimum();
  const long long done = static_cast<long long>(bar_->value()) - bar_->minimum();
  const int step = range > 0 ? static_cast<int>(done * 1000 / range) : 0;
  if (step == shownStep_) return;
  shownStep_ = step;
  if (!bar_->isVisible()) return;
  bar_->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
