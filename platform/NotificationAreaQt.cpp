// SPDX-License-Identifier: MIT
#include "NotificationArea.h"

#include "ErrorReport.h"
#include "PeriodicTimer.h"
#include "TrayReports.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPointer>
#include <QStyleHints>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcNotificationArea, "wirevane.platform.notificationarea", QtWarningMsg)

namespace {

// Where Qt puts its tray icons. It decides once, as the first one is made: a StatusNotifierItem
// host when a watcher is on the session bus then, an XEmbed tray otherwise. Both come back by
// themselves when their host restarts (Qt registers again with a new watcher, and docks again
// in a new tray).
enum class TrayKind { XEmbed, StatusNotifierItem };

TrayKind DetectTrayKind() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  const bool watcher = bus.isConnected() && bus.interface()->isServiceRegistered(
                                                QStringLiteral("org.kde.StatusNotifierWatcher"));
  return watcher ? TrayKind::StatusNotifierItem : TrayKind::XEmbed;
}

constexpr int SmallestTraySize = 16;
constexpr int LargestTraySize = 64;
// What trays ask for, from the classic 16 px to HiDPI panels.
constexpr int TraySizes[] = {16, 22, 24, 32, 48, 64};

// Every size the picture offers within what trays use, so a HiDPI tray never scales up a small
// one; a picture with none of those sizes is rendered at the usual ones. A null picture becomes
// a transparent one: Qt refuses to show a tray icon without a picture.
QIcon TrayPicture(const QIcon& picture) {
  QIcon tray;
  if (picture.isNull()) {
    for (int size : TraySizes) {
      QPixmap empty(size, size);
      empty.fill(Qt::transparent);
      tray.addPixmap(empty);
    }
    return tray;
  }
  for (const QSize& size : picture.availableSizes())
    if (size.width() >= SmallestTraySize && size.width() <= LargestTraySize)
      tray.addPixmap(picture.pixmap(size));
  if (tray.isNull())
    for (int size : TraySizes) tray.addPixmap(picture.pixmap(size));
  return tray;
}

// One icon in the tray, with the window its mouse messages go to.
class TrayEntry final : public QObject {
 public:
  TrayEntry(const TNotifyIconData& data, TrayKind kind)
      : kind_(kind),
        window_(data.Wnd),
        id_(data.uID),
        decoder_(static_cast<uint32_t>(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {
    connect(&tray_, &QSystemTrayIcon::activated, this, &TrayEntry::Report);
    Apply(data);
    tray_.show();
  }

  void Apply(const TNotifyIconData& data) {
    if (data.uFlags & NIF_MESSAGE) callbackMessage_ = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON) tray_.setIcon(TrayPicture(data.hIcon));
    if (data.uFlags & NIF_TIP) tray_.setToolTip(NotifyTip(data.szTip));
    if (kind_ == TrayKind::StatusNotifierItem) ExportMenu(data.PopupMenu);
  }

 private:
  void Report(QSystemTrayIcon::ActivationReason reason) {
    qCDebug(lcNotificationArea) << "tray reports" << reason;
    if (!callbackMessage_) return;
    std::vector<intptr_t> messages = decoder_.Decode(reason, TimerSystem::Get().TickCount());
    // Sent from the event loop, after the tray's own call has returned: a pop-up menu opened
    // by the receiver must not hold a host's D-Bus call open while it runs.
    QMetaObject::invokeMethod(
        this, [this, messages = std::move(messages)] { Deliver(messages); }, Qt::QueuedConnection);
  }

  void Deliver(const std::vector<intptr_t>& messages) {
    const QPointer<TrayEntry> alive(this);  // a receiver may delete the icon on any message
    for (intptr_t message : messages) {
      if (!alive) return;
      RunReported([&] { window_->Send(*callbackMessage_, id_, message); });
    }
  }

  // The host gets a menu of our own holding the caller's actions: Qt keeps using an exported
  // menu after it is destroyed, and the caller may destroy its menu at any time. Until there is
  // a menu, none is exported, so a host that asks the item on a right click still does.
  void ExportMenu(QMenu* menu) {
    source_ = menu;
    if (!menu && !exported_) return;
    if (!exported_) {
      exported_ = std::make_unique<QMenu>();
      // Actions added to the caller's menu later show from the next opening on.
      connect(exported_.get(), &QMenu::aboutToShow, this, [this] { CopyActions(); });
      tray_.setContextMenu(exported_.get());
    }
    CopyActions();
  }

  void CopyActions() {
    const QList<QAction*> actions = source_ ? source_->actions() : QList<QAction*>();
    if (exported_->actions() == actions) return;
    for (QAction* action : exported_->actions()) exported_->removeAction(action);
    exported_->addActions(actions);
  }

  const TrayKind kind_;
  MessageWindow* window_;
  uint32_t id_;
  std::optional<uint32_t> callbackMessage_;
  TrayReportDecoder decoder_;
  QPointer<QMenu> source_;
  std::unique_ptr<QMenu> exported_;  // outlives tray_, which refers to it
  QSystemTrayIcon tray_;
};

class QtNotificationArea final : public NotificationArea {
 public:
  bool NotifyIcon(TNotifyIconMessage message, const TNotifyIconData& data) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      qCWarning(lcNotificationArea) << "no tray icon without a QApplication";
      return false;
    }
    const Key key{data.Wnd, data.uID};
    const auto found = entries_.find(key);
    const bool present = found != entries_.end();
    switch (message) {
      case NIM_ADD:
        if (present || !data.Wnd) return false;
        if (!kind_) Start();
        entries_.emplace(key, std::make_unique<TrayEntry>(data, *kind_));
        return true;
      case NIM_MODIFY:
        if (!present) return false;
        found->second->Apply(data);
        return true;
      case NIM_DELETE:
        if (!present) return false;
        entries_.erase(found);
        return true;
    }
    return false;
  }

 private:
  void Start() {
    kind_ = DetectTrayKind();
    qCDebug(lcNotificationArea) << "tray icons go to"
                                << (*kind_ == TrayKind::XEmbed ? "an XEmbed tray"
                                                               : "a StatusNotifierItem host");
    // Qt's tray objects must go before the application object does.
    qAddPostRoutine(DropAll);
  }
  static void DropAll() { static_cast<QtNotificationArea&>(Default()).entries_.clear(); }

  using Key = std::pair<const MessageWindow*, uint32_t>;
  std::optional<TrayKind> kind_;
  std::map<Key, std::unique_ptr<TrayEntry>> entries_;
};

}  // namespace

NotificationArea& NotificationArea::Default() {
  static QtNotificationArea area;
  return area;
}
