// The settings-lock password: hashed storage, the one-time plain value, the
// wait after wrong entries.
#include <gtest/gtest.h>

#include "settings_lock.h"

using namespace sensorpanel;

namespace {

TEST(SettingsLock, AcceptsExactlyThePasswordAndStoresNoPlainText) {
  int64_t clock = 0;
  CSettingsLock lock([&] { return clock; });
  std::string stored = HashLockPassword("Secret1");
  EXPECT_EQ(stored.find("Secret1"), std::string::npos);
  EXPECT_NE(stored, HashLockPassword("Secret1"));  // salted
  struct Case {
    const char* typed;
    LockCheck result;
  } cases[] = {{"secret1", LockCheck::Refused}, {"Secret1 ", LockCheck::Refused}, {"Secret1", LockCheck::Accepted}};
  for (const Case& c : cases) EXPECT_EQ(lock.Check(c.typed, &stored), c.result) << c.typed;
}

TEST(SettingsLock, PlainStoredValueIsAcceptedOnceThenHashed) {
  int64_t clock = 0;
  CSettingsLock lock([&] { return clock; });
  std::string stored = "old";
  EXPECT_EQ(lock.Check("old", &stored), LockCheck::Accepted);
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_EQ(lock.Check("old", &stored), LockCheck::Accepted);
  std::string none;
  EXPECT_EQ(lock.Check("", &none), LockCheck::Refused);  // no password kept: nothing opens it
}

TEST(SettingsLock, WrongEntriesMakeTheNextAttemptWait) {
  int64_t clock = 0;
  CSettingsLock lock([&] { return clock; });
  std::string stored = HashLockPassword("pw");
  for (int i = 0; i < CSettingsLock::kFreeAttempts; ++i) EXPECT_EQ(lock.Check("x", &stored), LockCheck::Refused);
  EXPECT_EQ(lock.WaitMs(), CSettingsLock::kFirstWaitMs);
  EXPECT_EQ(lock.Check("pw", &stored), LockCheck::TooSoon);  // even the right one waits
  clock += CSettingsLock::kFirstWaitMs;
  EXPECT_EQ(lock.Check("x", &stored), LockCheck::Refused);
  EXPECT_EQ(lock.WaitMs(), 2 * CSettingsLock::kFirstWaitMs);
  clock += 100000;
  EXPECT_EQ(lock.Check("pw", &stored), LockCheck::Accepted);
  EXPECT_EQ(lock.WaitMs(), 0);
}

}  // namespace
