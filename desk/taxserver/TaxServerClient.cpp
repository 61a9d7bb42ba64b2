#include "taxserver/TaxServerClient.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <thread>
#include <vector>

#include "HttpCodec.h"
#include "aes.h"
#include "core/Common.h"
#include "core/ErrMsg.h"
#include "log/SendLog.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "taxserver/ServerHex.h"
#include "taxserver/SessionCrypt.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::config::Settings;
using base::log::WriteSendLog;
namespace settings = base::config::settings;

namespace desk {
namespace {

constexpr char kCookiePrefix[] = "JSESSIONID=";
// The challenge is 128 bytes; the last 32 bytes of its signature carry the
// session key and then the challenge's answer, 16 bytes each.
constexpr size_t kChallengeChars = 256;
constexpr size_t kSignatureTailChars = 64;
// The link's "answer data could not be decoded", for a signature too short
// to carry a key and an answer.
constexpr int kUnusableSignature = -3;

void Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct WipedText {
  ~WipedText() { OPENSSL_cleanse(value.data(), value.size()); }
  std::string value;
};

// The identity timer stays off for the whole verification, boxes included;
// switching it on again on every way out restarts its period.
class TimerPause {
 public:
  explicit TimerPause(ServerUi& ui) : m_ui(ui) { m_ui.SetIdentityTimerEnabled(false); }
  ~TimerPause() { m_ui.SetIdentityTimerEnabled(true); }
  TimerPause(const TimerPause&) = delete;
  TimerPause& operator=(const TimerPause&) = delete;

 private:
  ServerUi& m_ui;
};

// Closes the connection on every way out of an exchange.
class ConnectionGuard {
 public:
  explicit ConnectionGuard(TcpClient& tcp) : m_tcp(tcp) {}
  ~ConnectionGuard() { m_tcp.Close(); }
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

 private:
  TcpClient& m_tcp;
};

bool ParsePort(const std::string& text, int& port) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, port);
  return ec == std::errc() && ptr == end && port > 0 && port <= 65535;
}

std::string FirstLine(const char* answer) {
  const std::string_view text(answer);
  return std::string(text.substr(0, text.find("\r\n")));
}

// The exchange's log lines say what went where and how much of it: the
// cookie is a credential of the verified session and the bodies carry the
// session's ciphertext, so neither is copied into the log.
std::string SentLogLine(const std::string& path, const std::string& frame, long sent) {
  return base::text::Gbk("发出数据：") + "POST " + path + " type=" + AnswerType(frame) +
         " frame=" + std::to_string(frame.size()) + " chars sent=" + std::to_string(sent) + " bytes";
}

std::string ReceivedLogLine(const char* answerBuffer, size_t received, const std::string& answer,
                            const std::string& mismatch) {
  std::string line = base::text::Gbk("收到数据：") + FirstLine(answerBuffer) + " type=" + AnswerType(answer) +
                     " frame=" + std::to_string(answer.size()) + " chars received=" + std::to_string(received) +
                     " bytes";
  if (!mismatch.empty()) line += " mismatch: " + mismatch;
  return line;
}

std::string RefusalText(const std::string& answer) {
  std::string text;
  HexToText(base::text::TrimBlanks(AnswerPayload(answer)), text);
  return text;
}

}  // namespace

void SetServerAddr(TaxServerSession& server) {
  Settings settings;
  server.TrainingMode = settings.Read(settings::kIsPeixun);
  if (server.TrainingMode == 1) {
    server.ServerHost = settings.Read(settings::kTrainingServerHost);
    server.ServerPort = settings.Read(settings::kTrainingServerPort);
  } else {
    server.ServerHost = settings.Read(settings::kTaxServerHost);
    server.ServerPort = settings.Read(settings::kTaxServerPort);
  }
}

TaxServerClient::TaxServerClient(TaxServerSession& server, TcpClient& tcpClient1, Signer& signer, ServerUi& ui,
                                 ExchangeTiming timing)
    : m_server(server), m_tcp(tcpClient1), m_signer(signer), m_ui(ui), m_timing(timing) {}

