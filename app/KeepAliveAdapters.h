// SPDX-License-Identifier: MIT
// How the keep-alive controller sees the main window's parts: each adapter only forwards to
// the real control or component.
#pragma once

#include "app/KeepAliveCollaborators.h"

// Forward declarations are enough: the adapters hold only pointers and references, and their
// definitions include the full classes.
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPing;
class TQvTrayIcon95;

// The window's controls that hold the controller's state.
class FormControlsView final : public KeepAliveView {
 public:
  // Pointers the view does not own. Every method dereferences its own without a check, so none may
  // be null, and each control must live as long as the view.
  struct Controls {
    QLineEdit* HostEdit;
    QPlainTextEdit* DisplayMemo;
    QPushButton* PingButton;
    QPushButton* CancelButton;
    QLineEdit* Edit1;
  };
  // Only copies the five pointers; nothing is checked or connected here.
  explicit FormControlsView(const Controls& controls) : FControls(controls) {}

  QString HostText() const override;
  void SetHostText(const QString& text) override;
  void ClearDisplay() override;
  void AppendDisplayLine(const QString& line) override;
  void SetPingButtonEnabled(bool enabled) override;
  void SetCancelButtonEnabled(bool enabled) override;
  QString IntervalText() const override;
  void SetIntervalText(const QString& text) override;

 private:
  Controls FControls;
};

class PingComponentAdapter final : public KeepAlivePing {
 public:
  // Only a reference is kept, so the TPing must outlive the adapter.
  explicit PingComponentAdapter(TPing& ping) : FPing(ping) {}

  void DnsLookup(const QString& HostName) override;
  void CancelDnsLookup() override;
  int32_t Ping() override;
  QString DnsResult() const override;
  void SetAddress(const QString& Address) override;
  int32_t Size() const override;
  QString HostName() const override;
  QString HostIP() const override;

 private:
  TPing& FPing;
};

class TrayIconAdapter final : public KeepAliveIcon {
 public:
  // Only a reference is kept, so the tray icon must outlive the adapter.
  explicit TrayIconAdapter(TQvTrayIcon95& icon) : FIcon(icon) {}
  void SetState(TQvTrayIconState State) override;

 private:
  TQvTrayIcon95& FIcon;
};
