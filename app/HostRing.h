// SPDX-License-Identifier: MIT
// The seven hosts that the keep-alive pings visit in turn.
#pragma once

#include <QString>

#include <array>

// Seven consecutive addresses of Cloudflare's 1.1.1.0/24 anycast network, ascending. They are
// near every user and answer echo requests, which is all a keep-alive needs.
inline constexpr std::array<const char*, 7> RingHosts{"1.1.1.1", "1.1.1.2", "1.1.1.3", "1.1.1.4",
                                                      "1.1.1.5", "1.1.1.6", "1.1.1.7"};

// The host after host on the ring, the last wrapping to the first. Only an exact match counts
// (no trimming, case-sensitive); any other text comes back unchanged.
QString NextRingHost(const QString& host);
