// SPDX-License-Identifier: MIT
// TPing: the ping component. Passes its echo client's settings, results and events through,
// and adds a host lookup that completes later, on the GUI thread, through a message window.
#pragma once

#include "ping/Icmp.h"
#include "platform/HostLookup.h"
#include "platform/MessageWindow.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// Error: 0 resolved, LookupError::Interrupted (10004) cancelled, else the lookup's error code.
using TDnsLookupDone = TEvent<uint16_t /*Error*/>;

class TPing : public QObject {
  Q_OBJECT

 public:
  // Throws the client's TICMPException when the echo service cannot be set up.
  explicit TPing(QObject* owner);
  ~TPing() override;

  // A dotted address completes at once, inside the call; a name completes later from the event
  // loop. A lookup still pending is dropped without an event. Throws Exception when a name
  // lookup cannot start.
  virtual void DnsLookup(const QString& hostName);
  // Ends a pending lookup with OnDnsLookupDone(10004); nothing when none is pending. Throws
  // Exception when the lookup has already completed and its message is on its way.
  void CancelDnsLookup();
  // The client's Ping: the number of echo replies. DnsResult is not consulted.
  int32_t Ping() { return FIcmp->Ping(); }

  QString Address() const { return FIcmp->Address(); }
  void SetAddress(const QString& value) { FIcmp->SetAddress(value); }
  int32_t Size() const { return FIcmp->Size(); }
  void SetSize(int32_t value) { FIcmp->SetSize(value); }
  int32_t Timeout() const { return FIcmp->Timeout(); }
  void SetTimeout(int32_t value) { FIcmp->SetTimeout(value); }
  int32_t TTL() const { return FIcmp->TTL(); }
  void SetTTL(int32_t value) { FIcmp->SetTTL(value); }

  // The client's events, kept in the client: their Sender is the TICMP, not this component.
  TICMPDisplay OnDisplay() const { return FIcmp->OnDisplay(); }
  void SetOnDisplay(TICMPDisplay value) { FIcmp->SetOnDisplay(std::move(value)); }
  TNotifyEvent OnEchoRequest() const { return FIcmp->OnEchoRequest(); }
  void SetOnEchoRequest(TNotifyEvent value) { FIcmp->SetOnEchoRequest(std::move(value)); }
  TICMPReply OnEchoReply() const { return FIcmp->OnEchoReply(); }
  void SetOnEchoReply(TICMPReply value) { FIcmp->SetOnEchoReply(std::move(value)); }
  TDnsLookupDone OnDnsLookupDone() const { return FOnDnsLookupDone; }
  void SetOnDnsLookupDone(TDnsLookupDone value) { FOnDnsLookupDone = std::move(value); }

  QString HostName() const { return FIcmp->HostName(); }
  QString HostIP() const { return FIcmp->HostIP(); }
  TIcmpEchoReply Reply() const { return FIcmp->Reply(); }
  int32_t ErrorCode() const { return FIcmp->ErrorCode(); }
  // The dotted address of the last lookup that succeeded; empty while one is pending.
  QString DnsResult() const { return FDnsResult; }
  // The message window lookups report to; null when none could be made.
  MessageWindow* Handle() const { return FWindowHandle.get(); }

 private:
  void WndProc(TMessage& message);
  void WMAsyncGetHostByName(const TMessage& message);
  void DnsLookupDone(uint16_t error);

  std::unique_ptr<TICMP> FIcmp;  // lives as long as the component
  std::unique_ptr<MessageWindow> FWindowHandle;
  HostLookups::LookupId FDnsLookupHandle = 0;
  QString FDnsResult;
  TDnsLookupDone FOnDnsLookupDone;
};
