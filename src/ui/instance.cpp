#include "ui/instance.h"

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request is one line: "open PATH" (the path percent-encoded UTF-8, so
// that no byte of a name ends the line) or "show"; the answer is "ok".
constexpr qint64 kMaxRequestBytes = 64 * 1024;
const QByteArray kOpen = "open ";
const QByteArray kShow = "show";
const QByteArray kReceipt = "ok\n";

}  // namespace

QString InstanceChannel::userName() {
  const QString given = qEnvironmentVariable("TARVO_INSTANCE");
  if (!given.isEmpty()) return given;
  // One program per display: a program of another session could not show
  // its window on this one. ":0.0" and ":0" are the same display.
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (display.isEmpty()) {
    display = qEnvironmentVariable("DISPLAY");
    const qsizetype colon = display.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = display.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon) display.truncate(dot);
  }
  QString suffix;
  for (const QChar c : display) suffix += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
  if (!suffix.isEmpty()) suffix.prepend(QLatin1Char('-'));
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (runtime.startsWith(QLatin1Char('/'))) return runtime + QStringLiteral("/tarvo-instance") + suffix;
  return QDir::tempPath() + QStringLiteral("/tarvo-instance-%1").arg(::getuid()) + suffix;
}

InstanceChannel::InstanceChannel(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

InstanceChannel::~InstanceChannel() {
  // The socket goes before the lock, so that the next first program never
  // finds the socket of this one.
  delete server_;
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool InstanceChannel::takeLock() {
  if (lockFd_ >= 0) return true;
  const QByteArray path = QFile::encodeName(name_ + QStringLiteral(".lock"));
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  struct stat info {};
  // A lock file of another user (in a shared temporary folder) is no lock of
  // this user's programs.
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid()) {
    ::close(fd);
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

bool InstanceChannel::listen() {
  if (server_) return true;
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Holding the lock, this program may remove what a crashed one left.
  QLocalServer::removeServer(name_);
  if (!server_->listen(name_)) {
    delete server_;
    server_ = nullptr;
    return false;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
      readRequest(socket);
    }
  });
  return true;
}

void InstanceChannel::readRequest(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    // Whatever comes without a line end within reason is no request.
    if (socket->bytesAvailable() > kMaxRequestBytes) socket->abort();
    return;
  }
  QByteArray line = socket->readLine(kMaxRequestBytes);
  line.chop(1);
  QString file;
  if (line.startsWith(kOpen))
    file = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kOpen.size())));
  else if (line != kShow) {
    socket->abort();
    return;
  }
  socket->write(kReceipt);
  socket->flush();
  socket->disconnectFromServer();
  emit requested(file);
}

void InstanceChannel::close() {
  delete server_;
  server_ = nullptr;
}

InstanceChannel::HandOver InstanceChannel::handOver(const QString& caseFile, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  auto left = [&] { return static_cast<int>(std::max<qint64>(0, timeoutMs - clock.elapsed())); };
  // The running program may have taken the lock a moment ago and not listen
  // yet, or be ending: try again for a while.
  QLocalSocket socket;
  for (;;) {
    if (takeLock()) return HandOver::Lock;
    socket.connectToServer(name_);
    if (socket.waitForConnected(std::min(left(), 1000))) break;
    socket.abort();
    if (left() == 0) return HandOver::NoAnswer;
    QThread::msleep(50);
  }
  const QByteArray request = caseFile.isEmpty() ? kShow + '\n' : kOpen + caseFile.toUtf8().toPercentEncoding() + '\n';
  socket.write(request);
  while (socket.bytesToWrite() > 0)
    if (left() == 0 || !socket.waitForBytesWritten(left())) return HandOver::NoAnswer;
  QByteArray answer;
  while (!answer.endsWith('\n') && answer.size() < kReceipt.size()) {
    if (!socket.bytesAvailable() && (left() == 0 || !socket.waitForReadyRead(left()))) break;
    answer += socket.readAll();
  }
  return answer == kReceipt ? HandOver::Done : HandOver::NoAnswer;
}
