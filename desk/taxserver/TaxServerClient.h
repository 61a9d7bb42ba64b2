#pragma once

#include <functional>
#include <string>

#include "core/SessionState.h"
#include "taxserver/OuterFrame.h"
#include "taxserver/ServerResult.h"
#include "taxserver/ServerUi.h"
#include "taxserver/Signer.h"
#include "taxserver/TcpClient.h"

// The tax server's request/answer exchange over HTTP and the identity
// verification that opens a session.
namespace desk {

// Paths of the two servers' exchange.
constexpr char kProductionPath[] = "/kj";
constexpr char kTrainingPath[] = "/px/kj";

// Waits and retries of one exchange. The defaults are the workstation's;
// tests shorten them.
struct ExchangeTiming {
  int connectTimeoutMs = 30000;  // a host that does not take the connection
  int afterSendPauseMs = 500;    // lets the server start answering before the first read
  int answerWaitMs = 120000;     // silence this long ends the exchange as a time-out
  int retryPauseMs = 500;        // after an empty read or an answer without a usable length
  int maxRetries = 10;           // one more empty read than this ends the exchange
};

// The card record's fields that the verification names in the send log.
struct TaxpayerLogFields {
  std::string TaxNo;
  std::string CompName;
  std::string MacNo;
};

// Sets ServerHost and ServerPort from the settings: the training endpoint
// while [Login] IsPeixun is 1 (read into TrainingMode), the production one
// otherwise.
void SetServerAddr(TaxServerSession& server);

class TaxServerClient {
 public:
  // tcpClient1 is the data module's connection component, shared with the
  // collection-server client; all three must outlive the client.
  TaxServerClient(TaxServerSession& server, TcpClient& tcpClient1, Signer& signer, ServerUi& ui,
                  ExchangeTiming timing = {});

  // Where IdentityVerify takes the taxpayer's code, name and machine number
  // for its log line: the card record read at login.
  void SetTaxpayerSource(std::function<TaxpayerLogFields()> source) { m_taxpayer = std::move(source); }

  // Sends Frame (hex) as the body of one POST to ServerHost:ServerPort (path
  // "/px/kj" while [Login] IsPeixun is 1, else "/kj"), with SessionCookie,
  // and returns in Answer the answer frame without its CRC. A session id in
  // the answer replaces SessionCookie.
  //   0               the answer arrived whole by its HTTP length (the
  //                   frame's own length and CRC are not checked; a mismatch
  //                   is noted in the send log)
  //   kServerFailed   not connected or not sent whole, a request or answer
  //                   larger than the buffers, too many empty reads
  //   kServerTimeout  no data within the answer wait
  // On every failure the wait screen is closed and a box has been shown.
  int HttpExchange(const std::string& Frame, std::string& Answer);

  // Proves the workstation's identity: sends the card number (16 hex
  // digits), has the server's challenge signed by the card, takes the
  // session key and the challenge's answer from the signature and sends the
  // answer encrypted. The identity timer is paused meanwhile.
  //   0               verified; IdentityChecked is set
  //   kServerRefused  the server refused; its text is in ServerErrText
  //   kServerFailed   any other failure: a failed or timed-out exchange (box
  //                   shown), an answer of an unexpected type, a card that
  //                   could not sign (box with the collector's error text)
  int IdentityVerify(const std::string& CardNo);

 private:
  int ReadVerdict(const std::string& answer, bool isFinal);
  void ReportFailure();

  TaxServerSession& m_server;
  TcpClient& m_tcp;
  Signer& m_signer;
  ServerUi& m_ui;
  ExchangeTiming m_timing;
  std::function<TaxpayerLogFields()> m_taxpayer;
};

}  // namespace desk
