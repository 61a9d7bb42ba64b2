#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// AES in ECB mode over hex texts, as the session cipher uses it. The
// encrypted form is an 8-byte little-endian count of the plaintext bytes
// followed by the ciphertext, 16 bytes a block, all as upper-case hex.
namespace desk {

// Key sizes: 0 for 128, 1 for 192, 2 for 256 bits. The tax server uses 0.
constexpr uint8_t kAesKey128 = 0;
constexpr uint8_t kAesKey192 = 1;
constexpr uint8_t kAesKey256 = 2;

// Out = the encrypted form of Plain (raw bytes). Key (raw bytes) is copied
// into a zero-filled key of the chosen size, a longer one cut to it; a last
// block shorter than 16 bytes is filled up with zero bytes. 0 on success,
// -1 for another KeySize or a cipher failure (Out then untouched).
int AesEncryptHex(std::string_view Plain, std::string_view Key, uint8_t KeySize, std::string& Out);

// Out = the raw plaintext of the encrypted form Hex: its count is skipped and
// does not shorten the output. -1, Out untouched, for a text that is no hex,
// shorter than the count, with no ciphertext or one that is not whole blocks,
// or another KeySize.
int AesDecryptHex(std::string_view Hex, std::string_view Key, uint8_t KeySize, std::string& Out);

// Hex = every byte of Text as two upper-case hex digits.
void AesBytesToHex(std::string_view Text, std::string& Hex);
// Text = every two hex digits of Hex as one byte; -1 (Text untouched) for an
// odd length or a pair that is not hex, else 0.
int AesHexToBytes(std::string_view Hex, std::string& Text);

}  // namespace desk
