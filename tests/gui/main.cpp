// Test entry of the GUI tests: one application on the offscreen platform for
// every test, with dialogs answered by the test seam instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "platform/dialogs.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Windows made outside the shared fixture, and the programs the tests
  // start, keep their recovery copies here rather than in the user's state
  // folder.
  QTemporaryDir stateHome;
  if (stateHome.isValid()) qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  dialogs::testing::setTestMode(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
