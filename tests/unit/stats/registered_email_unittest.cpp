// The registered e-mail on the host's stand-in registry (an x64 machine by
// default, so the setup's own view of HKLM\Software is WOW6432Node).
#include "stats/registered_email.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/host/machine_root.h"
#include "system/reg_key.h"

namespace {

constexpr char kKeyPath[] = "Software\\Orvane\\RegInfo\\Username";

void WriteEmail(RegView view, const std::string& value) {
  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, kKeyPath, view));
  ASSERT_TRUE(key.WriteString("Key", value));
}

bool KeyExists(RegView view) {
  CMyRegKey key;
  return key.OpenForRead(RegRoot::kLocalMachine, kKeyPath, view);
}

// Each case starts and ends without the key in either view.
class RegisteredEmailTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveKeys(); }
  void TearDown() override { RemoveKeys(); }

  // The stand-in's whole registry is one file in the machine root.
  static void RemoveKeys() { std::remove((MachineRoot() + "/registry.reg").c_str()); }
};

TEST_F(RegisteredEmailTest, KeyPathOfTheBrand) {
  EXPECT_EQ(RegisteredEmailKeyPath("Orvane"), kKeyPath);
}

TEST_F(RegisteredEmailTest, MissingKeyGivesEmptyAndIsNotCreated) {
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "");
  EXPECT_FALSE(KeyExists(RegView::kDefault));
  EXPECT_FALSE(KeyExists(RegView::k64));
}

TEST_F(RegisteredEmailTest, OwnViewFirst) {
  WriteEmail(RegView::kDefault, "own@example.com");
  WriteEmail(RegView::k64, "native@example.com");
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "own@example.com");
}

TEST_F(RegisteredEmailTest, SixtyFourBitViewWhenTheOwnGivesNothing) {
  WriteEmail(RegView::k64, "native@example.com");
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "native@example.com");
  // An empty value in the own view gives nothing either.
  WriteEmail(RegView::kDefault, "");
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "native@example.com");
}

TEST_F(RegisteredEmailTest, OnlyTextsThatFitTheBuffer) {
  WriteEmail(RegView::kDefault, std::string(779, 'a'));
  EXPECT_EQ(GetRegisteredEmail("Orvane"), std::string(779, 'a'));
  WriteEmail(RegView::kDefault, std::string(780, 'b'));
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "");

  CMyRegKey key;
  ASSERT_TRUE(key.Create(RegRoot::kLocalMachine, kKeyPath));
  ASSERT_TRUE(key.DeleteValue("Key"));
  ASSERT_TRUE(key.WriteNumber("Key", 42));
  EXPECT_EQ(GetRegisteredEmail("Orvane"), "");
}

}  // namespace
