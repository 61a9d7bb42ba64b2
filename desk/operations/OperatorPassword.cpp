/*
 * Creates and checks the stored text of an operator's password, with one shared derivation for
 * both directions. The text carries its own iteration count and salt, and checking uses those, so
 * a changed iteration constant affects new texts while old ones still verify. Failures give an
 * empty text or false.
 */
#include "operations/OperatorPassword.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>
#include <string>
#include <vector>

#include "text/HexText.h"

namespace desk {

namespace {

// Written into each text and compared exactly when checking, so changing it makes existing texts
// fail.
constexpr char kScheme[] = "pbkdf2-sha256";
constexpr size_t kHashBytes = 32;

bool Derive(std::string_view password, const std::string& salt, int iterations, std::string& out) {
  // Sized first, because OpenSSL writes straight into this buffer.
  out.assign(kHashBytes, 0);
  return PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                           iterations, EVP_sha256(), static_cast<int>(out.size()),
                           reinterpret_cast<unsigned char*>(out.data())) == 1;
}

}  // namespace

std::string HashOperatorPwd(std::string_view password) {
  std::string salt(kOperatorPwdSaltBytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), static_cast<int>(salt.size())) != 1) return {};
  std::string hash;
  if (!Derive(password, salt, kOperatorPwdIterations, hash)) return {};
  return std::string(kScheme) + "$" + std::to_string(kOperatorPwdIterations) + "$" + base::text::BytesToHex(salt) +
         "$" + base::text::BytesToHex(hash);
}

bool VerifyOperatorPwd(std::string_view password, std::string_view stored) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t pos; (pos = stored.find('$', start)) != std::string_view::npos; start = pos + 1) {
    parts.push_back(stored.substr(start, pos - start));
  }
  // The loop stores only pieces that end in '$', so the last one, the hash, is added here.
  parts.push_back(stored.substr(start));
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  int iterations = 0;
  const auto [end, ec] = std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
  // The number must fill its whole field: "60000x" parses but stops early and is refused.
  if (ec != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1) return false;
  std::string salt, expected, actual;
  // The length check also protects the comparison below, which reads 32 bytes from both sides.
  if (parts[2].empty() || !base::text::HexToBytes(parts[2], salt) || !base::text::HexToBytes(parts[3], expected) ||
      expected.size() != kHashBytes) {
    return false;
  }
  if (!Derive(password, salt, iterations, actual)) return false;
  // Takes the same time wherever the bytes differ, unlike an ordinary comparison.
  return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

}  // namespace desk
