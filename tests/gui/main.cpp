// Test entry of the GUI tests: one application on the offscreen platform for
// every test, with dialogs answered by the test seam instead of shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <string_view>

#include "platform/dialogs.h"
#include "ui/AppSettings.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Windows made outside the shared fixture, and the programs the tests
  // start, keep their recovery copies here rather than in the user's state
  // folder.
  QTemporaryDir stateHome;
  if (stateHome.isValid()) qputenv("XDG_STATE_HOME", stateHome.path().toLocal8Bit());
  // Their settings too, and those of the programs the tests start.
  QTemporaryDir configHome;
  if (configHome.isValid()) qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
  QApplication app(argc, argv);  // takes the C locale from the environment, as the program does
  // Asked to run on a desktop with a decimal comma, make sure it is one.
  if (!qEnvironmentVariableIsEmpty("TARVO_LOCALE_FROM_ENVIRONMENT") &&
      std::string_view(std::localeconv()->decimal_point) != ",") {
    std::fprintf(stderr, "the locale of the environment has no decimal comma\n");
    return 1;
  }
  QApplication::setStyle(QStringLiteral("Fusion"));
  dialogs::testing::setTestMode(true);
  if (configHome.isValid()) appsettings::setFile(configHome.filePath(QStringLiteral("tarvo.conf")));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
