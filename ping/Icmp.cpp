// SPDX-License-Identifier: MIT
#include "ping/Icmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr char EchoPayloadText[] = "Pinging from Marlin code written by T. Varnok";
// Counts the text without the terminator that sizeof includes.
constexpr size_t EchoPayloadLength = sizeof EchoPayloadText - 1;

// Spaces, overwritten from the start with as much of the payload text as fits; no terminator.
std::vector<uint8_t> EchoRequestData(size_t size) {
  // A size below the text's length gets only its first bytes; a larger one ends in spaces.
  std::vector<uint8_t> data(size, ' ');
  std::copy_n(EchoPayloadText, std::min(size, EchoPayloadLength), data.begin());
  return data;
}

// Shows the live reply buffer for the length of one scope.
class ReplyBufferScope {
 public:
  ReplyBufferScope(QByteArrayView& slot, const std::vector<uint8_t>& buffer) : FSlot(slot) {
    FSlot = QByteArrayView(buffer.data(), static_cast<qsizetype>(buffer.size()));
  }
  // Cleared even when OnEchoReply throws, since unwinding runs this destructor.
  ~ReplyBufferScope() { FSlot = {}; }
  ReplyBufferScope(const ReplyBufferScope&) = delete;
  ReplyBufferScope& operator=(const ReplyBufferScope&) = delete;

 private:
  QByteArrayView& FSlot;
};

}  // namespace

TICMP::TICMP(QObject* parent) : QObject(parent), FEchoService(IcmpEchoService::Get()) {
  try {
    SetUp();
  } catch (...) {
    // The destructor never runs for a throwing constructor, so this undoes the steps already
    // taken; TearDown skips a module or handle still at its initial value.
    TearDown();  // no half-built client survives
    throw;
  }
}

TICMP::~TICMP() {
  TearDown();
}

// Order matters: the functions come from the module, and the handle comes from those functions.
void TICMP::SetUp() {
  if (!FEchoService.StartSockets()) throw TICMPException("Error initialising Winsock");
  FIcmpModule = FEchoService.LoadModule();
  if (FIcmpModule == 0) throw TICMPException("Unable to register icmp.dll");
  FIcmpCreateFile = FEchoService.FindCreateFile(FIcmpModule);
  FIcmpCloseHandle = FEchoService.FindCloseHandle(FIcmpModule);
  FIcmpSendEcho = FEchoService.FindSendEcho(FIcmpModule);
  if (!FIcmpCreateFile || !FIcmpCloseHandle || !FIcmpSendEcho)
    throw TICMPException("Error loading dll functions");
  FIcmpHandle = FIcmpCreateFile();
  if (FIcmpHandle == InvalidIcmpHandle) throw TICMPException("Unable to get ping handle");
}

void TICMP::TearDown() {
  if (FIcmpHandle != InvalidIcmpHandle) FIcmpCloseHandle(FIcmpHandle);
  if (FIcmpModule != 0) FEchoService.FreeModule(FIcmpModule);
  FEchoService.CleanupSockets();
}

void TICMP::SetAddress(const QString& value) {
  // The same text again keeps the earlier resolution, even if the host's address has since
  // changed.
  if (value == FAddress) return;  // a resolved destination stays resolved
  FAddress = value;
  FAddrResolved = false;
}

QByteArrayView TICMP::EchoedData() const {
  const auto size = static_cast<size_t>(FReplyBuffer.size());
  // Written as a subtraction so that Data + DataSize cannot overflow: a 100-byte view with Data 90
  // and DataSize 20 gives empty.
  if (FReply.Data > size || FReply.DataSize > size - FReply.Data) return {};
  return FReplyBuffer.sliced(FReply.Data, FReply.DataSize);
}

void TICMP::Display(const QString& msg) {
  // Without a handler the text is dropped.
  if (FOnDisplay.Assigned()) FOnDisplay(this, msg);
}

void TICMP::ResolveAddr() {
  FIPAddress = ParseIPv4Address(FAddress);
  if (FIPAddress != AddressNone) {
    FHostName = FAddress;  // no reverse lookup
  } else {
    const HostEntry entry = HostNames::Get().Resolve(FAddress);
    // FAddrResolved stays false, so the next Ping looks up again; FIPAddress is still AddressNone,
    // so Ping goes on to report BadDestination.
    if (entry.error != 0) {
      FLastError = entry.error;
      Display("Unable to resolve " + FAddress);
      return;
    }
    FIPAddress = entry.address;
    FHostName = entry.name;
  }
  FHostIP = IPv4AddressText(FIPAddress);
  FAddrResolved = true;
}

int32_t TICMP::Ping() {
  FLastError = 0;
  if (!FAddrResolved) ResolveAddr();
  if (FIPAddress == AddressNone) {
    FLastError = static_cast<int32_t>(IpStatus::BadDestination);
    Display("Invalid host address");
    return 0;
  }
  return ExchangeEcho();
}

// A Size that the request's 16-bit length cannot carry, or a negative Timeout, is refused the
// way the service refuses a bad request: OnEchoRequest and OnEchoReply still fire, but no packet
// goes out, no reply is counted and ErrorCode is IpStatus::BadRequest.
int32_t TICMP::ExchangeEcho() {
  // The size travels as a uint16_t, hence the 0xFFFF bound.
  const bool sendable = FSize >= 0 && FSize <= 0xFFFF && FTimeOut >= 0;
  const size_t size = sendable ? static_cast<size_t>(FSize) : 0;
  std::vector<uint8_t> request = EchoRequestData(size);
  // Room for one reply record followed by the echoed bytes; zeroed, so a refused request leaves
  // FReply all zero.
  std::vector<uint8_t> replyBuffer(size + sizeof(TIcmpEchoReply), 0);

  if (FOnEchoRequest.Assigned()) FOnEchoRequest(this);

  int32_t result = 0;
  if (sendable) {
    TIPOptionInformation options;
    // Only the low byte is used: 300 becomes 44.
    options.TTL = static_cast<uint8_t>(FTTL & 0xFF);
    result = static_cast<int32_t>(
        FIcmpSendEcho(FIcmpHandle, FIPAddress, request.data(), static_cast<uint16_t>(size),
                      &options, replyBuffer.data(), static_cast<uint32_t>(replyBuffer.size()),
                      static_cast<uint32_t>(FTimeOut)));
    FLastError = static_cast<int32_t>(FEchoService.LastError());
  } else {
    FLastError = static_cast<int32_t>(IpStatus::BadRequest);
  }
  // Copied before the handler runs, so Reply() is current inside OnEchoReply.
  std::memcpy(&FReply, replyBuffer.data(), sizeof FReply);

  // Declared after replyBuffer, so it is destroyed first and the view is cleared before the bytes
  // are freed.
  const ReplyBufferScope exposed(FReplyBuffer, replyBuffer);
  if (FOnEchoReply.Assigned()) FOnEchoReply(this, result);
  return result;
}
