// SPDX-License-Identifier: MIT
#include "platform/HostNames.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

namespace {

uint16_t LookupErrorOf(int resolverError) {
  switch (resolverError) {
    case EAI_NONAME:
      return LookupError::HostNotFound;
    case EAI_AGAIN:
      return LookupError::TryAgain;
#ifdef EAI_NODATA
    case EAI_NODATA:
      return LookupError::NoData;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:  // the name has addresses, none of them IPv4
      return LookupError::NoData;
#endif
    default:  // EAI_FAIL, EAI_MEMORY, EAI_SYSTEM and whatever else cannot be retried
      return LookupError::NoRecovery;
  }
}

class SystemHostNames final : public HostNames {
 public:
  HostEntry Resolve(const QString& name) override {
    const QByteArray bytes = name.toUtf8();
    // The resolver would read only up to a NUL and answer for another name.
    if (bytes.contains('\0')) return {LookupError::HostNotFound, {}, AddressNone};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;  // one entry per address, not one per socket type
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(bytes.constData(), nullptr, &hints, &found);
    if (result != 0) return {LookupErrorOf(result), {}, AddressNone};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> entries(found, &freeaddrinfo);
    sockaddr_in first{};
    std::memcpy(&first, found->ai_addr, sizeof first);
    const QString official = found->ai_canonname ? QString::fromUtf8(found->ai_canonname) : name;
    return {0, official, first.sin_addr.s_addr};
  }
};

}  // namespace

TIPAddr ParseIPv4Address(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  in_addr address{};
  if (bytes.contains('\0') || inet_aton(bytes.constData(), &address) == 0) return AddressNone;
  return address.s_addr;
}

QString IPv4AddressText(TIPAddr address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr value{};
  value.s_addr = address;
  inet_ntop(AF_INET, &value, text, sizeof text);
  return QString::fromLatin1(text);
}

// Never destroyed: lookup threads still resolving at exit may call it.
HostNames& HostNames::Default() {
  static HostNames* const names = new SystemHostNames;
  return *names;
}
