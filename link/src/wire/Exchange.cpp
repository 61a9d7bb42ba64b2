#include "wire/Exchange.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "text/HexText.h"
#include "wire/FrameCodec.h"
#include "wire/HidLink.h"
#include "wire/LinkLog.h"
#include "wire/LinkSetup.h"
#include "wire/LinkState.h"

namespace k7wire {
namespace {

using Clock = std::chrono::steady_clock;

// Commands whose requests carry a card PIN or data to be signed: only their
// headers reach the log. A card APDU (0xA3) may be a PIN verification or
// change, which the library cannot tell from the outside, so none is logged.
bool IsSecretRequest(uint8_t cmd) { return cmd == 0x46 || cmd == 0x6A || cmd == 0x6B || cmd == 0x85 || cmd == 0xA3; }
// The signing command's answer holds the signature the session key is taken from.
bool IsSecretAnswer(uint8_t cmd) { return cmd == 0x46; }

// Commands the collector answers only after slow work, sometimes in pieces.
bool IsSlowCommand(uint8_t cmd) {
  switch (cmd) {
    case 0x30:
    case 0x3D:
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x97:
      return true;
    default:
      return false;
  }
}

class LinkIo {
 public:
  virtual ~LinkIo() = default;
  virtual int Write(std::string_view bytes) = 0;              // 0 or -5
  virtual int Read(bool slowFirst, std::string& answer) = 0;  // 0, -1 silence, -5
  virtual bool IsHid() const = 0;
};

class SerialIo : public LinkIo {
 public:
  SerialIo(SerialPort& port, int timeOutMs) : m_port(port), m_timeOutMs(timeOutMs) {}
  int Write(std::string_view bytes) override {
    return m_port.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), m_timeOutMs) ? 0 : -5;
  }
  // Takes the next answer part from the line. WT and NP parts are taken by
  // their status alone; bytes that arrive behind a part stay for the next
  // read of this exchange, and stray bytes before a part's status are
  // dropped, so one stray byte does not spoil the part after it.
  int Read(bool slowFirst, std::string& answer) override {
    answer.clear();
    std::string buffer = std::move(m_pending);
    m_pending.clear();
    // A slow command may come in several pieces: up to three reads, each
    // appending to what has arrived.
    int reads = slowFirst ? 3 : 1;
    for (int i = 0; i < reads && !HasWholePart(buffer); ++i) {
      long n = m_port.Read(buffer, kSerialBufferBytes - std::min(buffer.size(), kSerialBufferBytes), kReadIntervalMs,
                           m_timeOutMs, HasWholePart);
      if (n < 0) return -5;
      if (HasWholePart(buffer) || buffer.size() >= kSerialBufferBytes) break;
      if (i + 1 < reads) Pause10ms();
    }
    const size_t start = PartStart(buffer);
    const size_t whole = WholePartBytes(std::string_view(buffer).substr(start));
    // A part cut short is handed on as it stands: its CRC test fails.
    answer = buffer.substr(start, whole > 0 ? whole : std::string::npos);
    if (whole > 0) m_pending = buffer.substr(start + whole);
    return 0;
  }
  bool IsHid() const override { return false; }

 private:
  SerialPort& m_port;
  int m_timeOutMs;
  std::string m_pending;  // bytes that came behind the last part taken
};

class HidIo : public LinkIo {
 public:
  explicit HidIo(bool secretAnswer) : m_secret(secretAnswer) {}
  int Write(std::string_view bytes) override { return HidWriteReports(bytes); }
  int Read(bool, std::string& answer) override { return HidReadAnswer(answer, m_secret); }
  bool IsHid() const override { return true; }

 private:
  bool m_secret;
};

std::string LoggedHex(std::string_view bytes, bool secret, size_t headerBytes) {
  return base::text::BytesToHex(secret ? bytes.substr(0, headerBytes) : bytes);
}

