// SPDX-License-Identifier: MIT
// A StatusNotifierWatcher on the session bus, with or without a host registered, for the desktop
// tests: a desktop may run a watcher that no host has joined yet (or any more), and a host may
// arrive and leave at any time. It takes one command per line on stdin and answers on stdout.
//   start:  --host registers a host at once
//   in:     "host" (a host registers), "nohost" (it leaves)
//   out:    "ready" once it owns the watcher's name, "item SERVICE/PATH" for each item
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QSocketNotifier>

#include <unistd.h>
#include <cstdio>

namespace {

void Say(const QString& line) {
  std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
  std::fflush(stdout);
}

constexpr auto WatcherService = "org.kde.StatusNotifierWatcher";

class Watcher final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

 public:
  explicit Watcher(QDBusConnection bus) : bus_(bus) {
    items_.setConnection(bus_);
    items_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&items_, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::ItemGone);
  }

  QStringList RegisteredStatusNotifierItems() const { return registered_; }
  bool IsStatusNotifierHostRegistered() const { return host_; }
  int ProtocolVersion() const { return 0; }

  void SetHost(bool registered) {
    if (registered == host_) return;
    host_ = registered;
    if (host_)
      emit StatusNotifierHostRegistered();
    else
      emit StatusNotifierHostUnregistered();
    // Clients that follow the property rather than the signals hear of the change too.
    QDBusMessage changed = QDBusMessage::createSignal(
        "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    changed << QString::fromLatin1(WatcherService)
            << QVariantMap{{"IsStatusNotifierHostRegistered", host_}} << QStringList();
    bus_.send(changed);
  }

 public slots:
  // An item names its service (its object then is /StatusNotifierItem) or its object path on
  // the caller's connection.
  void RegisterStatusNotifierItem(const QString& serviceOrPath) {
    const QString sender = message().service();
    const bool path = serviceOrPath.startsWith(QLatin1Char('/'));
    const QString service = path ? sender : serviceOrPath;
    const QString item = service + (path ? serviceOrPath : QStringLiteral("/StatusNotifierItem"));
    if (registered_.contains(item)) return;
    registered_ << item;
    items_.addWatchedService(service);
    Say(QStringLiteral("item ") + item);
    emit StatusNotifierItemRegistered(item);
  }

  void RegisterStatusNotifierHost(const QString&) { SetHost(true); }

 signals:
  void StatusNotifierItemRegistered(const QString& item);
  void StatusNotifierItemUnregistered(const QString& item);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  void ItemGone(const QString& service) {
    items_.removeWatchedService(service);
    for (const QString& item : std::as_const(registered_))
      if (item.startsWith(service + QLatin1Char('/'))) emit StatusNotifierItemUnregistered(item);
    registered_.removeIf([&](const QString& item) { return item.startsWith(service + '/'); });
  }

  QDBusConnection bus_;
  QDBusServiceWatcher items_;
  QStringList registered_;
  bool host_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Watcher watcher(bus);
  watcher.SetHost(application.arguments().contains(QStringLiteral("--host")));
  if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                              QDBusConnection::ExportAllProperties) ||
      !bus.registerService(WatcherService)) {
    std::fputs("cannot own the watcher's name\n", stderr);
    return 1;
  }

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[256];
    const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) {  // the test has gone
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(chunk, got);
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0; pending.remove(0, end + 1)) {
      const QByteArray command = pending.left(end).trimmed();
      if (command == "host" || command == "nohost") watcher.SetHost(command == "host");
    }
  });
  Say(QStringLiteral("ready"));
  return application.exec();
}

#include "StatusNotifierWatcher.moc"
