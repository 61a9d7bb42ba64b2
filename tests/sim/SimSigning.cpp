#include "SimSigning.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "text/HexText.h"

namespace k7sim {

std::string CardSignature(std::string_view cardSecret, std::string_view data) {
  std::string signature;
  // Four HMAC-SHA-256 blocks, each over a block number and the data.
  for (unsigned char block = 0; signature.size() < kSignatureBytes; ++block) {
    std::string input(1, static_cast<char>(block));
    input.append(data);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLen = 0;
    HMAC(EVP_sha256(), cardSecret.data(), static_cast<int>(cardSecret.size()),
         reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest, &digestLen);
    signature.append(reinterpret_cast<const char*>(digest), digestLen);
  }
  signature.resize(kSignatureBytes);
  return signature;
}

std::string CardSignatureHex(std::string_view cardSecret, std::string_view dataHex) {
  std::string data;
  if (!k7text::HexToBytes(dataHex, data)) return {};
  return k7text::BytesToHex(CardSignature(cardSecret, data));
}

std::string SessionKeyOf(std::string_view signature) {
  if (signature.size() != kSignatureBytes) return {};
  return std::string(signature.substr(kSignatureBytes - kSessionKeyBytes - kChallengeAnswerBytes, kSessionKeyBytes));
}

std::string ChallengeAnswerOf(std::string_view signature) {
  if (signature.size() != kSignatureBytes) return {};
  return std::string(signature.substr(kSignatureBytes - kChallengeAnswerBytes, kChallengeAnswerBytes));
}

}  // namespace k7sim
