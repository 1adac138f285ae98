// SPDX-License-Identifier: MIT
// The place is a lock and a local socket in the user's runtime folder ($XDG_RUNTIME_DIR, which
// only the user may enter), named after the session's display: "wirevane-:0.lock" and
// "wirevane-:0". The instance that holds the lock listens on the socket; a later start finds
// the lock taken, connects, sends "show" and waits for "shown". The kernel lets go of a lock
// when its holder dies, so an instance that crashed leaves no lock behind, only a socket file,
// which the next holder replaces.
#include "platform/SingleInstance.h"

#include "platform/X11Display.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: include it after Qt.
#include <X11/Xlib.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "wirevane.platform.instance", QtWarningMsg)

constexpr QByteArrayView ShowRequest("show\n");
constexpr QByteArrayView ShownAnswer("shown\n");
constexpr int ConnectAttempts = 50;   // of 100 ms: the holder listens just after it locks
constexpr int AnswerLimitMs = 10000;  // the holder answers from its event loop, once it runs

// The socket's address; false when the path is too long for one.
bool SocketAddress(const QByteArray& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
  std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
  return true;
}

// A plain local socket: Qt's own local sockets would bring in its network library, whose load
// costs every start more than all the rest of this.
int LocalSocket() {
  return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// Reads what the peer sends until a whole line has come, the peer closes, or the time is up.
QByteArray ReadLine(int fd, int limitMs) {
  QByteArray line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!line.contains('\n')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) break;
    char chunk[64];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    line.append(chunk, got);
  }
  return line;
}

// The display the session shows its windows on: on Xwayland both instances of one desktop see
// the Wayland display; on X11 the one the program connected to, also when -display named it.
QString SessionDisplay() {
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  Display* x11 = X11Display();
  if (display.isEmpty() && x11) display = QString::fromLocal8Bit(XDisplayString(x11));
  if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
  return display.replace(u'/', u'_');
}

class LocalSocketSingleInstance final : public QObject, public SingleInstance {
 public:
  Outcome Claim(std::function<void()> showRequest) override {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
      qCWarning(lcInstance, "no runtime folder: another instance may run beside this one");
      return Outcome::Claimed;
    }
    const QString name = folder + QStringLiteral("/wirevane-") + SessionDisplay();
    const QByteArray lockPath = QFile::encodeName(name + QStringLiteral(".lock"));
    lock_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0) {
      qCWarning(lcInstance, "cannot open %s: %s; another instance may run beside this one",
                lockPath.constData(), std::strerror(errno));
      return Outcome::Claimed;
    }
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
      Release();
      return AskToShow(QFile::encodeName(name));
    }
    Listen(QFile::encodeName(name));
    showRequest_ = std::move(showRequest);
    return Outcome::Claimed;
  }

  void Release() override {
    listening_.reset();
    for (auto& [fd, peer] : peers_) ::close(fd);
    peers_.clear();
    if (listener_ >= 0) ::close(listener_);
    listener_ = -1;
    showRequest_ = nullptr;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }

 private:
  struct Peer {
    std::unique_ptr<QSocketNotifier> readable;
    QByteArray received;
  };

  void Listen(const QByteArray& path) {
    sockaddr_un address;
    listener_ = LocalSocket();
    // What is there now is a socket left by an instance that crashed: the lock was free.
    ::unlink(path.constData());
    // Only the user may connect, as Qt's local servers allow by choice.
    if (listener_ < 0 || !SocketAddress(path, address) ||
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(path.constData(), 0600) != 0 || ::listen(listener_, 4) != 0) {
      qCWarning(lcInstance, "cannot listen on %s: %s; later starts will not be answered",
                path.constData(), std::strerror(errno));
      if (listener_ >= 0) ::close(listener_);
      listener_ = -1;
      return;
    }
    listening_ = std::make_unique<QSocketNotifier>(listener_, QSocketNotifier::Read);
    connect(listening_.get(), &QSocketNotifier::activated, this,
            &LocalSocketSingleInstance::TakeConnection);
  }

  void TakeConnection() {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    Peer& peer = peers_[fd];
    peer.readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(peer.readable.get(), &QSocketNotifier::activated, this, [this, fd] { Read(fd); });
  }

  // A request is answered once its line is whole; the peer is let go then, or when it closes.
  void Read(int fd) {
    Peer& peer = peers_[fd];
    char chunk[64];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got > 0) peer.received.append(chunk, got);
    if (got > 0 && !peer.received.contains('\n')) return;
    if (peer.received.startsWith(ShowRequest) && showRequest_) {
      showRequest_();
      ::send(fd, ShownAnswer.data(), static_cast<size_t>(ShownAnswer.size()), MSG_NOSIGNAL);
    }
    // Its notifier is the sender of this call: it goes from the event loop.
    peer.readable->setEnabled(false);
    peer.readable.release()->deleteLater();
    peers_.erase(fd);
    ::close(fd);
  }

  static Outcome AskToShow(const QByteArray& path) {
    sockaddr_un address;
    if (!SocketAddress(path, address)) return Outcome::Unanswered;
    int fd = -1;
    for (int attempt = 0; attempt < ConnectAttempts && fd < 0; ++attempt) {
      fd = LocalSocket();
      if (fd >= 0 &&
          ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        fd = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    if (fd < 0) {
      qCWarning(lcInstance, "another instance holds %s.lock but does not listen on %s",
                path.constData(), path.constData());
      return Outcome::Unanswered;
    }
    ::send(fd, ShowRequest.data(), static_cast<size_t>(ShowRequest.size()), MSG_NOSIGNAL);
    const QByteArray answer = ReadLine(fd, AnswerLimitMs);
    ::close(fd);
    if (answer == ShownAnswer) return Outcome::ShownElsewhere;
    qCWarning(lcInstance, "the instance listening on %s did not answer", path.constData());
    return Outcome::Unanswered;
  }

  int lock_ = -1;
  int listener_ = -1;
  std::unique_ptr<QSocketNotifier> listening_;
  std::map<int, Peer> peers_;
  std::function<void()> showRequest_;
};

}  // namespace

SingleInstance& SingleInstance::Default() {
  static LocalSocketSingleInstance instance;
  return instance;
}
