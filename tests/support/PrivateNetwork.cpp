// SPDX-License-Identifier: MIT
#include "support/PrivateNetwork.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/capability.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace netns {

namespace {

// errno must still hold the failing call's code, so this is called straight after that call.
std::string Failed(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

bool WriteFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // A short write counts as failure.
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// As root outside, uid 0 inside; the same for groups (setgroups must be denied first).
std::string MapUserToRoot(uid_t uid, gid_t gid) {
  if (!WriteFile("/proc/self/setgroups", "deny")) return Failed("setgroups deny");
  // Each map line is "inside outside count": uid 1000 writes "0 1000 1", one id mapped to 0.
  if (!WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return Failed("uid_map");
  if (!WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return Failed("gid_map");
  return {};
}

std::string ConfigureLoopback(const std::vector<std::string>& addresses) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failed("socket");
  std::string error;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  if (ioctl(fd, SIOCGIFFLAGS, &request) != 0) error = Failed("lo flags");
  // The flags are read first and IFF_UP added to them, so lo keeps its other flags.
  request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
  if (error.empty() && ioctl(fd, SIOCSIFFLAGS, &request) != 0) error = Failed("lo up");
  // Each address on an alias of its own (lo:1, lo:2, ...), with a /32 mask.
  for (size_t i = 0; error.empty() && i < addresses.size(); ++i) {
    ifreq alias{};
    const std::string name = "lo:" + std::to_string(i + 1);
    std::strncpy(alias.ifr_name, name.c_str(), IFNAMSIZ - 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, addresses[i].c_str(), &address.sin_addr) != 1) {
      error = "not an IPv4 address: " + addresses[i];
      break;
    }
    std::memcpy(&alias.ifr_addr, &address, sizeof address);
    if (ioctl(fd, SIOCSIFADDR, &alias) != 0) error = Failed("add " + addresses[i]);
    address.sin_addr.s_addr = INADDR_NONE;
    std::memcpy(&alias.ifr_netmask, &address, sizeof address);
    if (error.empty() && ioctl(fd, SIOCSIFNETMASK, &alias) != 0) error = Failed("mask /32");
  }
  close(fd);
  return error;
}

// Mounts a resolv.conf naming only the given server over the system's, in our mount namespace.
std::string UseNameserver(const std::string& nameserver) {
  // Recursive private propagation keeps the bind mount below from reaching the mount namespace
  // outside.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return Failed("private mounts");
  char path[] = "/tmp/wv-resolv-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return Failed("resolv.conf");
  // One attempt with a 30 s timeout, so a query to the given server is sent once and then awaited.
  const std::string text = "nameserver " + nameserver + "\noptions attempts:1 timeout:30\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  const bool mounted = written && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
  const std::string error = mounted ? "" : Failed("bind resolv.conf");
  // The bind mount holds the file itself, so removing the name from /tmp leaves /etc/resolv.conf
  // readable.
  unlink(path);
  return error;
}

// Takes CAP_NET_RAW out of every set, so that neither we nor what we exec can open raw sockets.
std::string DropRawSockets() {
  // Dropping it from the bounding set keeps a later exec from getting it back through file
  // capabilities.
  if (prctl(PR_CAPBSET_DROP, CAP_NET_RAW, 0, 0, 0) != 0) return Failed("drop CAP_NET_RAW");
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  // Version 3 takes two 32-bit data words for the 64 capability bits.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return Failed("capget");
  for (auto& set : data) {
    set.effective &= ~(1u << CAP_NET_RAW);
    set.permitted &= ~(1u << CAP_NET_RAW);
    set.inheritable &= ~(1u << CAP_NET_RAW);
  }
  if (syscall(SYS_capset, &header, data) != 0) return Failed("capset");
  return {};
}

}  // namespace

std::string EnterPrivateNetwork(const Options& options) {
  // Read before unshare: once in a new user namespace the ids are not mapped until MapUserToRoot
  // writes the maps.
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  int namespaces = CLONE_NEWNET;
  // A mount namespace is made only when resolv.conf is to be replaced.
  if (!options.nameserver.empty()) namespaces |= CLONE_NEWNS;
  // Without root a user namespace is needed for the capabilities to make the others.
  if (uid != 0) namespaces |= CLONE_NEWUSER;
  if (unshare(namespaces) != 0) return Failed("unshare");
  std::string error;
  if (uid != 0) error = MapUserToRoot(uid, gid);
  if (error.empty()) error = ConfigureLoopback(options.loopbackAddresses);
  // A new namespace admits no group ("1 0"); only gid 0 exists inside to admit.
  if (error.empty() && options.datagramSockets &&
      !WriteFile("/proc/sys/net/ipv4/ping_group_range", "0 0"))
    error = Failed("ping_group_range");
  // "1" makes this namespace's kernel answer no echo requests.
  if (error.empty() && options.ignoreEcho &&
      !WriteFile("/proc/sys/net/ipv4/icmp_echo_ignore_all", "1"))
    error = Failed("icmp_echo_ignore_all");
  if (error.empty() && !options.nameserver.empty()) error = UseNameserver(options.nameserver);
  // Raw sockets are dropped last, after every other step has run with the full capability set.
  if (error.empty() && !options.rawSockets) error = DropRawSockets();
  return error;
}

std::string OnlyLoopbackWith(const std::vector<std::string>& addresses) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Failed("getifaddrs");
  std::string error;
  std::vector<std::string> held;
  for (const ifaddrs* at = list; at; at = at->ifa_next) {
    // The addresses sit on aliases of lo (lo:1, lo:2, ...).
    const std::string name = at->ifa_name;
    // rfind at 0 is a prefix test; only the first stray interface is named.
    if (name != "lo" && name.rfind("lo:", 0) != 0 && error.empty())
      error = std::string("an interface beside the loopback: ") + at->ifa_name;
    // getifaddrs lists each address separately and may give entries without one; only IPv4
    // addresses are gathered.
    if (at->ifa_addr && at->ifa_addr->sa_family == AF_INET) {
      char text[INET_ADDRSTRLEN] = {};
      const auto* address = reinterpret_cast<const sockaddr_in*>(at->ifa_addr);
      inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
      held.push_back(text);
    }
  }
  freeifaddrs(list);
  // Every given address must be held; any others do not matter.
  for (const std::string& address : addresses)
    if (error.empty() && std::find(held.begin(), held.end(), address) == held.end())
      error = address + " is not on the loopback";
  return error;
}

