// SPDX-License-Identifier: MIT
#include "app/KeepAliveController.h"

#include "app/HostRing.h"
#include "core/Exceptions.h"
#include "platform/ProfileStore.h"

namespace {

// The only value kept between runs. Its key is "Host" although it holds the interval: profiles
// written by earlier versions use that key.
const QString ProfileName = QStringLiteral("WVTIMER");
// ReadString and WriteString take these three names together for the one stored value.
const QString ProfileSection = QStringLiteral("Data");
const QString ProfileKey = QStringLiteral("Host");

}  // namespace

TKeepAliveController::TKeepAliveController(KeepAliveView& View, KeepAlivePing& Ping,
                                           KeepAliveIcon& Icon, KeepAliveTimer& Timer)
    : FView(View), FPing(Ping), FIcon(Icon), FTimer(Timer) {}

void TKeepAliveController::PingCycle() {
  FView.SetHostText(NextRingHost(FView.HostText()));
  FView.ClearDisplay();
  FView.AppendDisplayLine("Resolving host '" + FView.HostText() + "'");
  FView.SetPingButtonEnabled(false);
  FView.SetCancelButtonEnabled(true);
  FPing.DnsLookup(FView.HostText());
}

// The buttons are put back first, so that an unknown host leaves them the same as a success does.
void TKeepAliveController::DnsLookupDone(uint16_t Error) {
  FView.SetCancelButtonEnabled(false);
  FView.SetPingButtonEnabled(true);
  if (Error != 0) {
    FView.AppendDisplayLine("Unknown Host '" + FView.HostText() + "'");
    return;
  }
  // The resolved text is shown and then set as the ping address. Ping's return value is dropped;
  // the outcome arrives through EchoRequest and EchoReply.
  FView.AppendDisplayLine("Host '" + FView.HostText() + "' is " + FPing.DnsResult());
  FPing.SetAddress(FPing.DnsResult());
  FPing.Ping();
}

void TKeepAliveController::EchoRequest() {
  FView.AppendDisplayLine("Sending " + QString::number(FPing.Size()) + " bytes to " +
                          FPing.HostName() + " (" + FPing.HostIP() + ")");
}

void TKeepAliveController::EchoReply(int32_t Error) {
  FIcon.SetState(Error == 0 ? tsEnabled : tsAnimated);
}

void TKeepAliveController::Display(const QString& Msg) {
  FView.AppendDisplayLine(Msg);
}

void TKeepAliveController::Start() {
  FTimer.SetEnabled(true);
  FIcon.SetState(tsEnabled);
}

void TKeepAliveController::Stop() {
  FTimer.SetEnabled(false);
  FIcon.SetState(tsDisabled);
}

void TKeepAliveController::CancelLookup() {
  FPing.CancelDnsLookup();
}

void TKeepAliveController::ChooseInterval(uint32_t Period, const QString& Text) {
  FTimer.SetInterval(Period);
  FView.SetIntervalText(Text);
}

// With nothing saved, the empty default matches none of the six texts, so the period stays as it
// was. The text is read back from the view, so the comparison sees what the control holds.
void TKeepAliveController::LoadInterval() {
  FView.SetIntervalText(
      ProfileStore::Get().ReadString(ProfileName, ProfileSection, ProfileKey, ""));
  const QString text = FView.IntervalText();
  // The six texts differ from one another, so at most one choice sets the interval.
  for (const TIntervalChoice& choice : IntervalChoices)
    if (text == QLatin1String(choice.Text)) FTimer.SetInterval(choice.Period);
}

// The exception names only the profile; ProfileStore's WriteError holds the cause.
void TKeepAliveController::SaveInterval() {
  if (!ProfileStore::Get().WriteString(ProfileName, ProfileSection, ProfileKey,
                                       FView.IntervalText()))
    throw Exception(QStringLiteral("Unable to write to %1").arg(ProfileName));
}