// The one bound on a whole exchange. Each read has the link time-out of its
// own, and every WT or NP the collector sends shows it is still working, so a
// slow collector may hold the caller for as long as it keeps answering; past
// this cap a collector that never stops answering WT is given up on.
class ExchangeClock {
 public:
  ExchangeClock() : m_end(Clock::now() + std::chrono::milliseconds(State().exchangeCapMs)) {}
  bool Expired() const { return Clock::now() >= m_end; }

 private:
  Clock::time_point m_end;
};

// Reads until the collector stops answering WT. Every WT starts a new read
// time-out; only the exchange's cap ends the wait (-1).
int WaitOutWt(LinkIo& io, const ExchangeClock& clock, std::string& answer, bool logOnce) {
  if (StatusOf(answer) != AnswerStatus::Wait) return 0;
  if (logOnce) WriteLinkLogUtf8("收到一次WT");
  while (StatusOf(answer) == AnswerStatus::Wait) {
    if (clock.Expired()) return -1;
    if (int rc = io.Read(false, answer); rc != 0) return rc;
  }
  return 0;
}

int RunExchange(LinkIo& io, std::string_view frame, std::string& answerHex) {
  uint8_t cmd = frame.size() >= 3 && static_cast<uint8_t>(frame[0]) == 0x1B ? static_cast<uint8_t>(frame[2]) : 0xFF;
  bool secretRequest = IsSecretRequest(cmd);
  bool secretAnswer = IsSecretAnswer(cmd);
  WriteLinkLogUtf8("发送数据：", LoggedHex(frame, secretRequest, kRequestHeaderBytes));

  ExchangeClock clock;
  std::vector<std::string_view> packets = SplitPackets(frame);
  if (io.Write(packets.front()) != 0) return -5;
  std::string a;
  if (int rc = io.Read(IsSlowCommand(cmd) && !io.IsHid(), a); rc != 0) return rc;

  if (int rc = WaitOutWt(io, clock, a, true); rc != 0) return rc;

  if (StatusOf(a) == AnswerStatus::NextPacket) {
    WriteLinkLogUtf8("收到一次NP");
    size_t k = 1;
    do {
      // The collector asked for more packets than the request holds. Each
      // packet it asks for is a sign of life: a request that takes several
      // read time-outs to cross the link is still sent whole.
      if (k >= packets.size() || clock.Expired()) return -1;
      std::string_view packet = packets[k];
      if (!io.IsHid()) WriteLinkLogUtf8("NP发送数据：", LoggedHex(packet, secretRequest, kRequestHeaderBytes));
      if (io.Write(packet) != 0) return -5;
      Pause10ms();
      if (int rc = io.Read(false, a); rc != 0) return rc;
      if (io.IsHid()) {
        WriteLinkLogUtf8("第" + std::to_string(k) + "包NP数据:", LoggedHex(packet, secretRequest, kRequestHeaderBytes));
      }
      ++k;
      if (!io.IsHid() && StatusOf(a) == AnswerStatus::NextPacket) {
        WriteLinkLogUtf8("收到" + std::to_string(k) + "次NP");
      }
    } while (StatusOf(a) == AnswerStatus::NextPacket);
  }

  AnswerStatus status = StatusOf(a);
  if (status == AnswerStatus::Wait) {
    if (int rc = WaitOutWt(io, clock, a, io.IsHid()); rc != 0) return rc;
  } else if (status != AnswerStatus::Ok && status != AnswerStatus::Er) {
    return -1;
  }
  if (a.empty()) return -1;

  size_t len = AnswerLength(a);
  if (!io.IsHid()) {
    WriteLinkLogUtf8("接收数据1：",
                     LoggedHex(std::string_view(a).substr(0, len + 2), secretAnswer, kAnswerHeaderBytes));
  }
  if (CheckAnswerPart(a) != 0) return -11;
  std::string answer = base::text::BytesToHex(std::string_view(a).substr(0, len));

  uint8_t flag = static_cast<uint8_t>(a[2]);
  size_t parts = 1;
  size_t answerBytes = len;
  while (flag != 0) {
    // A collector that keeps sending parts beyond the largest answer any
    // command decodes has lost its way: judged like a damaged answer.
    if (++parts > kMaxAnswerParts || answerBytes > kMaxAnswerBytes) return -11;
    if (clock.Expired()) return -1;
    WriteLinkLogUtf8("发送一次NP");
    if (io.Write(kNextPacketRequest) != 0) return -5;
    std::string b;
    if (int rc = io.Read(false, b); rc != 0) return rc;
    if (int rc = WaitOutWt(io, clock, b, io.IsHid()); rc != 0) return rc;
    // The part that ends a wait is judged by its own status: an ER part is
    // never appended as data.
    AnswerStatus partStatus = StatusOf(b);
    if (partStatus != AnswerStatus::Ok && partStatus != AnswerStatus::Er) return -1;
    size_t partLen = AnswerLength(b);
    if (!io.IsHid()) {
      WriteLinkLogUtf8("接收数据2：",
                       LoggedHex(std::string_view(b).substr(0, partLen + 2), secretAnswer, kAnswerHeaderBytes));
    }
    if (CheckAnswerPart(b) != 0) return -11;
    answerBytes += partLen;
    if (partStatus == AnswerStatus::Ok) {
      answer += base::text::BytesToHex(std::string_view(b).substr(kAnswerHeaderBytes, partLen - kAnswerHeaderBytes));
    } else {
      answer = base::text::BytesToHex(b);
    }
    flag = static_cast<uint8_t>(b[2]);
  }
  answerHex = std::move(answer);
  return 0;
}

