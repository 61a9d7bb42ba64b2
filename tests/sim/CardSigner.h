#pragma once

// The simulated fiscal card's signature, shared by the collector simulator
// (which signs) and the tax-server simulator (which checks what it gets back).
// Not a real card's algorithm: a keyed, deterministic 128-byte value, so a
// signature can only be made and checked with the same test key.

#include <string>
#include <string_view>

namespace k7sim {

// The test key every simulated card starts with. Tests may give a device
// another one to see a signature fail.
inline constexpr std::string_view kTestCardKey = "k7sim test card key 0001";

constexpr size_t kCardSignatureBytes = 128;

std::string Sha256(std::string_view bytes);
std::string HmacSha256(std::string_view key, std::string_view message);

// 128 bytes: four HMAC-SHA-256 blocks over a block number and the data.
std::string CardSign(std::string_view key, std::string_view data);
bool CardSignatureMatches(std::string_view key, std::string_view data, std::string_view signature);

}  // namespace k7sim
