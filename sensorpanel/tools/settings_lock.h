// The settings-lock password: kept only as a salted, slow hash; a stored
// value of the old plain form is accepted once and replaced by its hash;
// wrong entries make the next attempt wait longer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sensorpanel {

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh salt.
std::string HashLockPassword(const std::string& password);

enum class LockCheck { Accepted, Refused, TooSoon };

class CSettingsLock {
 public:
  explicit CSettingsLock(std::function<int64_t()> nowMs) : now_(std::move(nowMs)) {}
  // Checks typed against the stored value; a plain stored value that matches
  // is rewritten as its hash. TooSoon: the wait after wrong entries runs.
  LockCheck Check(const std::string& typed, std::string* stored);
  // Milliseconds until the next attempt is taken (0: now).
  int64_t WaitMs() const;

  // Free attempts before the wait starts, and its growth.
  static constexpr int kFreeAttempts = 3;
  static constexpr int64_t kFirstWaitMs = 1000, kLongestWaitMs = 30000;

 private:
  std::function<int64_t()> now_;
  int failures_ = 0;
  int64_t nextAllowed_ = 0;
};

}  // namespace sensorpanel
