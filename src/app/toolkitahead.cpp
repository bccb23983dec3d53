#include "app/toolkitahead.h"

#include <QBuffer>
#include <QByteArray>
#include <QDBusConnection>
#include <QImageReader>

void startToolkitAhead(AheadThread& thread) {
  thread.start([] {
    QDBusConnection::sessionBus();
    // A reader given no format asks every image plugin whether it reads
    // these bytes: that loads them all, and nothing is decoded.
    QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    QBuffer device(&signature);
    device.open(QIODevice::ReadOnly);
    (void)QImageReader(&device).format();
  });
}
