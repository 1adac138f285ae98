// SPDX-License-Identifier: MIT
// The ICMP echo service on a script: any set-up step can fail, every call is logged in order,
// and each echo is answered by a function the test chooses.
#pragma once

#include "platform/IcmpEcho.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <vector>

class FakeIcmpEchoService final : public IcmpEchoService {
 public:
  // One echo request as the client handed it over.
  struct Echo {
    IcmpHandle handle;
    TIPAddr destination;
    QByteArray data;
    TIPOptionInformation options;
    uint32_t replySize;
    uint32_t timeout;
  };
  // Writes into the reply buffer and gives the number of replies.
  using Answer = std::function<uint32_t(const Echo&, uint8_t* replyBuffer)>;

  static constexpr EchoModule Module = 0x5A;
  static constexpr IcmpHandle Handle = 7;

  FakeIcmpEchoService() { IcmpEchoService::Override(this); }
  ~FakeIcmpEchoService() override { IcmpEchoService::Override(nullptr); }

  bool StartSockets() override;
  void CleanupSockets() override { calls.append("CleanupSockets"); }
  EchoModule LoadModule() override;
  void FreeModule(EchoModule module) override;
  TIcmpCreateFile FindCreateFile(EchoModule module) override;
  TIcmpCloseHandle FindCloseHandle(EchoModule module) override;
  TIcmpSendEcho FindSendEcho(EchoModule module) override;
  uint32_t LastError() const override { return lastError; }

  // The host answers with the request's data and time to live 64.
  uint32_t EchoBack(const Echo& echo, uint8_t* replyBuffer);
  // Nothing comes back in time: the record says so, no reply counts.
  uint32_t TimeOut(const Echo& echo, uint8_t* replyBuffer);

  bool failStartSockets = false;
  bool failLoadModule = false;
  QString missingEntryPoint;  // "IcmpCreateFile", "IcmpCloseHandle" or "IcmpSendEcho"
  bool failCreateFile = false;
  Answer answer = [this](const Echo& echo, uint8_t* reply) { return EchoBack(echo, reply); };
  uint32_t lastError = 0;
  QStringList calls;         // every call, in order; tests may add their own marks
  std::vector<Echo> echoes;  // every request sent
};
