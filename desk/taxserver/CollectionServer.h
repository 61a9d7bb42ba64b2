#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "taxserver/DetailRecord.h"
#include "taxserver/ServerUi.h"
#include "taxserver/TcpClient.h"

// The collection server on the local network: one binary frame out over raw
// TCP, one frame back, protected by an XOR byte; no cipher, no identity.
// Its only command takes invoice details in batches.
namespace desk {

// The port the collection server listens on unless [COMMER] CJPort names
// another one.
constexpr int kCJDefaultPort = 201;
constexpr uint8_t kCJDeclareDetailCommand = 5;
constexpr int kCJBatchSize = 20;

// Waits and retries of one exchange; tests shorten them.
struct CJTiming {
  int connectTimeoutMs = 30000;
  int afterSendPauseMs = 500;
  int answerWaitMs = 120000;
  int retryPauseMs = 500;
  int maxRetries = 10;
};

// Frame = 2B 20, the command, the payload's bytes + 5 (two bytes, big
// endian), the payload, the XOR of all those bytes, 13 10; as hex text.
// 0 with Frame set; 4 for an odd-length payload, 2 for a non-hex character
// (Frame then untouched).
int BuildCJFrame(uint8_t Command, const std::string& Payload, std::string& Frame);

// The collection server's address: [COMMER] CJIP, and [COMMER] CJPort when it
// holds a port number (201 otherwise).
struct CJAddress {
  std::string host;
  int port = kCJDefaultPort;
};
CJAddress ReadCJAddress(const base::config::Settings& settings);

// How one exchange with the collection server ended. Only a whole answer
// whose check byte holds and whose status is "OK" accepts a batch.
enum class CJOutcome {
  Accepted,     // "OK", check byte right
  Refused,      // "ER", whatever its code byte
  Damaged,      // "OK" or "ER" with a wrong check byte
  NotAnAnswer,  // neither "OK" nor "ER"
  Closed,       // the server closed the connection before a whole answer
  Incomplete,   // the answer stayed short through every retry
  Silence,      // nothing arrived within the answer wait
  NotSent,      // no connection, or the frame did not go out whole
  NoAddress,    // [COMMER] CJIP is blank
};

struct CJReply {
  CJOutcome outcome = CJOutcome::NotSent;
  int code = 0;  // byte 6 of an "ER" answer
  bool IsAccepted() const { return outcome == CJOutcome::Accepted; }
};

// The cause as the operator reads it (GBK): what happened, and the code of a
// refusal. `answerWaitMs` names the wait of a silence.
std::string CJReplyText(const CJReply& reply, int answerWaitMs);

class CollectionServerClient {
 public:
  // `server` gives ServerErrText only: the tax server's endpoint
  // (ServerHost/ServerPort) is left alone, so an exchange here never
  // redirects the next tax-server call.
  CollectionServerClient(TaxServerSession& server, TcpClient& tcpClient1, ServerUi& ui,
                         const base::config::Settings& settings, CJTiming timing = {});

  // Where the name fill-in of item lines looks tax items up, and the sending
  // day ("yyyymmdd"; today when not set).
  void SetItemNames(TaxItemNameLookup names) { m_itemNames = std::move(names); }
  void SetSendDay(std::function<std::string()> day) { m_sendDay = std::move(day); }

  // Sends Frame (hex) and reads one answer frame.
  //   0   a whole answer arrived: Answer is its hex text without the check
  //       byte, or with it when the check failed (send-log line only)
  //   1   no address (box shown, no connection tried), or nothing arrived in
  //       the answer wait
  //   -1  not connected, not sent whole, closed before a whole answer, or the
  //       answer stayed incomplete through more than maxRetries reads
  // LastExchange() tells those apart.
  int CJTcpExchange(const std::string& Frame, std::string& Answer);

  // Command 5 with Count framed records. Accepted only for a whole "OK"
  // answer whose check byte holds: an "ER" is a refusal whatever its code
  // byte (0 included), and a wrong check byte makes the answer damaged.
  CJReply CJDeclareDetail(const TUserMacTime& Data, int Count, const std::string& Records);

  // Sends List in batches of 20; true when every batch was accepted, false
  // at the first that was not (ServerErrText then says why; Batch holds that
  // batch; no batch goes after it). An empty list is true without any
  // exchange. Nothing is marked on the collector, so a batch not accepted is
  // sent again by the next declaration of its days.
  bool SendDetailsToCJServer(const TUserMacTime& User, TInvDatas& List, std::string& Batch);

  // The reply to the last CJDeclareDetail run by SendDetailsToCJServer.
  const CJReply& LastReply() const { return m_lastReply; }

 private:
  TaxServerSession& m_server;
  TcpClient& m_tcp;
  ServerUi& m_ui;
  const base::config::Settings& m_settings;
  CJTiming m_timing;
  TaxItemNameLookup m_itemNames;
  std::function<std::string()> m_sendDay;
  CJOutcome m_lastExchange = CJOutcome::NotSent;
  bool m_isCheckOk = false;
  CJReply m_lastReply;
};

}  // namespace desk