void TaxServerClient::ReportFailure() {
  m_ui.CloseWaitScreen();
  if (PingHost(m_server.ServerHost)) {
    m_ui.Box(base::text::Gbk("网络通畅，请求服务器响应失败！"), {}, BoxIcon::Information);
  } else {
    m_ui.Box(base::text::Gbk("网络中断，请与网络服务商联系！\r请您于48小时内上传发票，否则会影响后续开票。"), {},
             BoxIcon::Information);
  }
}

int TaxServerClient::HttpExchange(const std::string& Frame, std::string& Answer) {
  m_server.ServerErrText.clear();
  m_server.TrainingMode = Settings().Read(settings::kIsPeixun);
  const std::string path = m_server.TrainingMode == 1 ? kTrainingPath : kProductionPath;

  ConnectionGuard connection(m_tcp);
  BusyScope busy(m_ui);
  int result = kServerFailed;
  long sent = -1;
  std::vector<char> request(std::min(kRequestBufferBytes, kExchangeBufferBytes + Frame.size()), '\0');
  int port = 0;
  if (ParsePort(m_server.ServerPort, port)) {
    m_tcp.SetRemote(m_server.ServerHost, port);
    const int32_t headBytes =
        GetHttpHead(m_server.ServerHost.c_str(), port, path.c_str(), static_cast<int32_t>(Frame.size()),
                    m_server.SessionCookie.c_str(), request.data(), request.size());
    // A request that does not fit the buffer is not sent at all, rather than
    // sent cut short.
    const bool fits = headBytes > 0 && static_cast<size_t>(headBytes) + Frame.size() < request.size();
    if (fits && m_tcp.Open(m_timing.connectTimeoutMs) == 0) {
      const size_t total = static_cast<size_t>(headBytes) + Frame.size();
      Frame.copy(request.data() + headBytes, Frame.size());
      sent = m_tcp.Send(request.data(), total);
      WriteSendLog(SentLogLine(path, Frame, sent));
      if (sent == static_cast<long>(total)) result = kServerOk;
    }
  }
  if (result != kServerOk) {
    ReportFailure();
    return result;
  }

  Pause(m_timing.afterSendPauseMs);
  std::vector<char> answer(kExchangeBufferBytes, '\0');
  std::string body;
  size_t received = 0;
  int retries = 0;
  int32_t contentLen = 0;
  result = kServerTimeout;
  auto countEmptyRead = [&]() {
    if (++retries > m_timing.maxRetries) return false;
    Pause(m_timing.retryPauseMs);
    return true;
  };
  // The answer is taken only whole: a Content-Length body at its length, a
  // chunked one at its last chunk. An answer cut short is a failed exchange,
  // never a short frame read as a whole one.
  while (m_tcp.WaitReadable(m_timing.answerWaitMs) == 1) {
    // One byte stays free for the terminating NUL the parsers need.
    const size_t room = answer.size() - 1 - received;
    if (room == 0) {
      result = kServerFailed;  // an answer larger than the buffer is never taken in part
      break;
    }
    const long n = m_tcp.Read(answer.data() + received, room);
    if (n > 0) {
      received += static_cast<size_t>(n);
      const int32_t announced = GetContentLen(answer.data());
      // A chunk size that is not hexadecimal leaves the previous length.
      if (announced != AES_ERR_CHUNK_SIZE) contentLen = announced;
      const httpmsg::BodyState state = httpmsg::ReadWholeBody(std::string_view(answer.data(), received), body);
      if (state == httpmsg::BodyState::Malformed) {
        result = kServerFailed;
        break;
      }
      if (contentLen < 0 || state == httpmsg::BodyState::NoHead) {
        // Not a "200 OK" answer, or its head not yet whole: waited for again.
        if (!countEmptyRead()) {
          result = kServerFailed;
          break;
        }
        continue;
      }
      if (state == httpmsg::BodyState::Complete) {
        result = kServerOk;
        break;
      }
    } else if (n < 0 && received > 0) {
      result = kServerFailed;  // the rest of the answer will not come
      break;
    } else if (!countEmptyRead()) {
      result = kServerFailed;
      break;
    }
  }

  Answer.clear();
  std::string mismatch;
  if (result == kServerOk) {
    std::string text;
    BytesToStr(body, body.size(), text);
    text = base::text::TrimBlanks(text);
    // The answer's length and CRC are not held against it: how the servers
    // count the one and order the other has never been seen on a real
    // server, and one wrong guess would turn every workstation offline. A
    // mismatch goes into the send log; the type and payload decide.
    mismatch = AnswerFrameMismatch(text);
    if (text.size() > kFrameCrcChars) Answer = text.substr(0, text.size() - kFrameCrcChars);
  }
  std::vector<char> id(kExchangeBufferBytes, '\0');
  const int32_t idLen = GetSessionIdFromCookie(answer.data(), id.data(), id.size());
  if (idLen > 0) {
    std::string cookie = kCookiePrefix + std::string(id.data(), static_cast<size_t>(idLen));
    if (cookie.size() <= kSessionCookieMaxChars) {
      m_server.SessionCookie = std::move(cookie);
    } else {
      result = kServerFailed;  // a session that cannot be carried on is no session
    }
  }
  WriteSendLog(ReceivedLogLine(answer.data(), received, Answer, mismatch));
  if (result != kServerOk) {
    Answer.clear();
    ReportFailure();
  }
  return result;
}

