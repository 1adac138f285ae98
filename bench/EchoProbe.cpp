// SPDX-License-Identifier: MIT
// The ping component's echo, timed on the thread that calls it, as the program's GUI thread does.
//   bench_echo_probe ADDRESS COUNT INTERVAL_MS
// Every INTERVAL_MS it sends, in turn, one echo through the ping component and one through a
// bare datagram ICMP socket (send, wait, receive: the least any blocking echo costs), COUNT of
// each. It prints one line per echo:
//   "echo BLOCKED_NS RTT_MS REPLIES"  how long Ping() held the thread, the round-trip time the
//                                     component reports, and the number of replies;
//   "bare BLOCKED_NS REPLIES"         the same for the bare socket.
#include "core/Exceptions.h"
#include "ping/Ping.h"

#include <QCoreApplication>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

long long NanosecondsSince(Clock::time_point start) {
  return static_cast<long long>(std::chrono::nanoseconds(Clock::now() - start).count());
}

// One echo request of 56 data bytes; the kernel fills in the identifier and the checksum of a
// datagram ICMP socket's requests.
int BareEcho(int fd, in_addr_t address, uint16_t sequence) {
  unsigned char request[sizeof(icmphdr) + 56] = {};
  icmphdr header{};
  header.type = ICMP_ECHO;
  header.un.echo.sequence = htons(sequence);
  std::memcpy(request, &header, sizeof header);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  if (sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
    return 0;
  pollfd waiting{fd, POLLIN, 0};
  unsigned char reply[sizeof request + 64];
  return poll(&waiting, 1, 1000) == 1 && recv(fd, reply, sizeof reply, 0) > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  if (arguments.size() != 4) {
    std::fputs("usage: bench_echo_probe ADDRESS COUNT INTERVAL_MS\n", stderr);
    return 2;
  }
  const int count = arguments[2].toInt();
  std::unique_ptr<TPing> made;
  try {
    made = std::make_unique<TPing>(nullptr);
  } catch (const Exception& error) {
    std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
    return 1;
  }
  TPing& ping = *made;
  ping.SetTimeout(1000);  // as the program has it
  ping.SetAddress(arguments[1]);
  const int bare = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (bare < 0) {
    std::perror("datagram ICMP socket");
    return 1;
  }
  const in_addr_t address = inet_addr(qPrintable(arguments[1]));

  int sent = 0;
  QTimer cycle;
  cycle.setTimerType(Qt::PreciseTimer);
  QObject::connect(&cycle, &QTimer::timeout, [&] {
    const Clock::time_point start = Clock::now();
    if (sent % 2 == 0) {
      const int32_t replies = ping.Ping();
      std::printf("echo %lld %u %d\n", NanosecondsSince(start), ping.Reply().RTT, replies);
    } else {
      const int replies = BareEcho(bare, address, static_cast<uint16_t>(sent));
      std::printf("bare %lld %d\n", NanosecondsSince(start), replies);
    }
    std::fflush(stdout);
    if (++sent == 2 * count) QCoreApplication::quit();
  });
  cycle.start(arguments[3].toInt());
  const int status = application.exec();
  close(bare);
  return status;
}
