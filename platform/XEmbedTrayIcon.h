// SPDX-License-Identifier: MIT
// A tray icon of our own for an XEmbed tray, for when Qt cannot place one there: Qt keeps every
// icon of the process in the kind of tray it chose first, so a process bound to
// StatusNotifierItem hosts would show nothing in an XEmbed tray. The icon is a small window that
// asks the tray holding the screen's tray selection to dock it, and reports clicks as Qt's own
// XEmbed icon does: Trigger on press, DoubleClick for the second press of a double click,
// MiddleClick and Context on press.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>
#include <QSystemTrayIcon>
#include <QWidget>

// The window holding the tray selection of the default screen; 0 when there is none, or away
// from X11.
unsigned long XEmbedTrayWindow();

class XEmbedTrayIcon final : public QWidget, private QAbstractNativeEventFilter {
  Q_OBJECT

 public:
  // Asks the tray holding the selection now to dock the icon.
  XEmbedTrayIcon(const QIcon& picture, const QString& tip);

  void SetPicture(const QIcon& picture);
  // Where the icon is on the screen.
  QRect IconGeometry() const { return QRect(mapToGlobal(QPoint(0, 0)), size()); }

 signals:
  void Activated(QSystemTrayIcon::ActivationReason reason);
  // The tray has let go of the icon (it has ended): the icon is hidden.
  void TrayLost();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  void Draw();
  void RequestDock();
  void Docked();
  void AskSize();
  void Released();

  WId window_ = 0;
  QIcon picture_;
  QImage drawn_;  // the picture at the icon's size, in device pixels
};
