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
CJAddress ReadCJAddress(const Settings& settings);

class CollectionServerClient {
 public:
  // `server` gives ServerErrText only: the tax server's endpoint
  // (ServerHost/ServerPort) is left alone, so an exchange here never
  // redirects the next tax-server call.
  CollectionServerClient(TaxServerSession& server, TcpClient& tcpClient1, ServerUi& ui, const Settings& settings,
                         CJTiming timing = {});

  // Where the name fill-in of item lines looks tax items up, and the sending
  // day ("yyyymmdd"; today when not set).
  void SetItemNames(TaxItemNameLookup names) { m_itemNames = std::move(names); }
  void SetSendDay(std::function<std::string()> day) { m_sendDay = std::move(day); }

  // Sends Frame (hex) and reads one answer frame.
  //   0   a whole answer arrived: Answer is its hex text without the check
  //       byte, or with it when the check failed (send-log line only)
  //   1   no address (box shown, no connection tried), or nothing arrived in
  //       the answer wait
  //   -1  not connected, not sent whole, or the answer stayed incomplete
  //       through more than maxRetries reads
  int CJTcpExchange(const std::string& Frame, std::string& Answer);

  // Command 5 with Count framed records: 0 for "OK", the error byte of "ER",
  // -1 for any other answer, a non-zero exchange result as it is.
  int CJDeclareDetail(const TUserMacTime& Data, int Count, const std::string& Records);

  // Sends List in batches of 20; true when every batch was accepted, false
  // at the first that was not (ServerErrText then says why; Batch holds that
  // batch). An empty list is true without any exchange. Nothing is marked on
  // the collector.
  bool SendDetailsToCJServer(const TUserMacTime& User, TInvDatas& List, std::string& Batch);

  // The result of the last CJDeclareDetail run by SendDetailsToCJServer.
  int LastStatus() const { return m_lastStatus; }

 private:
  TaxServerSession& m_server;
  TcpClient& m_tcp;
  ServerUi& m_ui;
  const Settings& m_settings;
  CJTiming m_timing;
  TaxItemNameLookup m_itemNames;
  std::function<std::string()> m_sendDay;
  int m_lastStatus = 0;
};

}  // namespace desk
