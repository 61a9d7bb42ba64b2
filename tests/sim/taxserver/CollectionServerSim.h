#pragma once

// A stand-in collection server on 127.0.0.1: raw TCP, one frame in, one
// frame out. It reads each request by its own description of the frame
// (2B 20, command, length, payload, XOR, 13 10) and of the detail records,
// notes the length the record claims beside the bytes it really holds, and
// answers "OK" or "ER" with an error code, in pieces, with a damaged check
// byte, or not at all, as the next script says.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace k7sim {

struct CJLine {
  std::string zeros;  // the 20 bytes in front of the line
  std::string name;   // GBK, trailing blanks dropped
  int numDec = 0;
  uint32_t num = 0;
  uint32_t priceFen = 0;
  uint32_t moneyFen = 0;
  int taxItemIndex = 0;
};

struct CJRecord {
  size_t lengthField = 0;  // the length written in front of the record
  size_t bytesHeld = 0;    // the record's bytes up to its XOR byte
  bool isCheckOk = false;  // the XOR byte over lengthField bytes matched
  std::string timeHex;
  int kind = 0;
  std::string invCode;  // 20 digits
  uint32_t invNo = 0;
  uint32_t moneyFen = 0;
  std::string checkCode;  // 20 digits
  uint32_t oldInvNo = 0;
  std::string customer;  // GBK, trailing blanks dropped
  std::string sendDay14;
  std::vector<CJLine> lines;  // as sent: the invoice's last line first
};

struct CJRequest {
  bool isFrameWhole = false;  // head, length, XOR and tail all as described
  uint8_t command = 0;
  size_t lengthField = 0;
  size_t bytesSeen = 0;
  std::string macNo;  // 16 hex digits
  int count = 0;
  std::vector<CJRecord> records;
  bool isParsed = false;  // the payload held exactly `count` framed records
};

struct CJScript {
  bool isError = false;  // "ER" with errorCode at byte 6
  uint8_t errorCode = 0;
  bool silent = false;  // read the request, never answer
  bool hangUp = false;  // read the request and close without a byte
  bool damageCheck = false;
  std::vector<size_t> pieces;  // the answer in writes of these sizes (the rest last)
  int pieceGapMs = 100;
  bool garbage = false;  // "XX..." neither OK nor ER
  size_t dataBytes = 2;  // data bytes behind the count (at least 2)
};

class CollectionServerSim {
 public:
  CollectionServerSim() = default;
  ~CollectionServerSim();
  CollectionServerSim(const CollectionServerSim&) = delete;
  CollectionServerSim& operator=(const CollectionServerSim&) = delete;

  bool Start();
  void Stop();
  int Port() const { return m_port; }

  void Push(CJScript script);
  std::vector<CJRequest> Received() const;
  size_t Connections() const { return m_connections.load(); }

  // The answer frame as the description gives it: status, a zero byte, the
  // count of bytes before the check byte, data, the XOR byte.
  static std::string Answer(bool isError, uint8_t errorCode, size_t dataBytes = 2);
  // Parses one request frame.
  static CJRequest Parse(const std::string& bytes);

 private:
  void Serve();
  void Handle(int fd);

  mutable std::mutex m_mutex;
  std::deque<CJScript> m_scripts;
  std::vector<CJRequest> m_received;
  int m_listenFd = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::atomic<size_t> m_connections{0};
  std::thread m_thread;
};

}  // namespace k7sim
