// The entry of the window benchmarks: an application on the offscreen
// platform (unless another is asked for), dialogs answered by the test seam.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/dialogs.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  dialogs::testing::setTestMode(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
