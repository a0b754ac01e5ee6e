// The ICMP echo of this platform against the loopback interface.
#include <gtest/gtest.h>

#include <atomic>

#include "system/icmp_ping.h"

namespace {

TEST(EnginePingTest, LoopbackAnswersAndAnEmptyHostDoesNot) {
  uint32_t roundTrip = 99999;
  EXPECT_TRUE(PingHost("127.0.0.1", roundTrip));
  EXPECT_LT(roundTrip, kEchoTimeoutMs);
  EXPECT_TRUE(PingHost("127.0.0.42", roundTrip));
  EXPECT_FALSE(PingHost("", roundTrip));
}

TEST(EnginePingTest, ARaisedCancelEndsThePing) {
  std::atomic<bool> cancel{true};
  uint32_t roundTrip = 0;
  EXPECT_FALSE(PingHost("127.0.0.1", roundTrip, &cancel));
}

}  // namespace
