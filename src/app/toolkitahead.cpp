#include "app/toolkitahead.h"

#include <QBuffer>
#include <QByteArray>
#include <QDBusConnection>
#include <QImageReader>

#include <system_error>

void ToolkitAhead::start() {
  try {
    worker_ = std::thread([] {
      QDBusConnection::sessionBus();
      // A reader given no format asks every image plugin whether it reads
      // these bytes: that loads them all, and nothing is decoded.
      QByteArray signature("\x89PNG\r\n\x1a\n", 8);
      QBuffer device(&signature);
      device.open(QIODevice::ReadOnly);
      (void)QImageReader(&device).format();
    });
  } catch (const std::system_error&) {
    // No thread: the toolkit does both on the GUI thread, as before.
  }
}

void ToolkitAhead::wait() {
  if (worker_.joinable()) worker_.join();
}
