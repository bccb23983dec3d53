// Test entry of the GUI tests: one application on the offscreen platform for
// every test, with dialogs answered by the test seam instead of shown.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/dialogs.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  dialogs::testing::setTestMode(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
