#pragma once

// A stand-in tax server on 127.0.0.1: it takes the workstation's POST
// requests, checks their outer frame strictly (length, segment, zero byte,
// CRC), keeps sessions by cookie, issues challenges, checks the signed answer
// with the simulated card's signature, and answers business messages from
// per-command handlers. It answers in one chunk or with a Content-Length, and
// can be told to misbehave for the next request: refuse, answer another HTTP
// status, close without answering, stay silent, answer in pieces, damage the
// CRC, or send a ciphertext that is not whole blocks.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace k7sim {

enum class AnswerForm { Chunked, ContentLength };

// How the server frames its answers. Described: the length counts the
// payload and the three bytes of segment, zero and type, and the CRC goes low
// byte first. Other: the CRC goes high byte first and the length counts every
// byte of the frame, its own four and the CRC's two included, as a server
// that reads the frame's description otherwise might.
enum class AnswerFraming { Described, OtherCrcOrderAndLength };

// One received request, as the server saw it.
struct TaxRequest {
  std::string requestLine;
  std::string path;
  std::string hostHeader;
  std::string cookie;  // the Cookie header's value
  std::string body;    // the frame's hex text
  bool isFrameWhole = false;
  uint8_t frameType = 0;
  std::string payloadHex;  // the frame's payload
  uint8_t command = 0;     // business messages: the command code
};

// What the server remembers of one session.
struct TaxSession {
  std::string cardNo;     // upper-case hex
  std::string challenge;  // raw bytes
  std::string key;        // raw session key once verified
  bool isVerified = false;
};

// A business message as the handlers see it: plaintext without padding.
struct BusinessRequest {
  uint8_t command = 0;
  std::string payload;  // raw bytes
};

// A business answer: result code ("65" accepted, "67" refused) and data
// (raw bytes; a refusal's text in GBK).
struct BusinessReply {
  std::string code = "65";
  std::string data;
};

// Handlers run on the server thread under its lock: they must not call back
// into the simulator.
using BusinessHandler = std::function<BusinessReply(const BusinessRequest&, TaxSession&)>;

// How to answer the next request.
struct TaxScript {
  std::optional<std::string> refuseGbk;   // answer "05" with this text
  std::optional<std::string> httpStatus;  // e.g. "500 Internal Server Error", no frame
  std::optional<std::string> rawBody;     // this body instead of the built answer frame
  std::optional<std::string> sessionId;   // send this session id instead of the usual
  std::optional<AnswerForm> form;
  bool closeWithoutAnswer = false;
  bool silent = false;  // read the request, never answer, keep the connection
  bool damageCrc = false;
  bool cutCiphertext = false;  // business answers: drop the ciphertext's last byte
  size_t pieces = 1;           // the answer goes out in this many writes
  // Instead: two writes, the first ending this many bytes after the head.
  std::optional<size_t> splitIntoBody;
  int pieceGapMs = 20;
  // Chunked answers: the body goes out in this many chunks of uneven sizes
  // (0 keeps the server's setting).
  size_t chunks = 0;
  // Business answers: this many NUL bytes lead the plaintext.
  size_t leadingNuls = 0;
  // The answer stops halfway through its last data chunk (or its
  // Content-Length body) and the connection closes.
  bool cutMidChunk = false;
};

constexpr char kSimSessionCookie[] = "JSESSIONID";

// How the download service spoils the next fetch of one file.
enum class DownloadFault {
  NotFound,    // "404 Not Found"
  CutBody,     // the announced length, then half the bytes and a close
  WrongBytes,  // the whole length, one byte changed in the middle
};

class TaxServerSim {
 public:
  TaxServerSim();
  ~TaxServerSim();
  TaxServerSim(const TaxServerSim&) = delete;
  TaxServerSim& operator=(const TaxServerSim&) = delete;

