/*
 * Turns a lock password into a salted PBKDF2 text and checks typed passwords against such a text.
 * Check splits the stored text, derives a hash from the typed password with the stored salt and
 * count, and compares the bytes. A plain stored value is compared directly and, on a match,
 * replaced through the caller's pointer, so the caller must keep the changed string.
 */
#include "settings_lock.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace sensorpanel {
namespace {

constexpr char kScheme[] = "pbkdf2-sha256";
// kIterations is both the count written and the highest one accepted, so lowering it refuses
// hashes already stored.
constexpr int kIterations = 100000, kSaltBytes = 16, kHashBytes = 32;

std::string ToHex(const std::vector<unsigned char>& bytes) {
  std::string text;
  char two[3];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

bool FromHex(const std::string& text, std::vector<unsigned char>* bytes) {
  if (text.size() % 2) return false;
  bytes->clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned v = 0;
    if (std::sscanf(text.c_str() + i, "%2x", &v) != 1) return false;
    bytes->push_back(static_cast<unsigned char>(v));
  }
  return true;
}

std::vector<unsigned char> Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations) {
  std::vector<unsigned char> out(kHashBytes);
  // Throws on failure, so the zero-filled buffer is not taken for a hash.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), kHashBytes, out.data()) != 1)
    throw std::runtime_error("password hash failed");
  return out;
}

// Takes the same time wherever the first difference lies, unlike memcmp.
bool SameBytes(const void* a, const void* b, size_t n) { return CRYPTO_memcmp(a, b, n) == 0; }

}  // namespace

std::string HashLockPassword(const std::string& password) {
  std::vector<unsigned char> salt(kSaltBytes);
  if (RAND_bytes(salt.data(), kSaltBytes) != 1) throw std::runtime_error("no random salt");
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" + ToHex(salt) + "$" +
         ToHex(Derive(password, salt, kIterations));
}

LockCheck CSettingsLock::Check(const std::string& typed, std::string* stored) {
  // Stays false unless a branch proves a match; an empty stored value refuses even an empty
  // password.
  bool match = false;
  const std::string prefix = std::string(kScheme) + "$";
  if (stored->compare(0, prefix.size(), prefix) == 0) {
    // scheme$iterations$salt$hash
    const size_t a = stored->find('$', prefix.size()), b = a == std::string::npos ? a : stored->find('$', a + 1);
    std::vector<unsigned char> salt, hash;
    // b is npos when either "$" is missing, and is tested before substr uses it.
    if (b != std::string::npos && FromHex(stored->substr(a + 1, b - a - 1), &salt) &&
        FromHex(stored->substr(b + 1), &hash) && hash.size() == kHashBytes) {
      // The count comes from the profile: one above what the program writes
      // is not its own and would hold the window thread for as long as it says.
      const std::string count = stored->substr(prefix.size(), a - prefix.size());
      // Six digits keep atoi within int; 999999 passes here but fails the limit below.
      const bool digits = !count.empty() && count.size() <= 6 &&
                          std::all_of(count.begin(), count.end(), [](unsigned char c) { return std::isdigit(c); });
      const int iterations = digits ? std::atoi(count.c_str()) : 0;
      match = iterations > 0 && iterations <= kIterations &&
              SameBytes(Derive(typed, salt, iterations).data(), hash.data(), kHashBytes);
    }
  } else if (!stored->empty()) {
    // A value kept in the clear by an older version: once right, store it hashed.
    match = typed.size() == stored->size() && SameBytes(typed.data(), stored->data(), typed.size());
    if (match) *stored = HashLockPassword(typed);
  }
  return match ? LockCheck::Accepted : LockCheck::Refused;
}

}  // namespace sensorpanel
