// SPDX-License-Identifier: MIT
#include "fakes/FakeHostLookups.h"

#include <algorithm>

// A set startError refuses with id 0 and records nothing; otherwise ids count up from 101, and
// each lookup is kept for Complete and Last.
HostLookups::Started FakeHostLookups::Start(MessageWindow* window, uint32_t message,
                                            const QString& name) {
  if (startError != 0) return {0, startError};
  lookups.push_back({++lastId_, window, message, name});
  return {lastId_, 0};
}

// Logged before any check, so refused cancels appear too; an unknown id gives AlreadyDone, a known
// one is only marked cancelled.
uint16_t FakeHostLookups::Cancel(LookupId id) {
  cancels.push_back(id);
  if (cancelError != 0) return cancelError;
  const auto lookup =
      std::find_if(lookups.begin(), lookups.end(), [id](const Lookup& l) { return l.id == id; });
  if (lookup == lookups.end()) return LookupError::AlreadyDone;
  lookup->cancelled = true;
  return 0;
}

void FakeHostLookups::Complete(LookupId id, uint16_t error, TIPAddr address) {
  const auto lookup =
      std::find_if(lookups.begin(), lookups.end(), [id](const Lookup& l) { return l.id == id; });
  if (lookup == lookups.end() || lookup->cancelled) return;
  lookup->window->Post(lookup->message, id, PackLookupCompletion({error, address}));
}
