// SPDX-License-Identifier: MIT
// Address text both ways, as the echo client and the ping component convert it.
#include "fakes/QtPrinters.h"
#include "platform/HostNames.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

namespace {

TEST(HostNames, ReadsDottedTextTheWayInetAtonDoes) {
  struct Case {
    QString text;
    const char* address;  // nullptr: not an address
  };
  const Case cases[] = {
      {"192.0.2.1", "192.0.2.1"},
      {"10.1", "10.0.0.1"},
      {"127.1", "127.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"1.1.1.2 ", "1.1.1.2"},  // text after a blank is ignored
      {"", nullptr},
      {"localhost", nullptr},
      {"256.1.1.1", nullptr},
      {"1.2.3.4x", nullptr},
      {QString("1.2.3.4") + QChar(0) + "evil", nullptr},
  };
  for (const Case& c : cases) {
    const TIPAddr expected = c.address ? inet_addr(c.address) : AddressNone;
    EXPECT_EQ(ParseIPv4Address(c.text), expected) << c.text.toStdString();
  }
}

TEST(HostNames, WritesTheFullDottedForm) {
  EXPECT_EQ(IPv4AddressText(ParseIPv4Address("10.1")), "10.0.0.1");
  EXPECT_EQ(IPv4AddressText(inet_addr("192.0.2.255")), "192.0.2.255");
}

}  // namespace
