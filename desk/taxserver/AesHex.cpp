/*
 * Encrypts and decrypts byte strings with AES in ECB mode and carries the result as hex text. Both
 * directions go through RunEcb, which takes whole blocks only; the encrypting side fills up the
 * last block and puts the length in front, the decrypting side skips that length. Output is
 * assigned only after success, and buffers that held the padded plaintext or the key are wiped.
 */
#include "taxserver/AesHex.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>

#include "text/HexText.h"

namespace desk {
namespace {

constexpr size_t kBlockBytes = 16;
constexpr size_t kCountBytes = 8;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// A key buffer that wipes itself: the session key must not linger in freed
// stack memory.
class KeyBuffer {
 public:
  KeyBuffer(std::string_view key, size_t size) : m_size(size) {
    // The zero fill supplies the missing bytes of a short key. The copy takes at most `size`
    // bytes, which must not exceed 32; CipherFor yields 16, 24 or 32.
    m_bytes.fill(0);
    key.copy(reinterpret_cast<char*>(m_bytes.data()), size);
  }
  // OPENSSL_cleanse is used because a plain memset before the end of an object's life may be
  // optimised away.
  ~KeyBuffer() { OPENSSL_cleanse(m_bytes.data(), m_bytes.size()); }
  KeyBuffer(const KeyBuffer&) = delete;
  KeyBuffer& operator=(const KeyBuffer&) = delete;
  const unsigned char* Data() const { return m_bytes.data(); }
  size_t Size() const { return m_size; }

 private:
  std::array<unsigned char, 32> m_bytes;
  size_t m_size;
};

const EVP_CIPHER* CipherFor(uint8_t keySize, size_t& keyBytes) {
  switch (keySize) {
    case kAesKey128:
      keyBytes = 16;
      return EVP_aes_128_ecb();
    case kAesKey192:
      keyBytes = 24;
      return EVP_aes_192_ecb();
    case kAesKey256:
      keyBytes = 32;
      return EVP_aes_256_ecb();
    default:
      return nullptr;
  }
}

// Runs whole blocks through the cipher without any padding of OpenSSL's own.
bool RunEcb(std::string_view in, std::string_view key, uint8_t keySize, bool isEncrypt, std::string& out) {
  size_t keyBytes = 0;
  const EVP_CIPHER* cipher = CipherFor(keySize, keyBytes);
  // EVP_CipherUpdate takes its length as an int, hence the upper limit.
  if (!cipher || in.size() % kBlockBytes != 0 || in.size() > INT_MAX) return false;
  KeyBuffer keyBuffer(key, keyBytes);
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, keyBuffer.Data(), nullptr, isEncrypt ? 1 : 0) != 1) {
    return false;
  }
  // With padding on, OpenSSL would add a block when encrypting and reject zero-filled text when
  // decrypting.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string result(in.size() + kBlockBytes, '\0');
  int written = 0;
  int tail = 0;
  auto* dst = reinterpret_cast<unsigned char*>(result.data());
  if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1) {
    // A failed run may have left some plaintext in the buffer.
    OPENSSL_cleanse(result.data(), result.size());
    return false;
  }
  result.resize(static_cast<size_t>(written + tail));
  out = std::move(result);
  return true;
}

}  // namespace

int AesEncryptHex(std::string_view Plain, std::string_view Key, uint8_t KeySize, std::string& Out) {
  std::string blocks(Plain);
  // Rounds up to whole blocks: 20 bytes give (20 + 15) / 16 * 16 = 32, while 16 stay 16.
  blocks.resize((Plain.size() + kBlockBytes - 1) / kBlockBytes * kBlockBytes, '\0');
  std::string cipherBytes;
  const bool isOk = RunEcb(blocks, Key, KeySize, true, cipherBytes);
  OPENSSL_cleanse(blocks.data(), blocks.size());
  if (!isOk) return -1;
  std::string count(kCountBytes, '\0');
  uint64_t n = Plain.size();
  // Lowest byte first: a length of 20 becomes 14 00 00 00 00 00 00 00 in hex.
  for (size_t i = 0; i < kCountBytes; ++i, n >>= 8) count[i] = static_cast<char>(n & 0xFF);
  Out = base::text::BytesToHex(count + cipherBytes);
  return 0;
}

int AesDecryptHex(std::string_view Hex, std::string_view Key, uint8_t KeySize, std::string& Out) {
  std::string bytes;
  if (!base::text::HexToBytes(Hex, bytes) || bytes.size() < kCountBytes) return -1;
  const std::string_view cipherBytes = std::string_view(bytes).substr(kCountBytes);
  // An empty ciphertext is no message: nothing was encrypted for it.
  if (cipherBytes.empty()) return -1;
  std::string plain;
  if (!RunEcb(cipherBytes, Key, KeySize, false, plain)) return -1;
  // The zero filling stays in the output, so 20 encrypted bytes come back as 32.
  Out = std::move(plain);
  return 0;
}

void AesBytesToHex(std::string_view Text, std::string& Hex) { Hex = base::text::BytesToHex(Text); }

int AesHexToBytes(std::string_view Hex, std::string& Text) { return base::text::HexToBytes(Hex, Text) ? 0 : -1; }

}  // namespace desk
