#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/SessionState.h"

// The session cipher of business messages: AES-128-ECB under the session key
// that the last identity verification took from the card's signature.
namespace desk {

constexpr uint8_t kSessionEncrypt = 1;  // any other mode decrypts

// Hex digits of SessionKey: 16 bytes.
constexpr size_t kSessionKeyHexChars = 32;

// Mode 1: Data is raw bytes; they gain PKCS#7 padding (always at least one
// byte, a whole block of 0x10 for data of whole blocks) and Out is the hex
// ciphertext without the count. Any other mode: Data is hex ciphertext and
// Out the hex of the plaintext, padding included.
//
// The key is the 16 bytes that SessionKey's 32 hex digits spell. 0 on
// success; -1, Out untouched and nothing encrypted, when there is no usable
// session key, or when a ciphertext is no hex, empty or not whole blocks.
int SessionCrypt(const TaxServerSession& server, std::string_view Data, std::string& Out, uint8_t Mode);

// Empties SessionKey and wipes the memory that held it.
void ClearSessionKey(TaxServerSession& server);

}  // namespace desk
