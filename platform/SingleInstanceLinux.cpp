// SPDX-License-Identifier: MIT
// The place is a lock and a local socket in the user's runtime folder ($XDG_RUNTIME_DIR, which
// only the user may enter), named after the session's display: "wirevane-:0.lock" and
// "wirevane-:0". The instance that holds the lock listens on the socket; a later start finds
// the lock taken, connects, sends "show" and waits for "shown". The kernel lets go of a lock
// when its holder dies, so an instance that crashed leaves no lock behind, only a socket file,
// which the next holder replaces.
#include "SingleInstance.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

// Xlib's macros (None, Bool, Status...) clash with Qt's names: include it after Qt.
#include <X11/Xlib.h>

namespace {

Q_LOGGING_CATEGORY(lcInstance, "wirevane.platform.instance", QtWarningMsg)

constexpr QByteArrayView ShowRequest("show\n");
constexpr QByteArrayView ShownAnswer("shown\n");
constexpr int ConnectAttempts = 50;   // of 100 ms: the holder listens just after it locks
constexpr int AnswerLimitMs = 10000;  // the holder answers from its event loop, once it runs

// The display the session shows its windows on: on Xwayland both instances of one desktop see
// the Wayland display; on X11 the one the program connected to, also when -display named it.
QString SessionDisplay() {
  QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (display.isEmpty() && x11) display = QString::fromLocal8Bit(XDisplayString(x11->display()));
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
      return AskToShow(name);
    }
    Listen(name);
    showRequest_ = std::move(showRequest);
    return Outcome::Claimed;
  }

  void Release() override {
    server_.reset();
    showRequest_ = nullptr;
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }

 private:
  void Listen(const QString& name) {
    // What is there now is a socket left by an instance that crashed: the lock was free.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name))
      qCWarning(lcInstance, "cannot listen on %s: %s; later starts will not be answered",
                qUtf8Printable(name), qUtf8Printable(server_->errorString()));
    connect(server_.get(), &QLocalServer::newConnection, this,
            &LocalSocketSingleInstance::TakeConnections);
  }

  void TakeConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Answer(*socket); });
    }
  }

  void Answer(QLocalSocket& socket) {
    if (!socket.canReadLine()) return;
    if (socket.readLine() == ShowRequest && showRequest_) {
      showRequest_();
      socket.write(ShownAnswer.data(), ShownAnswer.size());
    }
    socket.disconnectFromServer();
  }

  static Outcome AskToShow(const QString& name) {
    QLocalSocket socket;
    for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
      socket.connectToServer(name);
      if (socket.waitForConnected(100)) break;
      QThread::msleep(100);
    }
    if (socket.state() != QLocalSocket::ConnectedState) {
      qCWarning(lcInstance, "another instance holds %s.lock but does not listen on %s",
                qUtf8Printable(name), qUtf8Printable(name));
      return Outcome::Unanswered;
    }
    socket.write(ShowRequest.data(), ShowRequest.size());
    while (!socket.canReadLine() && socket.waitForReadyRead(AnswerLimitMs)) {
    }
    if (socket.canReadLine() && socket.readLine() == ShownAnswer) return Outcome::ShownElsewhere;
    qCWarning(lcInstance, "the instance listening on %s did not answer: %s", qUtf8Printable(name),
              qUtf8Printable(socket.errorString()));
    return Outcome::Unanswered;
  }

  int lock_ = -1;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> showRequest_;
};

}  // namespace

SingleInstance& SingleInstance::Default() {
  static LocalSocketSingleInstance instance;
  return instance;
}