// Closes the serial port when the send step ends, whatever path it takes.
struct SerialCloser {
  ~SerialCloser() {
    if (!k7wire::IsHid()) CloseReader();
  }
};

}  // namespace

int SendRequest(std::string_view frameHex, std::string& answerHex) {
  try {
    LinkState& s = State();
    SerialCloser closer;
    if (!IsHid() && !ReopenSerial()) return -15;
    std::string upper = base::text::ToUpperAscii(frameHex);
    std::string frame;
    if (upper.size() < 4 || (upper.compare(0, 4, "1B10") != 0 && upper.compare(0, 4, "4E50") != 0) ||
        !base::text::HexToBytes(upper, frame)) {
      return -13;
    }
    if (IsHid()) {
      if (SetCommType(s.commType) != 0 || !s.hidCollector) return -1;
      HidIo io(frame.size() >= 3 && IsSecretAnswer(static_cast<uint8_t>(frame[2])));
      return RunExchange(io, frame, answerHex);
    }
    SerialIo io(*s.port, s.timeOutMs);
    return RunExchange(io, frame, answerHex);
  } catch (...) {
    return -1;
  }
}

int RunCommand(uint8_t cmd, std::string_view payloadHex, std::string& dataHex) {
  std::string frame;
  // A payload that cannot be framed leaves the frame empty, which the send
  // step refuses.
  if (BuildRequestFrame(cmd, payloadHex, State().packetSize, frame) != 0) frame.clear();
  std::string answer;
  int rc = SendRequest(frame, answer);
  if (rc != 0) return rc;
  return ClassifyAnswer(answer, dataHex);
}

int ClassifyAnswer(std::string_view answer, std::string& dataHex) {
  std::string_view status = answer.substr(0, 4);
  if (status == "4F4B") {
    dataHex = answer.size() > 10 ? std::string(answer.substr(10)) : std::string();
    return 0;
  }
  if (status == "4552") {
    if (answer.size() < 18) return -1;
    std::string codeBytes;
    if (!base::text::HexToBytes(answer.substr(10, 8), codeBytes)) return -1;
    uint32_t code = 0;
    for (char c : codeBytes) code = code << 8 | static_cast<uint8_t>(c);
    int32_t value = static_cast<int32_t>(code);
    return value == 0 ? -1 : value;
  }
  return -1;
}

}  // namespace k7wire
