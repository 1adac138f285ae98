// SPDX-License-Identifier: MIT
// Runs a program as another user inside a private network whose lo holds the given addresses,
// with datagram ICMP sockets refused to everyone: only a raw socket can reach those addresses.
// Usage: run_as_user USER ADDRESS[,ADDRESS...] PROGRAM [ARGUMENT...]
// Exits with 77 and the reason on stderr when it cannot set that up.
#include "support/NetNamespace.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr int SetUpFailed = 77;

int Fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return SetUpFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Fail("usage: run_as_user USER ADDRESSES PROGRAM [ARGUMENT...]");
  const passwd* user = getpwnam(argv[1]);
  if (!user) return Fail(std::string("no user ") + argv[1]);
  netns::Options options{.datagramSockets = false};
  std::istringstream addresses(argv[2]);
  for (std::string address; std::getline(addresses, address, ',');)
    options.loopbackAddresses.push_back(address);
  if (const std::string error = netns::EnterPrivateNetwork(options); !error.empty())
    return Fail("no private network namespace: " + error);
  if (setgroups(0, nullptr) != 0 || setresgid(user->pw_gid, user->pw_gid, user->pw_gid) != 0 ||
      setresuid(user->pw_uid, user->pw_uid, user->pw_uid) != 0)
    return Fail(std::string("cannot become ") + argv[1]);
  execv(argv[3], argv + 3);
  std::perror(argv[3]);
  return 1;
}
