#pragma once

// Results of the tax-server client's exchange and commands.
namespace desk {

constexpr int kServerOk = 0;
// The server refused: its text is in ServerErrText. Also what a command
// answers for a refusal it reads from the answer.
constexpr int kServerRefused = 1;
// Any other failure: nothing sent, a short send, an unexpected answer, too
// many empty reads, a signing failure. The verification answers this for a
// time-out as well.
constexpr int kServerFailed = -1;
// No data arrived within the exchange's wait. Only the exchange itself keeps
// it apart; the commands built on it fold it into kServerFailed.
constexpr int kServerTimeout = -2;

}  // namespace desk
