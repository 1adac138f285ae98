// SPDX-License-Identifier: MIT
// TPing's lookups through the system resolver, inside a private network whose only name server
// is one the test runs: a name that resolves, names that do not, and lookups abandoned while the
// resolver still works on them.
#include "fakes/QtPrinters.h"
#include "ping/Ping.h"
#include "support/FakeDnsServer.h"
#include "support/NetNamespace.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

const netns::Options WithOurNameServer{.nameserver = "127.0.0.1"};

// Threads of this process: a lookup's resolver thread ends when the resolver gives up.
int ThreadCount() {
  return static_cast<int>(
      QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class LookupInPrivateNetwork : public testing::Test {
 protected:
  // Made inside the namespace only; the parent process never resolves anything.
  void Prepare() {
    dns = std::make_unique<FakeDnsServer>("127.0.0.1");
    ASSERT_TRUE(dns->IsListening());
    ping = std::make_unique<TPing>(nullptr);
    ping->SetOnDnsLookupDone(TDnsLookupDone([this](QObject*, uint16_t error) {
      done.append(QString::number(error) + " " + ping->DnsResult());
    }));
  }

  // Starts a lookup that stays in the resolver: its question waits at our server.
  void StartStalledLookup() {
    dns->Hold();
    threadsBefore = ThreadCount();
    ping->DnsLookup("slow.wirevane.test");
    ASSERT_TRUE(WaitUntil([this] { return dns->QuestionsSeen() > 0; }, 10s));
  }

  // Lets the stalled resolver finish, waits until its thread has ended, then delivers whatever
  // it may have posted.
  void FinishStalledLookup() {
    dns->AnswerHeld();
    ASSERT_TRUE(WaitUntil([this] { return ThreadCount() <= threadsBefore; }, 10s));
    QCoreApplication::sendPostedEvents();
  }

  std::unique_ptr<FakeDnsServer> dns;
  std::unique_ptr<TPing> ping;
  QStringList done;  // each OnDnsLookupDone as "error DnsResult"
  int threadsBefore = 0;
};

TEST_F(LookupInPrivateNetwork, LocalhostResolvesLaterAndCanBePinged) {
  WV_IN_PRIVATE_NETWORK(WithOurNameServer);
  Prepare();
  ping->DnsLookup("localhost");
  EXPECT_TRUE(done.isEmpty());  // a name never completes inside the call
  ASSERT_TRUE(WaitUntil([this] { return !done.isEmpty(); }, 10s));
  EXPECT_EQ(done, QStringList{"0 127.0.0.1"});
  ping->SetAddress(ping->DnsResult());
  EXPECT_EQ(ping->Ping(), 1);
}

TEST_F(LookupInPrivateNetwork, NamesThatDoNotResolveReportHostNotFound) {
  WV_IN_PRIVATE_NETWORK(WithOurNameServer);
  Prepare();
  for (const QString name : {"nowhere.wirevane.test", "", "two words"}) {
    done.clear();
    ping->DnsLookup(name);
    ASSERT_TRUE(WaitUntil([this] { return !done.isEmpty(); }, 10s)) << name.toStdString();
    EXPECT_EQ(done, QStringList{"11001 "}) << name.toStdString();
  }
  EXPECT_GE(dns->QuestionsSeen(), 1);  // the resolver asked our server, and only ours
}

TEST_F(LookupInPrivateNetwork, ACancelledLookupNeverReports) {
  WV_IN_PRIVATE_NETWORK(WithOurNameServer);
  Prepare();
  StartStalledLookup();
  ping->CancelDnsLookup();
  EXPECT_EQ(done, QStringList{"10004 "});
  FinishStalledLookup();
  EXPECT_EQ(done, QStringList{"10004 "});
}

TEST_F(LookupInPrivateNetwork, AComponentDestroyedWhileItsLookupResolvesIsLeftAlone) {
  WV_IN_PRIVATE_NETWORK(WithOurNameServer);
  Prepare();
  StartStalledLookup();
  QStringList* const seen = &done;
  ping->SetOnDnsLookupDone(
      TDnsLookupDone([seen](QObject*, uint16_t error) { seen->append(QString::number(error)); }));
  ping.reset();
  EXPECT_EQ(done, QStringList{"10004"});
  FinishStalledLookup();
  EXPECT_EQ(done, QStringList{"10004"});
}

}  // namespace
