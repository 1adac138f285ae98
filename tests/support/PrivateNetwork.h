// SPDX-License-Identifier: MIT
// A network namespace of our own: lo up, the addresses we put there, and nothing else, so every
// packet and every name lookup stays on this machine. Tests enter it through NetNamespace.h; the
// benchmarks enter it directly, so that both keep packets off real networks the same way.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace netns {

struct Options {
  std::vector<std::string> loopbackAddresses = {};  // each put on lo as ADDRESS/32
  bool datagramSockets = true;  // net.ipv4.ping_group_range admits us: unprivileged ICMP works
  bool rawSockets = true;       // false drops CAP_NET_RAW, so raw ICMP sockets are refused
  bool ignoreEcho = false;      // net.ipv4.icmp_echo_ignore_all: echo requests go unanswered
  std::string nameserver = {};  // when set, the resolver asks only it (a private resolv.conf)
};

// Moves the calling process into fresh namespaces set up as asked. It must have one thread
// only (a fork child, or QProcess::setChildProcessModifier before exec). As root only the
// network (and mount) namespace is new; otherwise a user namespace makes us root inside.
// Gives an empty text on success, else why it failed.
std::string EnterPrivateNetwork(const Options& options);

// Checks that lo is the only interface and that it holds each of the addresses: nothing sent
// from here can leave the machine. Gives an empty text when that holds, else what is wrong.
std::string OnlyLoopbackWith(const std::vector<std::string>& addresses);

// Beyond the calling process's private network, a router and a host, each in a network namespace
// of its own, joined by veth pairs:
//   us 10.9.1.2 --- 10.9.1.1 router 10.9.2.1 --- 10.9.2.2 host
// The router forwards, and has an unreachable route to 10.9.3.0/24. Needs `ip` and `nsenter`;
// the namespaces go with this object.
class RoutedNetwork {
 public:
  static constexpr const char* Router = "10.9.1.1";
  static constexpr const char* Host = "10.9.2.2";
  static constexpr const char* NoRoute = "10.9.3.1";

  RoutedNetwork() = default;
  ~RoutedNetwork();
  RoutedNetwork(const RoutedNetwork&) = delete;
  RoutedNetwork& operator=(const RoutedNetwork&) = delete;

  // Gives an empty text on success, else why it failed.
  std::string Build();

 private:
  pid_t router_ = -1;  // each holds its namespace until it is killed
  pid_t host_ = -1;
};

}  // namespace netns
