// SPDX-License-Identifier: MIT
// What the keep-alive controller sees of the main window's parts. The window owns them all and
// implements each over the real thing; tests implement them over plain data.
#pragma once

#include "tray/QvTrayIconState.h"

#include <QString>

#include <cstdint>

// The main window's controls that the controller reads and writes.
class KeepAliveView {
 public:
  virtual ~KeepAliveView() = default;
  // The current ring host (the hidden HostEdit).
  virtual QString HostText() const = 0;
  virtual void SetHostText(const QString& text) = 0;
  // The record of the latest cycle (the hidden DisplayMemo).
  virtual void ClearDisplay() = 0;
  virtual void AppendDisplayLine(const QString& line) = 0;
  virtual void SetPingButtonEnabled(bool enabled) = 0;
  virtual void SetCancelButtonEnabled(bool enabled) = 0;
  // The chosen interval as the user sees and keeps it (Edit1).
  virtual QString IntervalText() const = 0;
  virtual void SetIntervalText(const QString& text) = 0;
};

// The ping component, with TPing's own names, so that the window's adapter only forwards.
// Its events reach the controller through the window's handlers.
class KeepAlivePing {
 public:
  virtual ~KeepAlivePing() = default;
  virtual void DnsLookup(const QString& HostName) = 0;
  virtual void CancelDnsLookup() = 0;
  virtual int32_t Ping() = 0;
  virtual QString DnsResult() const = 0;
  virtual void SetAddress(const QString& Address) = 0;
  virtual int32_t Size() const = 0;
  virtual QString HostName() const = 0;
  virtual QString HostIP() const = 0;
};

// The tray icon's displayed state.
class KeepAliveIcon {
 public:
  virtual ~KeepAliveIcon() = default;
  virtual void SetState(TQvTrayIconState State) = 0;
};

// The interval timer whose ticks run the ping cycle.
class KeepAliveTimer {
 public:
  virtual ~KeepAliveTimer() = default;
  virtual void SetEnabled(bool Enabled) = 0;
  virtual void SetInterval(uint32_t Interval) = 0;
};
