// SPDX-License-Identifier: MIT
#include "app/KeepAliveAdapters.h"

#include "ping/Ping.h"
#include "tray/Qvtray95.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

// The controller reads this at every cycle and hands it to NextRingHost, so a text that is no ring
// host is pinged again and again, unchanged.
QString FormControlsView::HostText() const {
  return FControls.HostEdit->text();
}

void FormControlsView::SetHostText(const QString& text) {
  FControls.HostEdit->setText(text);
}

// After the clear the memo holds one empty line, which the next appended line takes.
void FormControlsView::ClearDisplay() {
  FControls.DisplayMemo->clear();
}

// The first line after a clear takes the memo's one empty line; each later one adds a line.
void FormControlsView::AppendDisplayLine(const QString& line) {
  FControls.DisplayMemo->appendPlainText(line);
}

void FormControlsView::SetPingButtonEnabled(bool enabled) {
  FControls.PingButton->setEnabled(enabled);
}

void FormControlsView::SetCancelButtonEnabled(bool enabled) {
  FControls.CancelButton->setEnabled(enabled);
}

// LoadInterval compares this text with the six choice texts, and SaveInterval writes it to the
// profile as it stands, unchecked.
QString FormControlsView::IntervalText() const {
  return FControls.Edit1->text();
}

void FormControlsView::SetIntervalText(const QString& text) {
  FControls.Edit1->setText(text);
}

// The outcome does not come back here: the window's handler for the lookup's end calls
// DnsLookupDone.
void PingComponentAdapter::DnsLookup(const QString& HostName) {
  FPing.DnsLookup(HostName);
}

void PingComponentAdapter::CancelDnsLookup() {
  FPing.CancelDnsLookup();
}

// The result goes back unchanged; the controller drops it and learns the outcome from EchoRequest
// and EchoReply.
int32_t PingComponentAdapter::Ping() {
  return FPing.Ping();
}

QString PingComponentAdapter::DnsResult() const {
  return FPing.DnsResult();
}

void PingComponentAdapter::SetAddress(const QString& Address) {
  FPing.SetAddress(Address);
}

int32_t PingComponentAdapter::Size() const {
  return FPing.Size();
}

QString PingComponentAdapter::HostName() const {
  return FPing.HostName();
}

QString PingComponentAdapter::HostIP() const {
  return FPing.HostIP();
}

// Start, Stop and EchoReply are the controller's only callers, with tsEnabled, tsDisabled or
// tsAnimated.
void TrayIconAdapter::SetState(TQvTrayIconState State) {
  FIcon.SetState(State);
}
