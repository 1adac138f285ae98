// SPDX-License-Identifier: MIT
#include "ping/Ping.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcPing, "wirevane.ping", QtWarningMsg)

// The message a lookup's completion arrives as.
constexpr uint32_t WM_ASYNCGETHOSTBYNAME = WM_USER + 2;

}  // namespace

TPing::TPing(QObject* owner)
    : QObject(owner),
      FIcmp(std::make_unique<TICMP>()),
      // Without a window, dotted addresses still resolve; name lookups refuse to start.
      FWindowHandle(MessageWindows::Get().Create([this](TMessage& message) { WndProc(message); })) {
}

TPing::~TPing() {
  try {
    CancelDnsLookup();
  } catch (...) {
    // A refused cancel (the completion already waits in the queue, and the window takes it
    // along) or an exception of the handler: neither may leave a destructor.
    qCWarning(lcPing)
        << "a lookup could not be cancelled cleanly while its component was destroyed";
  }
  // A handler of that last event may have started another lookup: it must not outlive us.
  if (FDnsLookupHandle != 0) HostLookups::Get().Cancel(FDnsLookupHandle);
  FWindowHandle.reset();
  FIcmp.reset();
}

void TPing::DnsLookup(const QString& hostName) {
  if (FDnsLookupHandle != 0) {
    HostLookups::Get().Cancel(FDnsLookupHandle);  // a late message is ignored by its id
    FDnsLookupHandle = 0;
  }
  FDnsResult.clear();
  const TIPAddr address = ParseIPv4Address(hostName);
  if (address != AddressNone) {
    FDnsResult = IPv4AddressText(address);
    DnsLookupDone(0);
    return;
  }
  const HostLookups::Started started =
      HostLookups::Get().Start(FWindowHandle.get(), WM_ASYNCGETHOSTBYNAME, hostName);
  if (started.id == 0)
    throw Exception(hostName + ": can't start DNS lookup, error #" +
                    QString::number(started.error));
  FDnsLookupHandle = started.id;
}

void TPing::CancelDnsLookup() {
  if (FDnsLookupHandle == 0) return;
  if (const uint16_t error = HostLookups::Get().Cancel(FDnsLookupHandle); error != 0)
    throw Exception("WSACancelAsyncRequest failed, error #" + QString::number(error));
  FDnsLookupHandle = 0;
  DnsLookupDone(LookupError::Interrupted);
}

void TPing::WndProc(TMessage& message) {
  if (message.Msg == WM_ASYNCGETHOSTBYNAME) WMAsyncGetHostByName(message);
}

void TPing::WMAsyncGetHostByName(const TMessage& message) {
  if (message.WParam != FDnsLookupHandle) return;  // an abandoned or cancelled lookup
  FDnsLookupHandle = 0;
  const LookupCompletion completion = UnpackLookupCompletion(message.LParam);
  if (completion.error == 0) FDnsResult = IPv4AddressText(completion.address);
  DnsLookupDone(completion.error);
}

void TPing::DnsLookupDone(uint16_t error) {
  if (FOnDnsLookupDone.Assigned()) FOnDnsLookupDone(this, error);
}
