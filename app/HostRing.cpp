// SPDX-License-Identifier: MIT
#include "app/HostRing.h"

QString NextRingHost(const QString& host) {
  for (size_t i = 0; i < RingHosts.size(); ++i)
    if (host == QLatin1String(RingHosts[i]))
      return QLatin1String(RingHosts[(i + 1) % RingHosts.size()]);
  return host;
}
