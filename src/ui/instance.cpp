#include "ui/instance.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A request is one line: "open PATH" (the path percent-encoded UTF-8, so
// that no byte of a name ends the line) or "show"; the answer is "ok".
constexpr qint64 kMaxRequestBytes = 64 * 1024;
const QByteArray kOpen = "open ";
const QByteArray kShow = "show";
const QByteArray kReceipt = "ok\n";

// The socket's address; false when the name is too long for one.
bool socketAddress(const QString& name, sockaddr_un& address) {
  const QByteArray path = QFile::encodeName(name);
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  if (path.isEmpty() || path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path.constData(), path.size());
  return true;
}

// Waits up to `ms` for `events` on `fd`; false on a timeout or an error.
bool waitFor(int fd, short events, int ms) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, ms);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

// The listening socket (a plain Unix socket, watched by the event loop),
// removed with it.
class InstanceChannel::Server : public QObject {
 public:
  Server(int fd, QByteArray path, QObject* parent)
      : QObject(parent), fd_(fd), path_(std::move(path)), notifier_(fd, QSocketNotifier::Read, this) {}
  ~Server() override {
    ::close(fd_);
    ::unlink(path_.constData());
  }
  int fd() const { return fd_; }
  QSocketNotifier& notifier() { return notifier_; }

 private:
  int fd_;
  QByteArray path_;
  QSocketNotifier notifier_;
};

// One later start's connection and what it has sent so far.
class InstanceChannel::Connection : public QObject {
 public:
  Connection(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {}
  ~Connection() override { ::close(fd_); }
  int fd() const { return fd_; }
  QSocketNotifier& notifier() { return notifier_; }
  QByteArray received;

 private:
  int fd_;
  QSocketNotifier notifier_;
};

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
  sockaddr_un address;
  if (!socketAddress(name_, address)) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  // Holding the lock, this program may remove what a crashed one left.
  ::unlink(address.sun_path);
  // Only the user may connect; nobody can before listen().
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return false;
  }
  if (::chmod(address.sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    ::close(fd);
    ::unlink(address.sun_path);
    return false;
  }
  server_ = new Server(fd, QByteArray(address.sun_path), this);
  connect(&server_->notifier(), &QSocketNotifier::activated, this, [this] {
    for (;;) {
      const int socket = ::accept4(server_->fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (socket < 0) {
        if (errno == EINTR) continue;
        return;
      }
      auto* connection = new Connection(socket, server_);
      connect(&connection->notifier(), &QSocketNotifier::activated, this,
              [this, connection] { readRequest(connection); });
      readRequest(connection);
    }
  });
  return true;
}

void InstanceChannel::readRequest(Connection* connection) {
  char buffer[4096];
  bool ended = false;
  for (;;) {
    const ssize_t got = ::recv(connection->fd(), buffer, sizeof buffer, 0);
    if (got > 0) {
      connection->received.append(buffer, got);
      if (connection->received.size() > kMaxRequestBytes) break;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // The other end has gone (or failed): nothing more comes.
    ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  const qsizetype lineEnd = connection->received.indexOf('\n');
  if (lineEnd < 0 || lineEnd >= kMaxRequestBytes) {
    // Whatever comes without a line end within reason is no request.
    if (ended || connection->received.size() > kMaxRequestBytes) {
      connection->notifier().setEnabled(false);
      connection->deleteLater();
    }
    return;
  }
  const QByteArray line = connection->received.left(lineEnd);
  connection->notifier().setEnabled(false);
  connection->deleteLater();
  QString file;
  if (line.startsWith(kOpen))
    file = QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kOpen.size())));
  else if (line != kShow)
    return;
  // Three bytes on a new socket: they go at once.
  (void)::send(connection->fd(), kReceipt.constData(), kReceipt.size(), MSG_NOSIGNAL);
  ::shutdown(connection->fd(), SHUT_RDWR);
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
  sockaddr_un address;
  const bool addressed = socketAddress(name_, address);
  // The running program may have taken the lock a moment ago and not listen
  // yet, or be ending: try again for a while.
  int socket = -1;
  for (;;) {
    if (takeLock()) return HandOver::Lock;
    if (addressed) {
      socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
      if (socket >= 0) ::close(socket);
      socket = -1;
    }
    if (left() == 0) return HandOver::NoAnswer;
    QThread::msleep(std::min(50, left()));
  }
  const QByteArray request = caseFile.isEmpty() ? kShow + '\n' : kOpen + caseFile.toUtf8().toPercentEncoding() + '\n';
  HandOver result = HandOver::NoAnswer;
  qsizetype sent = 0;
  while (sent < request.size()) {
    if (left() == 0 || !waitFor(socket, POLLOUT, left())) break;
    const ssize_t wrote =
        ::send(socket, request.constData() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (wrote <= 0) break;
    sent += wrote;
  }
  if (sent == request.size()) {
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < kReceipt.size()) {
      if (left() == 0 || !waitFor(socket, POLLIN, left())) break;
      char buffer[16];
      const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (got <= 0) break;
      answer.append(buffer, got);
    }
    if (answer == kReceipt) result = HandOver::Done;
  }
  ::close(socket);
  return result;
}
