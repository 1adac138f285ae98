// SPDX-License-Identifier: MIT
// The main window on fakes of every platform service: an ICMP service that answers at once,
// lookups that wait for the test, a profile in memory, a recording notification area, message
// windows whose posts wait for the test, and the fake clock.
#pragma once

#include "app/VantorForm.h"
#include "fakes/FakeErrorReport.h"
#include "fakes/FakeHostLookups.h"
#include "fakes/FakeIcmpEchoService.h"
#include "fakes/FakeMessageWindows.h"
#include "fakes/FakeNotificationArea.h"
#include "fakes/FakeProfileStore.h"
#include "fakes/FakeSingleInstance.h"
#include "fakes/FakeTimerSystem.h"
#include "fakes/FakeWindowOperations.h"
#include "fakes/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <memory>
#include <stdexcept>
#include <string>

// A control of the window by its object name in VantorForm.ui. A name the window lacks fails the
// test rather than handing it a null pointer.
template <typename Child>
Child* FormControl(const QObject* form, const char* name) {
  Child* control = form->findChild<Child*>(QString::fromLatin1(name));
  if (!control) throw std::runtime_error(std::string("the window has no control ") + name);
  return control;
}

// Every platform service the window uses, each a fake registered while this lives.
struct FormPlatformFakes {
  FakeTimerSystem clock;
  FakeMessageWindows windows;
  FakeNotificationArea area;
  FakeWindowOperations desktop;
  FakeErrorReport errors;
  FakeIcmpEchoService icmp;
  FakeHostLookups lookups;
  FakeProfileStore profile;
  FakeSingleInstance instance;
};

class VantorFormFixture : public testing::Test, protected FormPlatformFakes {
 protected:
  static constexpr const char* IntervalKey = "WVTIMER/Data/Host";

  // The addresses of every echo request sent so far, in order.
  QStringList EchoDestinations() const {
    QStringList destinations;
    for (const FakeIcmpEchoService::Echo& echo : icmp.echoes)
      destinations << IPv4AddressText(echo.destination);
    return destinations;
  }
  template <typename Child>
  Child* Control(const char* name) const {
    return FormControl<Child>(form.get(), name);
  }
  QStringList DisplayLines() const {
    return Control<QPlainTextEdit>("DisplayMemo")->toPlainText().split('\n');
  }
  // As the keyboard delivers it: to the focus widget first, then up to the window.
  static void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  }

  std::unique_ptr<TVantorForm> form;
};
