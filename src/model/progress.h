// The progress bar as the core sees it: the splash window's bar, or nothing.
#pragma once

class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void setMaximum(int maximum) = 0;
  virtual void setPosition(int position) = 0;
};