namespace {

// A child that holds a new network namespace until it is killed (or we end); -1 when it could
// not make one.
pid_t HoldNewNetwork() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t holder = fork();
  if (holder == 0) {
    // The holder gets SIGKILL when its parent ends, so it never outlives the test.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char made = unshare(CLONE_NEWNET) == 0 ? 1 : 0;
    [[maybe_unused]] const ssize_t written = write(ready[1], &made, 1);
    // The parked child keeps the namespace alive; nsenter -t reaches it through this pid.
    if (made)
      for (;;) pause();
    _exit(1);
  }
  // The parent closes its write end before reading, so a child that exits without writing gives
  // end-of-file instead of a read that never returns.
  close(ready[1]);
  char made = 0;
  // A failed fork, a read without a byte, or a 0 byte all count as not held.
  const bool held = holder > 0 && read(ready[0], &made, 1) == 1 && made;
  close(ready[0]);
  if (holder > 0 && !held) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  return held ? holder : -1;
}

void EndHolder(pid_t holder) {
  if (holder <= 0) return;
  kill(holder, SIGKILL);
  // waitpid is retried when a signal interrupts it, so the holder is always reaped.
  while (waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Runs the shell command; gives an empty text on success, else the command.
std::string Run(const std::string& command) {
  // Output is discarded; only exit status 0 counts as success.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0 ? "" : "failed: " + command;
}

std::string In(pid_t holder, const std::string& command) {
  // nsenter -n runs the command in the holder's network namespace.
  return "nsenter -t " + std::to_string(holder) + " -n " + command;
}

}  // namespace

RoutedNetwork::~RoutedNetwork() {
  EndHolder(router_);
  EndHolder(host_);
}

std::string RoutedNetwork::Build() {
  router_ = HoldNewNetwork();
  host_ = HoldNewNetwork();
  // A holder that was made stays until the destructor ends it.
  if (router_ < 0 || host_ < 0) return Failed("network namespaces of the router and host");
  const std::string router = std::to_string(router_), host = std::to_string(host_);
  // Order matters: each veth pair is made in one namespace with its peer moved into the next, and
  // addresses come before the default routes, whose gateways must be on a connected subnet.
  const std::vector<std::string> commands = {
      "ip link add wv-client type veth peer name wv-router0 netns " + router,
      In(router_, "ip link add wv-router1 type veth peer name wv-host netns " + host),
      "ip addr add 10.9.1.2/24 dev wv-client",
      "ip link set wv-client up",
      "ip route add default via 10.9.1.1",
      In(router_, "ip addr add 10.9.1.1/24 dev wv-router0"),
      In(router_, "ip addr add 10.9.2.1/24 dev wv-router1"),
      In(router_, "ip link set wv-router0 up"),
      In(router_, "ip link set wv-router1 up"),
      In(router_, "ip route add unreachable 10.9.3.0/24"),
      In(router_, "sh -c 'echo 1 > /proc/sys/net/ipv4/ip_forward'"),
      In(host_, "ip addr add 10.9.2.2/24 dev wv-host"),
      In(host_, "ip link set wv-host up"),
      In(host_, "ip route add default via 10.9.2.1"),
  };
  // The first failing command stops the build and is returned.
  for (const std::string& command : commands)
    if (std::string error = Run(command); !error.empty()) return error;
  return {};
}

}  // namespace netns
