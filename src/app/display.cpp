#include "app/display.h"

#include <QtGlobal>
#include <QString>

#include <chrono>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>
#include <xcb/xcb.h>

bool displayUnreachable(int timeoutMs) {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && platform[0] && std::strncmp(platform, "xcb", 3) != 0) return false;
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!display || !display[0] || (wayland && wayland[0] && !platform)) return false;
  constexpr auto kPause = std::chrono::milliseconds(50);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (!failed) return false;
    if (std::chrono::steady_clock::now() >= deadline) return true;
    std::this_thread::sleep_for(kPause);
  }
}

namespace {

char** startArguments = nullptr;
bool qtStarting = false;
QtMessageHandler qtHandler = nullptr;
// How often this start has been made anew, passed on to the next one.
const char* const kAgainVariable = "TARVO_STARTED_AGAIN";
constexpr int kMostStartsAgain = 2;

void startAgainOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && qtStarting && startArguments) {
    const char* again = std::getenv(kAgainVariable);
    const int count = again ? std::atoi(again) : 0;
    if (count < kMostStartsAgain) {
      std::fprintf(stderr, "tarvo: %s\ntarvo: starting again\n", message.toLocal8Bit().constData());
      ::setenv(kAgainVariable, std::to_string(count + 1).c_str(), 1);
      ::execv("/proc/self/exe", startArguments);
    }
  }
  if (qtHandler) qtHandler(type, context, message);
}

}  // namespace

void startAgainIfQtCannotStart(char** argv) {
  startArguments = argv;
  qtStarting = true;
  qtHandler = qInstallMessageHandler(startAgainOnFatal);
}

void qtStarted() {
  qtStarting = false;
  qInstallMessageHandler(qtHandler);
}
