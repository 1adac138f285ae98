// SPDX-License-Identifier: MIT
// TICMP: sends one ICMP echo request to one IPv4 host and waits, blocking, for the answer.
#pragma once

#include "core/Event.h"
#include "core/Exceptions.h"
#include "platform/HostNames.h"
#include "platform/IcmpEcho.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <cstdint>

// Failure texts for a human reader.
using TICMPDisplay = TEvent<const QString& /*Msg*/>;
// Error carries the number of echo replies received.
using TICMPReply = TEvent<int32_t /*Error*/>;

// The echo service could not be set up.
class TICMPException : public Exception {
 public:
  using Exception::Exception;
};

class TICMP : public QObject {
  Q_OBJECT

 public:
  // Takes the echo service's set-up steps; throws TICMPException naming the step that failed.
  explicit TICMP(QObject* parent = nullptr);
  ~TICMP() override;

  // The destination: dotted IPv4 text or a host name. A new text is resolved at the next Ping.
  QString Address() const { return FAddress; }
  void SetAddress(const QString& value);
  // Size, Timeout (ms) and TTL are kept as given and checked only when a request goes out.
  int32_t Size() const { return FSize; }
  void SetSize(int32_t value) { FSize = value; }
  int32_t Timeout() const { return FTimeOut; }
  void SetTimeout(int32_t value) { FTimeOut = value; }
  int32_t TTL() const { return FTTL; }
  void SetTTL(int32_t value) { FTTL = value; }

  // The first reply record of the last request.
  TIcmpEchoReply Reply() const { return FReply; }
  int32_t ErrorCode() const { return FLastError; }
  QString HostName() const { return FHostName; }
  QString HostIP() const { return FHostIP; }
  // The bytes Reply().Data refers to. They live only while OnEchoReply runs; empty otherwise.
  QByteArrayView EchoedData() const;

  TICMPDisplay OnDisplay() const { return FOnDisplay; }
  void SetOnDisplay(TICMPDisplay value) { FOnDisplay = std::move(value); }
  TNotifyEvent OnEchoRequest() const { return FOnEchoRequest; }
  void SetOnEchoRequest(TNotifyEvent value) { FOnEchoRequest = std::move(value); }
  TICMPReply OnEchoReply() const { return FOnEchoReply; }
  void SetOnEchoReply(TICMPReply value) { FOnEchoReply = std::move(value); }

  // Sends one echo request and gives the number of replies, 0 when none came in time. Failures
  // never throw: they are display texts and a result of 0. Exceptions of handlers pass through.
  int32_t Ping();

 private:
  void SetUp();
  void TearDown();
  void ResolveAddr();
  int32_t ExchangeEcho();
  void Display(const QString& msg);

  IcmpEchoService& FEchoService;  // the one set up, so that it is the one torn down
  EchoModule FIcmpModule = 0;
  TIcmpCreateFile FIcmpCreateFile;
  TIcmpCloseHandle FIcmpCloseHandle;
  TIcmpSendEcho FIcmpSendEcho;
  IcmpHandle FIcmpHandle = InvalidIcmpHandle;
  TIcmpEchoReply FReply;
  QString FAddress;
  QString FHostName;
  QString FHostIP;
  TIPAddr FIPAddress = 0;
  int32_t FSize = 56;
  int32_t FTimeOut = 4000;
  int32_t FTTL = 64;
  TICMPDisplay FOnDisplay;
  TNotifyEvent FOnEchoRequest;
  TICMPReply FOnEchoReply;
  int32_t FLastError = 0;
  bool FAddrResolved = false;
  QByteArrayView FReplyBuffer;  // the live reply buffer, while OnEchoReply runs
};
