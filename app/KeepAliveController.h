// SPDX-License-Identifier: MIT
// The keep-alive logic: on each tick of the interval timer, ping the next ring host and show the
// outcome on the tray icon; and the interval choice, kept in the settings profile between runs.
#pragma once

#include "app/KeepAliveCollaborators.h"

#include <QString>

#include <array>
#include <cstdint>

struct TIntervalChoice {
  uint32_t Period;  // milliseconds
  const char* Text;
};

inline constexpr TIntervalChoice Interval5s{5000, "5"};
inline constexpr TIntervalChoice Interval10s{10000, "10"};
inline constexpr TIntervalChoice Interval15s{15000, "15"};
inline constexpr TIntervalChoice Interval20s{20000, "20"};
inline constexpr TIntervalChoice Interval25s{25000, "25"};
inline constexpr TIntervalChoice Interval30s{30000, "30"};

// The six periods the user chooses from; a saved interval sets the timer only when it is one of
// them.
inline constexpr std::array<TIntervalChoice, 6> IntervalChoices{
    Interval10s, Interval15s, Interval5s, Interval20s, Interval25s, Interval30s};

// The main window forwards its handlers here. The controller keeps no state of its own: the host,
// the display lines, the timer and the icon state live in the window's parts, which outlive it.
// Exceptions from the ping component pass through to the window's handler, which reports them.
class TKeepAliveController {
 public:
  TKeepAliveController(KeepAliveView& View, KeepAlivePing& Ping, KeepAliveIcon& Icon,
                       KeepAliveTimer& Timer);
  TKeepAliveController(const TKeepAliveController&) = delete;
  TKeepAliveController& operator=(const TKeepAliveController&) = delete;

  // Moves to the next ring host and looks it up; the cycle goes on in DnsLookupDone.
  void PingCycle();
  void DnsLookupDone(uint16_t Error);
  void EchoRequest();
  // Error carries the number of echo replies received.
  void EchoReply(int32_t Error);
  void Display(const QString& Msg);
  // The first ping comes one full interval after Start.
  void Start();
  // A pending lookup goes on; only the timer stops.
  void Stop();
  void CancelLookup();

  // Sets the period and the interval text; the profile is written only at close.
  void ChooseInterval(uint32_t Period, const QString& Text);
  // Reads the interval text from the profile and sets the period when it is one of the six
  // texts, exactly; any other text leaves the period as it is.
  void LoadInterval();
  // Writes the interval text to the profile; throws Exception when that fails.
  void SaveInterval();

 private:
  KeepAliveView& FView;
  KeepAlivePing& FPing;
  KeepAliveIcon& FIcon;
  KeepAliveTimer& FTimer;
};
