// The settings-lock password: kept only as a salted, slow hash; a stored
// value of the old plain form is accepted once and replaced by its hash.
#pragma once

#include <string>

namespace sensorpanel {

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh salt.
std::string HashLockPassword(const std::string& password);

enum class LockCheck { Accepted, Refused };

class CSettingsLock {
 public:
  // Checks typed against the stored value; a plain stored value that matches
  // is rewritten as its hash. Every attempt is checked at once.
  LockCheck Check(const std::string& typed, std::string* stored);
};

}  // namespace sensorpanel
