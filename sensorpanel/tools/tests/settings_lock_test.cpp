// The settings-lock password: hashed storage, the one-time plain value,
// edited profile values.
#include <gtest/gtest.h>

#include "settings_lock.h"

using namespace sensorpanel;

namespace {

TEST(SettingsLock, AcceptsExactlyThePasswordAndStoresNoPlainText) {
  CSettingsLock lock;
  std::string stored = HashLockPassword("Secret1");
  EXPECT_EQ(stored.find("Secret1"), std::string::npos);
  EXPECT_NE(stored, HashLockPassword("Secret1"));  // salted
  struct Case {
    // The refused entries differ only in case or by a trailing space. They run before the right
    // one, so the last case also shows that refusals leave the stored hash usable.
    const char* typed;
    LockCheck result;
  } cases[] = {{"secret1", LockCheck::Refused}, {"Secret1 ", LockCheck::Refused}, {"Secret1", LockCheck::Accepted}};
  for (const Case& c : cases) EXPECT_EQ(lock.Check(c.typed, &stored), c.result) << c.typed;
}

TEST(SettingsLock, PlainStoredValueIsAcceptedOnceThenHashed) {
  CSettingsLock lock;
  std::string stored = "old";
  // Check rewrites the value behind the pointer on success, so the second call below is matched
  // against the hash, not the plain text.
  EXPECT_EQ(lock.Check("old", &stored), LockCheck::Accepted);
  EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u);
  EXPECT_EQ(lock.Check("old", &stored), LockCheck::Accepted);
  std::string none;
  EXPECT_EQ(lock.Check("", &none), LockCheck::Refused);  // no password kept: nothing opens it
}

TEST(SettingsLock, EditedIterationCountsAreRefusedAtOnce) {
  CSettingsLock lock;
  const std::string good = HashLockPassword("pw");
  // The count sits between the first two '$': with "pbkdf2-sha256$100000$", a is 13, b is 20 and
  // the substring takes 6 characters.
  const size_t a = good.find('$'), b = good.find('$', a + 1);
  ASSERT_EQ(good.substr(a + 1, b - a - 1), "100000");
  // Counts far above the program's own, overflowing ones, signs and letters.
  for (const char* count : {"2000000000", "99999999999999999999", "-5", "1e9", "", "100001"}) {
    // Only the count changes; each pass builds a fresh copy because Check can modify its argument.
    std::string stored = good.substr(0, a + 1) + count + good.substr(b);
    EXPECT_EQ(lock.Check("pw", &stored), LockCheck::Refused) << count;
  }
  std::string stored = good;
  EXPECT_EQ(lock.Check("pw", &stored), LockCheck::Accepted);
}

TEST(SettingsLock, WrongEntriesNeverHoldTheRightOne) {
  CSettingsLock lock;
  std::string stored = HashLockPassword("pw");
  // Lock and stored value are shared by all ten tries, so a lockout kept in either would fail the
  // last check.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(lock.Check("x", &stored), LockCheck::Refused);
  EXPECT_EQ(lock.Check("pw", &stored), LockCheck::Accepted);
}

}  // namespace
