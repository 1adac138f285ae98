// SPDX-License-Identifier: MIT
// A network namespace of the test's own: lo up, the addresses the test puts there, and nothing
// else, so every packet and every name lookup stays on this machine.
//
//   TEST(Echo, RingHostAnswers) {
//     WV_IN_PRIVATE_NETWORK({.loopbackAddresses = {"1.1.1.2"}});
//     ...  // runs in a child process inside the namespace
//   }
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

// True in the child process that RunInPrivateNetwork started for the running test.
bool InPrivateNetwork();

// Runs the running test again, in a child process inside a private network, and makes the
// child's failures and skip this test's own. Without a namespace the test is skipped.
void RunInPrivateNetwork(const Options& options);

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

// The rest of the test body runs in a child process inside a private network namespace.
#define WV_IN_PRIVATE_NETWORK(...) \
  if (!netns::InPrivateNetwork()) return netns::RunInPrivateNetwork(__VA_ARGS__)