  // Binds 127.0.0.1 on a free port and starts serving. False when no socket
  // could be had.
  bool Start();
  void Stop();
  int Port() const { return m_port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

  // A card the server knows, with the secret its signature is keyed with.
  void AddCard(const std::string& cardNoHex, const std::string& secret);
  void SetAnswerForm(AnswerForm form);
  void SetAnswerFraming(AnswerFraming framing);
  // Chunked answers go out in this many chunks unless a script says otherwise.
  void SetAnswerChunks(size_t chunks);
  void On(uint8_t command, BusinessHandler handler);
  void Push(TaxScript script);
  // How to answer the next business message of `command` (whatever requests
  // come between): its refusal "05", silence, a close, pieces, a damaged or
  // foreign body. The script replaces the one Push gave that request.
  void PushFor(uint8_t command, TaxScript script);

  // The download service: GET "/inv/downfile?file=rql" + name serves the
  // file `name` of this folder (ver.txt, usb_tax_app.bin, code.rar,
  // install.rar). Without a folder, or for another name, it answers 404.
  void SetUpdateDir(const std::string& dir);
  void PushDownload(const std::string& name, DownloadFault fault);
  // After the next whole fetch of `name`, the file in the folder becomes
  // `bytes`, as when the server publishes a new file meanwhile.
  void ChangeAfterFetch(const std::string& name, std::string bytes);
  // Fetches of `name` answered so far (spoiled ones included).
  size_t DownloadsOf(const std::string& name) const;

  std::vector<TaxRequest> Received() const;
  // Sessions whose card's answer was checked and accepted.
  size_t VerifiedSessions() const;

  // Outer frames and answers, built as the frame's description gives them.
  static std::string Frame(uint8_t type, const std::string& payloadHex);
  // The same in the given framing.
  static std::string Frame(uint8_t type, const std::string& payloadHex, AnswerFraming framing);
  static bool CheckFrame(const std::string& frameHex, uint8_t& type, std::string& payloadHex);

 private:
  struct Answer {
    std::string status = "200 OK";
    std::string body;
    std::string sessionId;  // sent in Set-Cookie when not empty
  };

  void Serve();
  void HandleConnection(int fd);
  void HandleDownload(int fd, const TaxRequest& request);
  bool ReadRequest(int fd, std::string& head, std::string& body);
  Answer Respond(TaxRequest& request, TaxScript& script);
  Answer Refuse(const std::string& textGbk) const;
  Answer OnCardNo(const TaxRequest& request);
  Answer OnChallengeAnswer(const TaxRequest& request);
  Answer OnBusiness(TaxRequest& request, TaxScript& script);
  bool WaitFd(int fd, int timeoutMs);
  std::string SessionIdOf(const std::string& cookie) const;

  mutable std::mutex m_mutex;
  std::map<std::string, std::string> m_cards;  // card number -> secret
  std::map<std::string, TaxSession> m_sessions;
  std::map<uint8_t, BusinessHandler> m_handlers;
  std::deque<TaxScript> m_scripts;
  std::map<uint8_t, std::deque<TaxScript>> m_commandScripts;
  std::vector<TaxRequest> m_received;
  std::string m_updateDir;
  std::map<std::string, std::deque<DownloadFault>> m_downloadFaults;
  std::map<std::string, std::string> m_changeAfterFetch;
  std::map<std::string, size_t> m_downloads;
  AnswerForm m_form = AnswerForm::Chunked;
  AnswerFraming m_framing = AnswerFraming::Described;
  size_t m_chunks = 1;
  uint64_t m_nextSession = 1;

  int m_listenFd = -1;
  int m_wakeRead = -1;
  int m_wakeWrite = -1;
  int m_port = 0;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class TaxBusinessState;

// Registers the business handlers of every command family. The state they
// answer from lives as long as the handlers; tests keep the pointer to read
// what was received and to script the answers.
std::shared_ptr<TaxBusinessState> RegisterTaxHandlers(TaxServerSim& sim);

}  // namespace k7sim
