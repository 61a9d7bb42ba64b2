#pragma once

// Results of the tax-server client's exchange and commands.
namespace desk {

constexpr int kServerOk = 0;
// The server refused: its text is in ServerErrText. Also what a command
// answers for a refusal it reads from the answer.
constexpr int kServerRefused = 1;
// Any other failure: nothing sent, a short send, a damaged or unexpected
// answer, too many empty reads, a signing failure.
constexpr int kServerFailed = -1;
// No data arrived within the exchange's wait. Kept apart from a refusal so
// that a caller never takes a silent server for one that said no.
constexpr int kServerTimeout = -2;

}  // namespace desk
