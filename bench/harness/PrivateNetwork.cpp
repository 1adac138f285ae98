// SPDX-License-Identifier: MIT
#include "PrivateNetwork.h"

#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Gives true only when the file opened and the whole text went out in one write; a short write
// counts as failure.
bool WriteFile(const char* path, const QByteArray& text) {
  QFile file(QString::fromLatin1(path));
  return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Runs the tool and waits up to ten seconds. It gives an empty string on success. Otherwise it
// gives the command line, the tool's merged output and Qt's error text, so callers can return it
// as the reason.
QString Run(const QString& program, const QStringList& arguments) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::MergedChannels);
  tool.start(program, arguments);
  if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
      tool.exitCode() != 0)
    return program + ' ' + arguments.join(' ') + ": " +
           QString::fromLocal8Bit(tool.readAll()).trimmed() + tool.errorString();
  return {};
}

// The names of the interfaces that are up, and the IPv4 addresses on them.
struct Interfaces {
  QStringList names;
  QStringList addresses;
};

// Each name in the getifaddrs list is kept once, though an interface appears once per address
// family. Names are collected whether or not the interface has an IPv4 address. When getifaddrs
// fails, both lists stay empty.
Interfaces ListInterfaces() {
  Interfaces found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (const ifaddrs* at = list; at; at = at->ifa_next) {
    const QString name = QString::fromLatin1(at->ifa_name);
    if (!found.names.contains(name)) found.names << name;
    if (at->ifa_addr && at->ifa_addr->sa_family == AF_INET) {
      // Zeroed so the text stays terminated even if inet_ntop fails.
      char text[INET_ADDRSTRLEN] = {};
      const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
      inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
      found.addresses << QString::fromLatin1(text);
    }
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

QString EnterNewNetwork() {
  // The ids are read before unshare, because inside a fresh user namespace they show as the
  // overflow id until the maps are written.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  // Root owns the machine's network namespaces already; anyone else needs a user namespace in
  // which to be root of the new one.
  const bool root = geteuid() == 0;
  if (unshare(CLONE_NEWNET | (root ? 0 : CLONE_NEWUSER)) != 0)
    return QStringLiteral("cannot make a network namespace: ") + std::strerror(errno);
  // Root needs no user namespace, so there is nothing to map.
  if (root) return {};
  // setgroups must say deny before an unprivileged process may write gid_map. Each map gives one
  // id: this user becomes 0 inside, as in "0 1000 1".
  if (!WriteFile("/proc/self/setgroups", "deny") ||
      !WriteFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
      !WriteFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
    return QStringLiteral("cannot map this user into its namespace");
  return {};
}

QString HoldOnLoopback(const QStringList& addresses) {
  if (const QString failed = Run("ip", {"link", "set", "lo", "up"}); !failed.isEmpty())
    return failed;
  for (const QString& address : addresses)
    if (const QString failed = Run("ip", {"addr", "add", address + "/32", "dev", "lo"});
        !failed.isEmpty())
      return failed;
  // The range is "low high". Setting both to this gid, e.g. "1000 1000", lets exactly this group
  // open ICMP datagram sockets.
  const QByteArray group = QByteArray::number(getgid());
  if (!WriteFile("/proc/sys/net/ipv4/ping_group_range", group + ' ' + group))
    return QStringLiteral("cannot allow datagram ICMP sockets in the namespace");

  const Interfaces now = ListInterfaces();
  // Compared as a whole list, so any interface besides lo, or none at all, fails.
  if (now.names != QStringList{QStringLiteral("lo")})
    return "the namespace has other interfaces than its loopback: " + now.names.join(' ');
  for (const QString& address : addresses)
    if (!now.addresses.contains(address)) return address + " is not on the loopback";
  return {};
}
