// SPDX-License-Identifier: MIT
// Asynchronous, cancellable host lookups that report to a message window.
#pragma once

#include "core/Service.h"
#include "platform/HostNames.h"
#include "platform/MessageWindow.h"

#include <QString>

#include <cstdint>

// The outcome of a lookup as its completion message carries it in lParam: the error in bits
// 16..31, where the Windows family puts it, and the first IPv4 address in bits 32..63.
struct LookupCompletion {
  uint16_t error = 0;
  TIPAddr address = AddressNone;
};
static_assert(sizeof(intptr_t) >= 8, "the completion message carries the address in lParam");

constexpr intptr_t PackLookupCompletion(LookupCompletion completion) {
  return static_cast<intptr_t>(static_cast<uint64_t>(completion.address) << 32 |
                               static_cast<uint64_t>(completion.error) << 16);
}

constexpr LookupCompletion UnpackLookupCompletion(intptr_t lParam) {
  const auto bits = static_cast<uint64_t>(lParam);
  return {static_cast<uint16_t>(bits >> 16), static_cast<TIPAddr>(bits >> 32)};
}

class HostLookups : public Service<HostLookups> {
 public:
  using LookupId = uintptr_t;  // never 0 for a started lookup, never used twice
  struct Started {
    LookupId id = 0;     // 0 when the lookup could not start
    uint16_t error = 0;  // why not
  };

  virtual ~HostLookups() = default;
  // Resolves the name away from the calling thread, then posts `message` to the window with
  // wParam = the lookup's id and lParam = PackLookupCompletion(...). The window must outlive
  // the lookup or cancel it first.
  virtual Started Start(MessageWindow* window, uint32_t message, const QString& name) = 0;
  // 0 when cancelled: the lookup will never report. Otherwise the error, and the lookup goes on:
  // LookupError::AlreadyDone when its completion is already posted.
  virtual uint16_t Cancel(LookupId id) = 0;
  static HostLookups& Default();
};
