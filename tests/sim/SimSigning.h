#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The simulated fiscal card's signature, as the collector's signing command
// answers it and as the simulated tax server checks it. The card holds a
// secret of its own; its signature of some data is a keyed digest of that
// data stretched to 128 bytes, so the same card always signs the same
// challenge the same way and another card (or a wrong secret) never does.
namespace k7sim {

constexpr size_t kSignatureBytes = 128;
constexpr size_t kSessionKeyBytes = 16;
constexpr size_t kChallengeAnswerBytes = 16;

// The card's 128-byte signature of `data` (raw bytes).
std::string CardSignature(std::string_view cardSecret, std::string_view data);

// The same from hex to hex (upper case); empty when dataHex is no hex text.
std::string CardSignatureHex(std::string_view cardSecret, std::string_view dataHex);

// The session key and the challenge's answer: the signature's last 32 bytes,
// the key first.
std::string SessionKeyOf(std::string_view signature);
std::string ChallengeAnswerOf(std::string_view signature);

}  // namespace k7sim
