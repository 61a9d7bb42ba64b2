#pragma once

#include <string>
#include <string_view>

// Stored form of an operator's password: a salted, slow one-way hash, so a
// copied database gives away no password and two operators with the same
// password store different texts. The form is
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (fits OperatorPwd).
namespace desk {

constexpr int kOperatorPwdIterations = 60000;
constexpr size_t kOperatorPwdSaltBytes = 16;
constexpr size_t kOperatorPwdMaxChars = 16;  // what the forms let an operator type

// The stored form of `password` (GBK) with a fresh random salt; empty when
// the system's random source failed (the caller then stores nothing).
std::string HashOperatorPwd(std::string_view password);

// True when `password` matches `stored`. A stored text in no known form
// matches nothing, so an empty or damaged column never lets anyone in.
bool VerifyOperatorPwd(std::string_view password, std::string_view stored);

}  // namespace desk
