#pragma once

#include <cstddef>
#include <string>

// Process-wide session values of unit Common. The program has one GUI thread
// that does all the work, so they are plain variables without locking.
namespace desk {

// Set while the operator issues a red-letter invoice; amounts in words then
// carry the red-letter mark.
extern bool RedInvoiceMode;

// Operating-system family as the login dialog reads it ("32s", "95", "98",
// "NT", "2000"); left empty on a system outside those families.
extern std::string OSName;

// --- Tax-server client: endpoint, session and last server error.

// Host name or dotted address and decimal port of the server the next
// exchange goes to: the tax server as SetServerAddr chose it, or the
// collection server after one of its exchanges.
extern std::string ServerHost;
extern std::string ServerPort;
// 1 while [Login] IsPeixun selects the training server; re-read at every
// exchange.
extern int TrainingMode;
// The server's text of its last refusal (GBK); empty after a success.
extern std::string ServerErrText;
// Set when the tax server confirmed this workstation's identity; cleared by
// the main window's identity timer so that the next server call verifies
// again.
extern bool IdentityChecked;
// Empty, or "JSESSIONID=" and the session id the server sent last. Sent with
// every request; at most kSessionCookieMaxChars characters.
constexpr size_t kSessionCookieMaxChars = 1000;
extern std::string SessionCookie;
// The AES-128 key of the current session as 32 hex digits, taken from the
// card's signature of the server's challenge. Held in memory only: never
// logged, shown or stored. Empty until a verification reached the signing
// step, and then no business message can be encrypted.
extern std::string SessionKey;
// The encrypted message of the current exchange as hex, and after an answer
// the decrypted answer as hex.
extern std::string NetMsgBuffer;

}  // namespace desk
