// SPDX-License-Identifier: MIT
#include "fakes/FakeIcmpEchoService.h"

#include <cstring>

// Each entry point appends its name to calls before acting, so tests can check the order of
// set-up, use and teardown.
bool FakeIcmpEchoService::StartSockets() {
  calls.append("StartSockets");
  return !failStartSockets;
}

EchoModule FakeIcmpEchoService::LoadModule() {
  calls.append("LoadModule");
  return failLoadModule ? 0 : Module;
}

void FakeIcmpEchoService::FreeModule(EchoModule module) {
  // A module other than Module is logged under another name, making a mismatched free show in
  // calls.
  calls.append(module == Module ? "FreeModule" : "FreeModule(wrong module)");
}

// Naming this function in missingEntryPoint gives an empty function, as if the export were
// missing; the lookup is still logged.
TIcmpCreateFile FakeIcmpEchoService::FindCreateFile(EchoModule) {
  calls.append("FindCreateFile");
  if (missingEntryPoint == "IcmpCreateFile") return {};
  return [this] {
    calls.append("IcmpCreateFile");
    return failCreateFile ? InvalidIcmpHandle : Handle;
  };
}

TIcmpCloseHandle FakeIcmpEchoService::FindCloseHandle(EchoModule) {
  calls.append("FindCloseHandle");
  if (missingEntryPoint == "IcmpCloseHandle") return {};
  return [this](IcmpHandle handle) {
    calls.append(handle == Handle ? "IcmpCloseHandle" : "IcmpCloseHandle(wrong handle)");
    return true;
  };
}

TIcmpSendEcho FakeIcmpEchoService::FindSendEcho(EchoModule) {
  calls.append("FindSendEcho");
  if (missingEntryPoint == "IcmpSendEcho") return {};
  // The request's bytes and options are copied into a new Echo, so options must not be null; that
  // Echo is then handed to answer, which fills replyBuffer and gives the reply count.
  return [this](IcmpHandle handle, TIPAddr destination, const void* data, uint16_t size,
                const TIPOptionInformation* options, void* replyBuffer, uint32_t replySize,
                uint32_t timeout) {
    calls.append("IcmpSendEcho");
    echoes.push_back({handle, destination, QByteArray(static_cast<const char*>(data), size),
                      *options, replySize, timeout});
    return answer(echoes.back(), static_cast<uint8_t*>(replyBuffer));
  };
}

uint32_t FakeIcmpEchoService::EchoBack(const Echo& echo, uint8_t* replyBuffer) {
  TIcmpEchoReply record;
  record.Address = echo.destination;
  record.DataSize = static_cast<uint16_t>(echo.data.size());
  // Data holds the record's size, the offset in the buffer where the echoed bytes are copied
  // below.
  record.Data = sizeof record;
  record.Options.TTL = 64;
  std::memcpy(replyBuffer, &record, sizeof record);
  if (!echo.data.isEmpty())
    std::memcpy(replyBuffer + sizeof record, echo.data.constData(), echo.data.size());
  lastError = IpStatus::Success;
  return 1;
}

uint32_t FakeIcmpEchoService::TimeOut(const Echo&, uint8_t* replyBuffer) {
  TIcmpEchoReply record;
  record.Status = IpStatus::RequestTimedOut;
  std::memcpy(replyBuffer, &record, sizeof record);
  lastError = IpStatus::RequestTimedOut;
  return 0;
}
