/*
 * Sends invoice details to the collection server in batches and turns each answer into an outcome
 * and an operator text. SendDetailsToCJServer builds a batch of records, CJDeclareDetail puts the
 * machine number and count before them and has BuildCJFrame wrap the whole, and CJTcpExchange
 * sends it on a fresh connection and collects one answer. Exchange and caller share m_lastExchange
 * and m_isCheckOk, so CJDeclareDetail must read them before another exchange resets them. Failure
 * texts travel through the session's ServerErrText.
 */
#include "taxserver/CollectionServer.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "core/Common.h"
#include "log/SendLog.h"
#include "taxserver/ServerHex.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
using base::log::WriteSendLog;
namespace settings = base::config::settings;

namespace desk {
namespace {

// Converts the UTF-8 literals of this source to GBK, the encoding of the log lines and operator
// texts.
std::string G(std::string_view utf8) { return base::text::Gbk(utf8); }

// A zero or negative wait returns at once, so a CJTiming value of 0 switches that pause off.
void PauseMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The local calendar day as "yyyymmdd", used when no sending day was set.
std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

}  // namespace

int BuildCJFrame(uint8_t Command, const std::string& Payload, std::string& Frame) {
  if (Payload.size() % 2 != 0) return 4;
  for (char c : Payload) {
    if (!base::text::IsHexDigit(c)) return 2;
  }
  // The length field counts the five head bytes and the payload, but neither the XOR byte nor the
  // closing 13 10. An empty payload with command 5 gives length 0005 and the frame
  // 2B200500050B1310.
  const size_t bytes = Payload.size() / 2 + 5;
  // The length has two bytes, so a payload above 65530 bytes is turned down with 4 as well, before
  // the cast could cut it.
  if (bytes > 0xFFFF) return 4;
  std::string head = "2B20" + base::text::UIntHex(Command, 2) + base::text::UInt16Hex(static_cast<uint16_t>(bytes)) +
                     base::text::ToUpperAscii(Payload);
  uint8_t x = 0;
  XorCheckHex(head, static_cast<uint16_t>(bytes), x);
  Frame = head + base::text::UIntHex(x, 2) + "1310";
  return 0;
}

CJAddress ReadCJAddress(const Settings& settings) {
  CJAddress address;
  address.host = base::text::TrimBlanks(settings.Read(settings::kCJIP));
  const std::string port = base::text::TrimBlanks(settings.Read(settings::kCJPort));
  // Five digits at most keep std::stoi from overflowing; 0 and values such as 70000 then fail the
  // range check and leave the default port.
  if (!port.empty() && port.size() <= 5 && base::text::IsAllDigits(port)) {
    const int value = std::stoi(port);
    if (value > 0 && value <= 65535) address.port = value;
  }
  return address;
}

CollectionServerClient::CollectionServerClient(TaxServerSession& server, TcpClient& tcpClient1, ServerUi& ui,
                                               const Settings& settings, CJTiming timing)
    : m_server(server), m_tcp(tcpClient1), m_ui(ui), m_settings(settings), m_timing(timing) {}

std::string CJReplyText(const CJReply& reply, int answerWaitMs) {
  switch (reply.outcome) {
    case CJOutcome::Accepted:
      return {};
    case CJOutcome::Refused:
      return G("采集服务器拒绝接收本批明细，错误代码：") + std::to_string(reply.code) + "(0x" +
             base::text::UIntHex(static_cast<uint64_t>(reply.code & 0xFF), 2) + ")";
    case CJOutcome::Damaged:
      return G("采集服务器的应答校验出错，本批明细未确认接收");
    case CJOutcome::NotAnAnswer:
      return G("采集服务器返回的数据不是应答，本批明细未确认接收");
    case CJOutcome::Closed:
      return G("采集服务器没有应答就关闭了连接");
    case CJOutcome::Incomplete:
      return G("采集服务器的应答不完整，本批明细未确认接收");
    case CJOutcome::Silence:
      // Rounds up to whole seconds: 1500 ms reads as 2, 120000 ms as 120.
      return G("采集服务器在") + std::to_string((answerWaitMs + 999) / 1000) + G("秒内没有应答");
    case CJOutcome::NotSent:
      return G("明细数据没有发送到采集服务器，请检查网络连接");
    case CJOutcome::NoAddress:
      return G("没有设定采集服务器IP地址");
  }
  return {};
}

int CollectionServerClient::CJTcpExchange(const std::string& Frame, std::string& Answer) {
  m_server.ServerErrText.clear();
  Answer.clear();
  // The early -1 returns below rely on this preset: until the frame has gone out whole, the
  // outcome stays NotSent.
  m_lastExchange = CJOutcome::NotSent;
  m_isCheckOk = false;
  // Read anew for each exchange, so a changed setting counts from the next one.
  const CJAddress address = ReadCJAddress(m_settings);
  if (address.host.empty()) {
    m_lastExchange = CJOutcome::NoAddress;
    m_ui.Box(G("请检查应用服务器ip及端口配置是否正确！") + m_server.ServerErrText, {}, BoxIcon::Information);
    return 1;
  }
  std::string bytes;
  if (HexToBytes(Frame, bytes) != 0 || bytes.size() > kExchangeBufferBytes) return -1;

  m_tcp.SetRemote(address.host, address.port);
  // Restores the cursor and closes the connection on every way out.
  BusyScope guard(m_ui, [this] { m_tcp.Close(); });
  m_tcp.Open(m_timing.connectTimeoutMs);
  const std::string where = address.host + ":" + std::to_string(address.port);
  // The frame goes to the log by its head only: the records it carries are
  // the invoices' details.
  WriteSendLog(G("发出数据(") + where + G(")：") + std::to_string(bytes.size()) + G("字节，命令") +
               (Frame.size() >= 6 ? Frame.substr(4, 2) : std::string()));
  if (m_tcp.Send(bytes.data(), bytes.size()) != static_cast<long>(bytes.size())) return -1;

  PauseMs(m_timing.afterSendPauseMs);
  std::string received;
  size_t k = 0;
  int retries = 0;
  int result = 1;
  bool isClosed = false;
  std::string buffer(kExchangeBufferBytes, '\0');
  while (m_tcp.WaitReadable(m_timing.answerWaitMs) == 1) {
    const size_t room = kExchangeBufferBytes - received.size();
    const long n = room == 0 ? 0 : m_tcp.Read(buffer.data(), room);
    if (n > 0) {
      received.append(buffer.data(), static_cast<size_t>(n));
      // The length sits in bytes 3 and 4, so nothing can be judged before five bytes are in; this
      // path uses up no retry.
      if (received.size() < 5) continue;
      // The answer's length leaves out its check byte, hence the 1: bytes 00 07 make k 8. After
      // five bytes k is therefore never 0.
      k = ((static_cast<uint8_t>(received[3]) << 8) | static_cast<uint8_t>(received[4])) + 1u;
      if (received.size() >= k) {
        result = 0;
        break;
      }
    } else if (n < 0 && !received.empty()) {
      // A read error after some data ends the wait. The answer is still short here, so the test
      // after the loop reports it as Closed.
      result = 0;
      break;
    } else if (room != 0) {
      // A readable socket that gives nothing (or an error) is a closed one.
      isClosed = true;
    }
    if (++retries > m_timing.maxRetries) {
      result = -1;
      break;
    }
    PauseMs(m_timing.retryPauseMs);
  }
  // k is 0 when fewer than five bytes came. What did arrive is still handed back in Answer as hex.
  if (k == 0 || received.size() < k) {
    if (!received.empty()) BytesToHex(received, received.size(), Answer);
    if (result == 1) {
      m_lastExchange = CJOutcome::Silence;
      return 1;
    }
    m_lastExchange = isClosed || result == 0 ? CJOutcome::Closed : CJOutcome::Incomplete;
    return -1;
  }
  m_lastExchange = CJOutcome::Accepted;  // a whole frame; its status decides
  // Only the first k bytes count; anything received after them is dropped.
  BytesToHex(received, k, Answer);
  uint8_t computed = 0;
  for (size_t i = 0; i + 1 < k; ++i) computed ^= static_cast<uint8_t>(received[i]);
  const auto got = static_cast<uint8_t>(received[k - 1]);
  if (computed != got) {
    WriteSendLog(G(" 输入数据： ") + Answer + G(" 校验出错： 计算值： ") + base::text::UIntHex(computed, 2) +
                 G(" 收到值：") + base::text::UIntHex(got, 2));
    // Still 0, because a whole frame came: m_isCheckOk, left false, is what tells the caller of
    // the damage.
    return result;
  }
  m_isCheckOk = true;
  Answer.resize(Answer.size() - 2);
  WriteSendLog(G("收到数据：") + Answer);
  return result;
}

CJReply CollectionServerClient::CJDeclareDetail(const TUserMacTime& Data, int Count, const std::string& Records) {
  CJReply reply;
  // The payload opens with the machine number filled up to 16 characters, then the count as four
  // hex digits: 20 records give 0014. The range check below keeps the count within those digits.
  const std::string macNo = base::text::PadStr(base::text::TrimBlanks(Data.MacNo), "0", "L", 16);
  std::string frame;
  if (Count < 0 || Count > 0xFFFF ||
      BuildCJFrame(kCJDeclareDetailCommand, macNo + base::text::UIntHex(static_cast<uint64_t>(Count), 4) + Records,
                   frame) != 0) {
    return reply;
  }
  WriteSendLog(G("明细申报") + std::to_string(Count) + G("张"));
  std::string answer;
  if (CJTcpExchange(frame, answer) != 0) {
    reply.outcome = m_lastExchange;
    return reply;
  }
  // The status is the first two bytes, 4F 4B for "OK" and 45 52 for "ER". It is looked at before
  // the check byte, so an answer with neither is NotAnAnswer even when its check fails.
  const bool isOk = answer.rfind("4F4B", 0) == 0;
  const bool isEr = answer.rfind("4552", 0) == 0;
  if (!isOk && !isEr) {
    reply.outcome = CJOutcome::NotAnAnswer;
  } else if (!m_isCheckOk) {
    reply.outcome = CJOutcome::Damaged;
  } else if (isOk) {
    reply.outcome = CJOutcome::Accepted;
  } else {
    reply.outcome = CJOutcome::Refused;
    // Byte 6 is hex characters 12 and 13, so 14 characters are needed; a shorter refusal gets code
    // -1.
    reply.code = answer.size() >= 14 ? static_cast<int>(std::stoul(answer.substr(12, 2), nullptr, 16)) : -1;
  }
  return reply;
}

bool CollectionServerClient::SendDetailsToCJServer(const TUserMacTime& User, TInvDatas& List, std::string& Batch) {
  // Holds for an empty list, where the loop never runs.
  m_lastReply = CJReply{CJOutcome::Accepted, 0};
  // Taken once, so all batches of a run carry the same day even past midnight.
  const std::string day = m_sendDay ? m_sendDay() : Today();
  const DetailLogLine log = [](const std::string& line) { WriteSendLog(line); };
  const size_t total = List.Items.size();
  // 45 invoices go out as 20, 20 and 5, logged as batches 0, 1 and 2.
  for (size_t first = 0, batchNo = 0; first < total; first += kCJBatchSize, ++batchNo) {
    const size_t end = std::min(total, first + kCJBatchSize);
    Batch.clear();
    std::string numbers;
    for (size_t i = first; i < end; ++i) {
      std::string frame;
      std::string error;
      if (!BuildCJDetailFrame(List.Items[i], m_itemNames, log, day, frame, error)) {
        m_server.ServerErrText = G("发票明细无法生成：") + error;
        WriteSendLog(m_server.ServerErrText);
        // One invoice that can't be built holds back its whole batch, and the reply becomes
        // NotSent; batches before it have already been accepted.
        m_lastReply = CJReply{};
        return false;
      }
      Batch += frame;
      numbers += List.Items[i].InvNo + ";";
    }
    WriteSendLog(G("开始发送明细到采集服务器") + std::to_string(batchNo) + "  " + numbers);
    m_lastReply = CJDeclareDetail(User, static_cast<int>(end - first), Batch);
    if (!m_lastReply.IsAccepted()) {
      // A text that is already set is kept; otherwise the outcome supplies one.
      if (m_server.ServerErrText.empty()) m_server.ServerErrText = CJReplyText(m_lastReply, m_timing.answerWaitMs);
      WriteSendLog(G("发送明细到采集服务器失败"));
      WriteSendLog(m_server.ServerErrText);
      return false;
    }
    WriteSendLog(G("发送明细到采集服务器成功"));
  }
  return true;
}

}  // namespace desk
