#include "taxserver/SessionCrypt.h"

#include <openssl/crypto.h>

#include "core/SessionState.h"
#include "taxserver/AesHex.h"
#include "text/HexText.h"

namespace desk {
namespace {

constexpr size_t kAesBlockBytes = 16;
constexpr size_t kCountHexChars = 16;

// Wipes a string holding key or plaintext bytes when it goes.
class WipedString {
 public:
  ~WipedString() { OPENSSL_cleanse(value.data(), value.size()); }
  std::string value;
};

// The session key's bytes, or false when there is none: a business message
// is never encrypted under an empty or all-zero stand-in.
bool SessionKeyBytes(const TaxServerSession& server, WipedString& key) {
  if (server.SessionKey.size() != kSessionKeyHexChars) return false;
  return base::text::HexToBytes(server.SessionKey, key.value);
}

}  // namespace

int SessionCrypt(const TaxServerSession& server, std::string_view Data, std::string& Out, uint8_t Mode) {
  WipedString key;
  if (!SessionKeyBytes(server, key)) return -1;
  if (Mode == kSessionEncrypt) {
    WipedString padded;
    padded.value.assign(Data);
    const size_t pad = kAesBlockBytes - Data.size() % kAesBlockBytes;
    padded.value.append(pad, static_cast<char>(pad));
    std::string encrypted;
    if (AesEncryptHex(padded.value, key.value, kAesKey128, encrypted) != 0) return -1;
    Out = encrypted.substr(kCountHexChars);
    return 0;
  }
  if (Data.size() % 2 != 0) return -1;
  const uint64_t n = Data.size() / 2;
  std::string counted;
  for (uint64_t v = n, i = 0; i < 8; ++i, v >>= 8) counted += base::text::UIntHex(v & 0xFF, 2);
  counted += Data;
  WipedString plain;
  if (AesDecryptHex(counted, key.value, kAesKey128, plain.value) != 0) return -1;
  Out = base::text::BytesToHex(plain.value);
  return 0;
}

void ClearSessionKey(TaxServerSession& server) {
  OPENSSL_cleanse(server.SessionKey.data(), server.SessionKey.size());
  server.SessionKey.clear();
}

}  // namespace desk
