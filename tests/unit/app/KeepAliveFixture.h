// SPDX-License-Identifier: MIT
// The controller with a window made of plain data, a scripted ping component, and the real
// interval timer on the fake clock, wired as the main window wires them.
#pragma once

#include "app/HostRing.h"
#include "app/IntervalTimer.h"
#include "app/KeepAliveController.h"
#include "core/Exceptions.h"
#include "fakes/FakeErrorReport.h"
#include "fakes/FakeKeepAliveView.h"
#include "fakes/FakeTimerSystem.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <utility>
#include <vector>

template <class Call>
QString ExceptionMessageOf(Call call) {
  try {
    call();
  } catch (const Exception& error) {
    return error.Message();
  }
  return "(nothing thrown)";
}

// Behaves as the ping component does towards its handlers: a lookup that resolves reports before
// DnsLookup returns; Ping raises the request and the reply, or only a display text when the
// echo cannot be sent.
struct FakePing final : KeepAlivePing {
  enum Lookup { Resolves, Fails, Pends };

  void DnsLookup(const QString& host) override {
    lookups.append(host);
    if (!lookupException.isEmpty()) throw Exception(std::exchange(lookupException, {}));
    if (lookup == Pends) {
      pending = true;
      return;
    }
    dnsResult = lookup == Resolves ? resolvedAs.value(host, host) : QString();
    controller->DnsLookupDone(lookup == Resolves ? 0 : 11001);
  }
  void CancelDnsLookup() override {
    ++cancels;
    if (!cancelException.isEmpty()) throw Exception(cancelException);
    if (!std::exchange(pending, false)) return;
    controller->DnsLookupDone(10004);
  }
  int32_t Ping() override {
    pinged.append(address);
    buttonsAtEcho = {view->pingEnabled, view->cancelEnabled};
    if (!sendFailure.isEmpty()) {
      controller->Display(sendFailure);
      return 0;
    }
    controller->EchoRequest();
    controller->EchoReply(replies);
    return replies;
  }
  QString DnsResult() const override { return dnsResult; }
  void SetAddress(const QString& text) override { address = text; }
  int32_t Size() const override { return 56; }
  QString HostName() const override { return address; }
  QString HostIP() const override { return address; }

  TKeepAliveController* controller = nullptr;
  const FakeView* view = nullptr;
  Lookup lookup = Resolves;
  QHash<QString, QString> resolvedAs;  // a host's lookup result, when it is not the host text
  int32_t replies = 1;
  QString sendFailure;      // when set, Ping only displays it
  QString lookupException;  // thrown by the next DnsLookup
  QString cancelException;  // thrown by every CancelDnsLookup
  QStringList lookups;
  QStringList pinged;
  QString dnsResult;
  QString address;
  std::pair<bool, bool> buttonsAtEcho{false, true};  // Ping and Cancel enabled as Ping began
  bool pending = false;
  int cancels = 0;
};

struct FakeIcon final : KeepAliveIcon {
  void SetState(TQvTrayIconState state) override { states.push_back(state); }
  std::vector<TQvTrayIconState> states;
};

class KeepAliveTest : public testing::Test {
 protected:
  KeepAliveTest() {
    clock.SetNow(0);
    ping.controller = &controller;
    ping.view = &view;
    timer.SetInterval(10000);
    timer.SetOnTimer(TNotifyEvent([this](QObject*) { controller.PingCycle(); }));
  }
  FakeTimerSystem::Timer& PlatformTimer() { return *clock.Timers().front(); }

  FakeTimerSystem clock;
  FakeErrorReport report;
  FakeView view;
  FakePing ping;
  FakeIcon icon;
  TTimer timer{nullptr};
  TKeepAliveController controller{view, ping, icon, timer};
};