int TaxServerClient::ReadVerdict(const std::string& answer, bool isFinal) {
  const std::string type = AnswerType(answer);
  if (type == kAnswerRefused) {
    m_server.ServerErrText = RefusalText(answer);
    WriteSendLog(base::text::Gbk("身份验证失败。。。") + m_server.ServerErrText);
    return kServerRefused;
  }
  if (isFinal && type == kAnswerVerified) {
    WriteSendLog(base::text::Gbk("身份验证成功。。。"));
    m_server.IdentityChecked = true;
    return kServerOk;
  }
  if (!isFinal && type == kAnswerChallenge) return kServerOk;
  return kServerFailed;
}

int TaxServerClient::IdentityVerify(const std::string& CardNo) {
  m_server.ServerErrText.clear();
  TimerPause timerPause(m_ui);
  m_server.SessionCookie.clear();

  std::string frame;
  if (BuildOuterFrame(kFrameCardNo, CardNo, frame) != 0) return kServerFailed;
  const TaxpayerLogFields taxpayer = m_taxpayer ? m_taxpayer() : TaxpayerLogFields{};
  WriteSendLog(base::text::Gbk("税号： ") + base::text::TrimBlanks(taxpayer.TaxNo) + base::text::Gbk(" 名称: ") +
               base::text::TrimBlanks(taxpayer.CompName) + base::text::Gbk(" 机器号: ") + taxpayer.MacNo +
               base::text::Gbk(" 卡号: ") + CardNo + base::text::Gbk(" 开始身份验证。。。") + frame);

  std::string answer;
  int rc = HttpExchange(frame, answer);
  if (rc != kServerOk) return kServerFailed;
  rc = ReadVerdict(answer, false);
  if (rc != kServerOk) return rc;

  const std::string challenge = AnswerPayload(answer).substr(0, kChallengeChars);
  // The signature and the answer cut from it are wiped when they go.
  WipedText signature;
  WipedText response;
  int status = m_signer.Sign(challenge, signature.value);
  // The key and the answer are cut from the signature's end: one too short,
  // or not hex, cannot give them.
  if (status == 0 &&
      (signature.value.size() < kSignatureTailChars ||
       HexToBytes(signature.value.substr(signature.value.size() - kSignatureTailChars), response.value) != 0)) {
    status = kUnusableSignature;
  }
  if (status != 0) {
    std::string text;
    GetErrMsg(status, text);
    m_ui.Box(text, {}, BoxIcon::Warning);
    return kServerFailed;
  }
  const std::string_view tail = std::string_view(signature.value).substr(signature.value.size() - kSignatureTailChars);
  ClearSessionKey(m_server);
  m_server.SessionKey = base::text::ToUpperAscii(tail.substr(0, kSessionKeyHexChars));
  HexToBytes(tail.substr(kSessionKeyHexChars), response.value);
  if (SessionCrypt(m_server, response.value, m_server.NetMsgBuffer, kSessionEncrypt) != 0) return kServerFailed;
  if (BuildOuterFrame(kFrameChallengeAnswer, m_server.NetMsgBuffer, frame) != 0) return kServerFailed;
  rc = HttpExchange(frame, answer);
  if (rc != kServerOk) return kServerFailed;
  return ReadVerdict(answer, true);
}

}  // namespace desk
