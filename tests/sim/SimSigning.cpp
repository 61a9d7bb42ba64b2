/*
 * Signs data with a card's secret and cuts two 16-byte pieces from a signature: bytes 96 to 111
 * are the session key, bytes 112 to 127 the challenge's answer.
 */
#include "SimSigning.h"

#include "CardSigner.h"
#include "text/HexText.h"

namespace k7sim {

std::string CardSignature(std::string_view cardSecret, std::string_view data) {
  // The very signature the simulated collector answers to its signing command.
  return CardSign(cardSecret, data);
}

std::string CardSignatureHex(std::string_view cardSecret, std::string_view dataHex) {
  std::string data;
  if (!base::text::HexToBytes(dataHex, data)) return {};
  return base::text::BytesToHex(CardSignature(cardSecret, data));
}

std::string SessionKeyOf(std::string_view signature) {
  // Any other length gives an empty key, so a caller has to test for empty before using it.
  if (signature.size() != kSignatureBytes) return {};
  return std::string(signature.substr(kSignatureBytes - kSessionKeyBytes - kChallengeAnswerBytes, kSessionKeyBytes));
}

std::string ChallengeAnswerOf(std::string_view signature) {
  if (signature.size() != kSignatureBytes) return {};
  return std::string(signature.substr(kSignatureBytes - kChallengeAnswerBytes, kChallengeAnswerBytes));
}

}  // namespace k7sim
