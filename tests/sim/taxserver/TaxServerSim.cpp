/*
 * Answers a client's HTTP requests on a loopback port from one background thread, one connection
 * at a time, so a test can drive real traffic and script faults into it. A POST carries a hex
 * frame that is checked and then dispatched on its type: a card number opens a session with a
 * challenge, the answer to it verifies the session and fixes its AES key, and encrypted business
 * messages then go to the handler of their command. A GET takes a separate path that serves update
 * files from a directory. Settings, scripts, sessions and the request log are shared with the
 * test's thread under m_mutex, which is released before an answer is sent. Start must succeed
 * before a client connects, and Stop ends the thread before its descriptors are closed.
 */
#include "TaxServerSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "SimSigning.h"
#include "text/Crc16.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace k7sim {
namespace {

constexpr size_t kMaxRequestBytes = 5 << 20;
// Limits the wait for each read, not for the request as a whole: a client that keeps sending a
// little at a time is not timed out.
constexpr int kReadWaitMs = 5000;
constexpr int kLingerMs = 2000;
constexpr size_t kBlock = 16;
// The text starts with a zero byte, so it must be handled together with kInnerHeadBytes; anything
// that looks for a terminator would take it as empty.
constexpr char kInnerHead[] = "\x00\x28\x01\x01\x02\x00\x00\x00";
constexpr size_t kInnerHeadBytes = 8;
constexpr size_t kInnerLenBytes = 4;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-128-ECB over whole blocks, written apart from the workstation's own
// cipher so that a fault there cannot hide itself here.
bool Ecb(const std::string& key, const std::string& in, bool encrypt, std::string& out) {
  // Without cipher padding, ECB takes whole blocks alone, so a length such as 20 is refused here
  // and the caller reports a decryption failure.
  if (key.size() != 16 || in.empty() || in.size() % kBlock != 0) return false;
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                                reinterpret_cast<const unsigned char*>(key.data()), nullptr, encrypt) != 1) {
    return false;
  }
  // Padding stays with Pkcs7 and StripPkcs7. If the cipher removed it while decrypting, the
  // comparison with a padded text in OnChallengeAnswer would no longer match.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  // One spare block leaves the cipher room to write beyond the input length; the resize below cuts
  // the result to what was really produced.
  out.assign(in.size() + kBlock, '\0');
  int n = 0;
  int tail = 0;
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_CipherUpdate(ctx.get(), dst, &n, reinterpret_cast<const unsigned char*>(in.data()),
                       static_cast<int>(in.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), dst + n, &tail) != 1) {
    return false;
  }
  out.resize(static_cast<size_t>(n + tail));
  return true;
}

// Adds 1 to 16 bytes, never none: 13 bytes gain three bytes of value 3, and 16 bytes gain a whole
// block of value 16, so the last byte can be read as the count in every case.
std::string Pkcs7(std::string data) {
  const size_t pad = kBlock - data.size() % kBlock;
  data.append(pad, static_cast<char>(pad));
  return data;
}

// Checks every padding byte before removing any, so `data` is unchanged when the result is false.
// A wrong key usually shows up here, as ECB itself does not notice it.
bool StripPkcs7(std::string& data) {
  if (data.empty()) return false;
  const size_t pad = static_cast<unsigned char>(data.back());
  if (pad == 0 || pad > kBlock || pad > data.size()) return false;
  for (size_t i = data.size() - pad; i < data.size(); ++i) {
    if (static_cast<unsigned char>(data[i]) != pad) return false;
  }
  data.resize(data.size() - pad);
  return true;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The value of a header line, found by its name in any case.
std::string HeaderValue(const std::string& head, const std::string& name) {
  const std::string lower = Lower(head);
  // The leading line break ties the name to the start of a line, so neither the request line nor
  // the middle of another header can match. Lower keeps the length, so a position found in `lower`
  // also holds in `head`, from which the value is taken with its case intact.
  const std::string key = "\r\n" + Lower(name) + ":";
  size_t at = lower.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  const size_t end = head.find("\r\n", at);
  std::string value = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
  return base::text::TrimBlanks(value);
}

std::string PathOf(const std::string& requestLine) {
  const size_t first = requestLine.find(' ');
  const size_t last = requestLine.rfind(' ');
  if (first == std::string::npos || last <= first) return {};
  std::string target = requestLine.substr(first + 1, last - first - 1);
  const size_t scheme = target.find("://");
  if (scheme != std::string::npos) {
    const size_t slash = target.find('/', scheme + 3);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  return target;
}

std::string RandomBytes(size_t n) {
  std::random_device device;
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(device() & 0xFF);
  return bytes;
}

// The body in HTTP/1.1 chunked coding, in `chunks` chunks whose sizes differ
// (the first is the smallest) and whose size lines come in the forms a server
// may write: upper- and lower-case hex, leading zeros, an extension.
std::string ChunkedBody(const std::string& body, size_t chunks, bool cutMidChunk) {
  // No more chunks than body bytes, which keeps `most` below at 1 or more; the clamp needs its
  // upper bound not to fall under its lower one.
  chunks = std::max<size_t>(1, std::min(chunks, std::max<size_t>(1, body.size())));
  // Sizes around an even share, 3 or 5 bytes over it, so that few of them
  // fall on a multiple of 16; the last takes the rest.
  std::vector<size_t> sizes;
  size_t left = body.size();
  for (size_t i = 0; i + 1 < chunks; ++i) {
    const size_t most = left - (chunks - 1 - i);  // every later chunk keeps a byte
    // For 100 bytes in 3 chunks the share is 33, giving 36, 38 and the remaining 26. For 5 bytes
    // in 4 chunks `most` takes over and the sizes are 2, 1, 1 and 1.
    sizes.push_back(std::clamp<size_t>(body.size() / chunks + (i % 2 ? 5 : 3), 1, most));
    left -= sizes.back();
  }
  sizes.push_back(left);
  std::string out;
  size_t at = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    char digits[24];
    // Sizes 36, 38 and 26 are written as "0024", "26;piece=2" and "1A".
    std::snprintf(digits, sizeof digits, i == 0 ? "%04zx" : "%zx", sizes[i]);
    std::string sizeLine = digits;
    if (i % 2 == 0) sizeLine = base::text::ToUpperAscii(sizeLine);
    if (i == 1) sizeLine += ";piece=2";
    const bool isLast = i + 1 == sizes.size();
    // The size line still announces the full chunk, but half of its bytes follow and the closing
    // zero chunk is left out, so the client can tell that the body is incomplete.
    if (isLast && cutMidChunk) return out + sizeLine + "\r\n" + body.substr(at, sizes[i] / 2);
    out += sizeLine + "\r\n" + body.substr(at, sizes[i]) + "\r\n";
    at += sizes[i];
  }
  return out + "0\r\n\r\n";
}

bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // could end the whole test process. A partial send continues from where it stopped.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TaxServerSim::TaxServerSim() = default;

TaxServerSim::~TaxServerSim() { Stop(); }

bool TaxServerSim::Start() {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return false;
  m_wakeRead = pipeFds[0];
  m_wakeWrite = pipeFds[1];
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose a free port, which getsockname then reads back into m_port, so
  // several simulators can run side by side.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0 ||
      ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return false;
  }
  m_port = ntohs(addr.sin_port);
  // Must be cleared before the thread starts, as Serve leaves its loop at once when it finds the
  // flag set.
  m_stop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

// Sets the flag, wakes a blocked poll through the pipe and joins; the descriptors are closed after
// that because the thread uses them until it ends. A second call, such as the destructor's, finds
// them at -1 and nothing to join.
void TaxServerSim::Stop() {
  m_stop = true;
  if (m_wakeWrite >= 0) {
    const char wake = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeWrite, &wake, 1);
  }
  if (m_thread.joinable()) m_thread.join();
  for (int* fd : {&m_listenFd, &m_wakeRead, &m_wakeWrite}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void TaxServerSim::AddCard(const std::string& cardNoHex, const std::string& secret) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Upper case matches the payload digits as CheckFrame returns them, which OnCardNo uses as the
  // lookup key.
  m_cards[base::text::ToUpperAscii(cardNoHex)] = secret;
}

void TaxServerSim::SetAnswerChunks(size_t chunks) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_chunks = std::max<size_t>(1, chunks);
}

void TaxServerSim::SetAnswerForm(AnswerForm form) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_form = form;
}

void TaxServerSim::SetAnswerFraming(AnswerFraming framing) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_framing = framing;
}

void TaxServerSim::On(uint8_t command, BusinessHandler handler) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_handlers[command] = std::move(handler);
}

// Queues a script for the next business message with this command. It is taken once the message
// has been decrypted, so handshake requests in between do not use it up.
void TaxServerSim::PushFor(uint8_t command, TaxScript script) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_commandScripts[command].push_back(std::move(script));
}

// Queues a script for the next request that is not a GET, whatever its frame type; a handshake
// step uses one up just as a business message does.
void TaxServerSim::Push(TaxScript script) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_scripts.push_back(std::move(script));
}

std::vector<TaxRequest> TaxServerSim::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

size_t TaxServerSim::VerifiedSessions() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t n = 0;
  for (const auto& [id, session] : m_sessions) n += session.isVerified ? 1 : 0;
  return n;
}

std::string TaxServerSim::Frame(uint8_t type, const std::string& payloadHex) {
  return Frame(type, payloadHex, AnswerFraming::Described);
}

std::string TaxServerSim::Frame(uint8_t type, const std::string& payloadHex, AnswerFraming framing) {
  const bool isDescribed = framing == AnswerFraming::Described;
  const size_t payloadBytes = payloadHex.size() / 2;
  // Length, segment, zero byte and type are 7 bytes; the CRC adds 2.
  const size_t length = isDescribed ? payloadBytes + 3 : payloadBytes + 9;
  std::string frame =
      base::text::UIntHex(length, 8) + "0000" + base::text::UIntHex(type, 2) + base::text::ToUpperAscii(payloadHex);
  const uint16_t crc = base::text::Crc16OfHex(frame);
  const std::string low = base::text::UIntHex(crc & 0xFF, 2);
  const std::string high = base::text::UIntHex(crc >> 8, 2);
  // The two framings also differ in the order of the CRC bytes: low byte first in the described
  // form, high byte first in the other.
  return frame + (isDescribed ? low + high : high + low);
}

// Accepts the described framing alone, whatever m_framing says about answers. The shortest frame
// is 9 bytes and has an empty payload; `type` and `payloadHex` are set only on success.
bool TaxServerSim::CheckFrame(const std::string& frameHex, uint8_t& type, std::string& payloadHex) {
  std::string bytes;
  if (!base::text::HexToBytes(frameHex, bytes) || bytes.size() < 9) return false;
  const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const uint64_t length = (uint64_t{at(0)} << 24) | (uint64_t{at(1)} << 16) | (uint64_t{at(2)} << 8) | at(3);
  if (length + 6 != bytes.size() || at(4) != 0 || at(5) != 0) return false;
  const uint16_t crc = base::text::Crc16(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size() - 2);
  if (at(bytes.size() - 2) != (crc & 0xFF) || at(bytes.size() - 1) != (crc >> 8)) return false;
  type = at(6);
  // Skips the 14 digits of length, zero bytes and type in front and the 4 CRC digits behind. Upper
  // case gives later lookups one spelling.
  payloadHex = base::text::ToUpperAscii(frameHex.substr(14, frameHex.size() - 14 - 4));
  return true;
}

// True when `fd` can be read or has been closed by the peer, so that the next recv reports the
// end. False on a timeout, an error or a stop; -1 waits without limit. The wake byte is never read
// from the pipe, so once Stop has written it every further wait returns false too.
bool TaxServerSim::WaitFd(int fd, int timeoutMs) {
  pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeRead, POLLIN, 0}};
  for (;;) {
    const int rc = ::poll(fds, 2, timeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0 || m_stop || (fds[1].revents & POLLIN)) return false;
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  }
}

void TaxServerSim::Serve() {
  while (!m_stop) {
    if (!WaitFd(m_listenFd, -1)) break;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    HandleConnection(fd);
    ::close(fd);
  }
}

bool TaxServerSim::ReadRequest(int fd, std::string& head, std::string& body) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  size_t want = 0;
  for (;;) {
    if (headEnd == std::string::npos) {
      // Searches all the data so far each time, so a blank line split between two reads is still
      // found.
      headEnd = data.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        head = data.substr(0, headEnd);
        // A missing Content-Length gives an empty value, which strtoul reads as 0: the request
        // then ends with its head and has an empty body.
        want = headEnd + 4 + std::strtoul(HeaderValue(head, "Content-Length").c_str(), nullptr, 10);
      }
    }
    if (headEnd != std::string::npos && data.size() >= want) break;
    if (data.size() > kMaxRequestBytes || !WaitFd(fd, kReadWaitMs)) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  body = data.substr(headEnd + 4, want - headEnd - 4);
  return true;
}

void TaxServerSim::HandleConnection(int fd) {
  std::string head;
  std::string body;
  if (!ReadRequest(fd, head, body)) return;
  TaxRequest request;
  request.requestLine = head.substr(0, head.find("\r\n"));
  request.path = PathOf(request.requestLine);
  request.hostHeader = HeaderValue(head, "Host");
  request.cookie = HeaderValue(head, "Cookie");
  request.body = body;

  if (request.requestLine.rfind("GET ", 0) == 0) {
    HandleDownload(fd, request);
    return;
  }

  // Held while the answer is built, since Respond and the functions under it read and change the
  // sessions, scripts and settings without locking. It is released before any sending, so a slow
  // or silent answer does not block the test's own calls.
  std::unique_lock<std::mutex> lock(m_mutex);
  TaxScript script;
  if (!m_scripts.empty()) {
    script = std::move(m_scripts.front());
    m_scripts.pop_front();
  }
  Answer answer;
  // A business message may bring a script of its own command (read once the
  // message is decrypted), which then replaces the one taken here.
  if (!script.closeWithoutAnswer && !script.silent) answer = Respond(request, script);
  // Read after Respond, because a business message may have put its command's script in place of
  // `script`.
  const AnswerForm form = script.form.value_or(m_form);
  const size_t chunks = script.chunks > 0 ? script.chunks : m_chunks;
  // Stored after Respond has filled in the frame and command fields, and before the first byte
  // goes out, so a client that has its answer can already find the request in Received().
  m_received.push_back(request);
  lock.unlock();

  // Tested again because the script may have come from OnBusiness, which returns an empty answer
  // in that case.
  if (script.closeWithoutAnswer) return;
  if (script.silent) {
    // Hold the connection without a word until the client gives up.
    char sink[256];
    while (WaitFd(fd, -1) && ::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    return;
  }

  std::string bytes = "HTTP/1.1 " + answer.status + "\r\nServer: k7sim-taxserver\r\nContent-Type: text/html\r\n";
  if (!answer.sessionId.empty()) {
    bytes += "Set-Cookie: " + std::string(kSimSessionCookie) + "=" + answer.sessionId + "; Path=/\r\n";
  }
  bytes += "Connection: close\r\n";
  if (form == AnswerForm::ContentLength || answer.status != "200 OK") {
    bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n\r\n";
    // The header has announced the full length, so sending half the body leaves the client waiting
    // for bytes that never come before the connection ends.
    if (script.cutMidChunk) {
      bytes += answer.body.substr(0, answer.body.size() / 2);
    } else {
      bytes += answer.body;
    }
  } else {
    bytes += "Transfer-Encoding: chunked\r\n\r\n" + ChunkedBody(answer.body, chunks, script.cutMidChunk);
  }
  std::vector<size_t> cuts;  // where each write after the first starts
  if (script.splitIntoBody) {
    // Two writes, the first ending this many bytes behind the blank line; in chunked form the size
    // line counts among them. A value past the end is held to the full size, which makes the
    // second write empty.
    cuts.push_back(std::min(bytes.size(), bytes.find("\r\n\r\n") + 4 + *script.splitIntoBody));
  } else {
    const size_t pieces = std::max<size_t>(1, std::min(script.pieces, bytes.size()));
    // Rounded up so that no more than `pieces` writes result: 1000 bytes in 3 pieces give a step
    // of 334 and cuts at 334, 668 and 1000.
    const size_t step = (bytes.size() + pieces - 1) / pieces;
    for (size_t at = step; at < bytes.size(); at += step) cuts.push_back(at);
  }
  cuts.push_back(bytes.size());
  size_t from = 0;
  for (size_t cut : cuts) {
    if (from > 0) std::this_thread::sleep_for(std::chrono::milliseconds(script.pieceGapMs));
    if (!SendAll(fd, bytes.substr(from, cut - from))) return;
    from = cut;
  }
  // Let the client read everything before the connection goes.
  ::shutdown(fd, SHUT_WR);
  char sink[256];
  // Ends when the client closes, when it stays quiet for kLingerMs, or when Stop wakes the wait.
  while (WaitFd(fd, kLingerMs) && ::recv(fd, sink, sizeof sink, 0) > 0) {
  }
}

void TaxServerSim::SetUpdateDir(const std::string& dir) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_updateDir = dir;
}

void TaxServerSim::PushDownload(const std::string& name, DownloadFault fault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_downloadFaults[name].push_back(fault);
}

void TaxServerSim::ChangeAfterFetch(const std::string& name, std::string bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_changeAfterFetch[name] = std::move(bytes);
}

size_t TaxServerSim::DownloadsOf(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto it = m_downloads.find(name);
  return it == m_downloads.end() ? 0 : it->second;
}

// The files go out in uneven pieces with pauses, chunked or with a length,
// as a real server behind a slow line would send them.
void TaxServerSim::HandleDownload(int fd, const TaxRequest& request) {
  static const char* const kServed[] = {"ver.txt", "usb_tax_app.bin", "code.rar", "install.rar"};
  const std::string prefix = "/inv/downfile?file=rql";
  // "/inv/downfile?file=rqlver.txt" gives "ver.txt". Any other path gives an empty name, which is
  // not in the list and ends in a 404.
  std::string name = request.path.rfind(prefix, 0) == 0 ? request.path.substr(prefix.size()) : std::string();
  const bool isServed = std::find(std::begin(kServed), std::end(kServed), name) != std::end(kServed);

  std::unique_lock<std::mutex> lock(m_mutex);
  m_received.push_back(request);
  std::optional<DownloadFault> fault;
  if (auto it = m_downloadFaults.find(name); it != m_downloadFaults.end() && !it->second.empty()) {
    fault = it->second.front();
    it->second.pop_front();
  }
  std::string body;
  // An empty `fault` also compares as different from NotFound, so a request without a scripted
  // fault passes this test.
  bool isFound = isServed && !m_updateDir.empty() && fault != DownloadFault::NotFound;
  const std::string path = m_updateDir + "/" + name;
  if (isFound) {
    std::ifstream in(path, std::ios::binary);
    isFound = static_cast<bool>(in);
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Counts requests, not deliveries: a served name that ends in a 404 is counted as well.
  if (isServed) ++m_downloads[name];
  const AnswerForm form = m_form;
  std::optional<std::string> changeTo;
  // A pending change is used once, and by a fetch that found its file and had no fault; otherwise
  // it waits for a later one.
  if (auto it = m_changeAfterFetch.find(name); isFound && !fault && it != m_changeAfterFetch.end()) {
    changeTo = std::move(it->second);
    m_changeAfterFetch.erase(it);
  }
  lock.unlock();

  if (!isFound) {
    SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
    ::shutdown(fd, SHUT_WR);
    return;
  }
  // Alters one byte in the middle and keeps the length, so the damage can be found from the
  // content but not from the size.
  if (fault == DownloadFault::WrongBytes && !body.empty()) body[body.size() / 2] ^= 0x5A;
  std::string head =
      "HTTP/1.1 200 OK\r\nServer: k7sim-taxserver\r\nContent-Type: application/octet-stream\r\n"
      "Connection: close\r\n";
  // A cut body goes out with a Content-Length of the whole file, so the shortfall shows against
  // the announced size.
  const bool isChunked = form == AnswerForm::Chunked && fault != DownloadFault::CutBody;
  head += isChunked ? std::string("Transfer-Encoding: chunked\r\n\r\n")
                    : "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  if (!SendAll(fd, head)) return;
  const size_t sendBytes = fault == DownloadFault::CutBody ? body.size() / 2 : body.size();
  // Three uneven pieces, whatever the size.
  const size_t cuts[] = {sendBytes / 7, sendBytes / 2, sendBytes};
  size_t from = 0;
  for (size_t cut : cuts) {
    // 700 bytes go out as 100, 250 and 350. For a single byte the cuts are 0, 0 and 1, and the
    // empty pieces must be skipped because a chunk of size 0 would end a chunked body early.
    if (cut <= from) continue;
    const std::string piece = body.substr(from, cut - from);
    char size[24];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    const std::string out = isChunked ? size + std::string("\r\n") + piece + "\r\n" : piece;
    if (!SendAll(fd, out)) return;
    from = cut;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (isChunked) SendAll(fd, "0\r\n\r\n");
  ::shutdown(fd, SHUT_WR);
  if (changeTo) {
    // Written after the old bytes have gone out. The same thread serves the next connection, so a
    // later fetch finds the new content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << *changeTo;
  }
}

TaxServerSim::Answer TaxServerSim::Refuse(const std::string& textGbk) const {
  Answer answer;
  answer.body = Frame(0x05, base::text::BytesToHex(textGbk), m_framing);
  return answer;
}

std::string TaxServerSim::SessionIdOf(const std::string& cookie) const {
  const std::string key = std::string(kSimSessionCookie) + "=";
  const size_t at = cookie.find(key);
  if (at == std::string::npos) return {};
  const size_t end = cookie.find(';', at);
  return cookie.substr(at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size());
}

// Builds the regular answer first and lays the script's changes over it, so a handshake step or
// handler has taken effect even when the client sees an HTTP error. The caller must hold m_mutex.
TaxServerSim::Answer TaxServerSim::Respond(TaxRequest& request, TaxScript& script) {
  Answer answer;
  request.isFrameWhole = CheckFrame(request.body, request.frameType, request.payloadHex);
  if (!request.isFrameWhole) {
    answer = Refuse(base::text::Gbk("报文校验错误"));
  } else if (script.refuseGbk) {
    answer = Refuse(*script.refuseGbk);
  } else if (request.frameType == 0x01) {
    answer = OnCardNo(request);
  } else if (request.frameType == 0x03) {
    answer = OnChallengeAnswer(request);
  } else if (request.frameType == 0x06) {
    answer = OnBusiness(request, script);
  } else {
    answer = Refuse(base::text::Gbk("报文类型错误"));
  }
  if (script.httpStatus) {
    answer.status = *script.httpStatus;
    answer.body = "<html>" + *script.httpStatus + "</html>";
  }
  // Replaces the body last of all, so it also wins over the page made for an HTTP status.
  if (script.rawBody) answer.body = *script.rawBody;
  // Changes the cookie that is sent, not the key in m_sessions; a client that returns an id the
  // server never issued has no session.
  if (script.sessionId) answer.sessionId = *script.sessionId;
  if (script.damageCrc && !answer.body.empty()) {
    char& last = answer.body.back();
    // Always yields a different digit. In a regular frame this is the last digit of the CRC, so
    // the check fails while the payload stays intact.
    last = last == '0' ? '1' : '0';
  }
  return answer;
}

TaxServerSim::Answer TaxServerSim::OnCardNo(const TaxRequest& request) {
  const auto card = m_cards.find(request.payloadHex);
  if (request.payloadHex.size() != 16 || card == m_cards.end()) return Refuse(base::text::Gbk("该卡号未登记"));
  TaxSession session;
  session.cardNo = request.payloadHex;
  session.challenge = RandomBytes(kSignatureBytes);
  Answer answer;
  // The counter keeps the ids apart even if the random part were to repeat.
  answer.sessionId = "SIM" + base::text::UIntHex(m_nextSession++, 8) + base::text::BytesToHex(RandomBytes(8));
  answer.body = Frame(0x02, base::text::BytesToHex(session.challenge), m_framing);
  m_sessions[answer.sessionId] = std::move(session);
  return answer;
}

TaxServerSim::Answer TaxServerSim::OnChallengeAnswer(const TaxRequest& request) {
  const auto found = m_sessions.find(SessionIdOf(request.cookie));
  // An empty challenge means it was already answered correctly, so the same answer cannot be used
  // twice. After a wrong answer the challenge stays and the client may try again.
  if (found == m_sessions.end() || found->second.challenge.empty()) return Refuse(base::text::Gbk("会话已失效"));
  TaxSession& session = found->second;
  // The signature follows from the card's secret and the challenge, and the key from the
  // signature. The client proves it holds the secret by encrypting the expected text under that
  // key, without sending either.
  const std::string signature = CardSignature(m_cards[session.cardNo], session.challenge);
  const std::string key = SessionKeyOf(signature);
  std::string cipher;
  std::string plain;
  if (!base::text::HexToBytes(request.payloadHex, cipher) || !Ecb(key, cipher, false, plain) ||
      plain != Pkcs7(ChallengeAnswerOf(signature))) {
    return Refuse(base::text::Gbk("身份认证未通过"));
  }
  session.isVerified = true;
  session.key = key;
  session.challenge.clear();
  Answer answer;
  answer.body = Frame(0x04, "", m_framing);
  return answer;
}

TaxServerSim::Answer TaxServerSim::OnBusiness(TaxRequest& request, TaxScript& script) {
  const auto found = m_sessions.find(SessionIdOf(request.cookie));
  if (found == m_sessions.end() || !found->second.isVerified) return Refuse(base::text::Gbk("身份未认证"));
  TaxSession& session = found->second;
  std::string cipher;
  std::string plain;
  if (!base::text::HexToBytes(request.payloadHex, cipher) || !Ecb(session.key, cipher, false, plain) ||
      !StripPkcs7(plain)) {
    return Refuse(base::text::Gbk("报文解密失败"));
  }
  // 13 bytes: the fixed head at 0 to 7, the command at 8, the payload length at 9 to 12 with its
  // high byte first, and the payload from 13 on.
  const size_t headBytes = kInnerHeadBytes + 1 + kInnerLenBytes;
  if (plain.size() < headBytes || plain.compare(0, kInnerHeadBytes, kInnerHead, kInnerHeadBytes) != 0) {
    return Refuse(base::text::Gbk("报文格式错误"));
  }
  const auto at = [&plain](size_t i) { return uint64_t{static_cast<unsigned char>(plain[i])}; };
  const uint64_t length = (at(9) << 24) | (at(10) << 16) | (at(11) << 8) | at(12);
  // Must match exactly, with no bytes left over: a 20-byte payload needs 33 bytes once the padding
  // is gone. The size check above keeps the subtraction from wrapping.
  if (length != plain.size() - headBytes) return Refuse(base::text::Gbk("报文格式错误"));
  BusinessRequest business;
  business.command = static_cast<uint8_t>(at(8));
  business.payload = plain.substr(headBytes);
  request.command = business.command;
  if (auto scripted = m_commandScripts.find(business.command);
      scripted != m_commandScripts.end() && !scripted->second.empty()) {
    script = std::move(scripted->second.front());
    scripted->second.pop_front();
    if (script.closeWithoutAnswer || script.silent) return {};
    // Respond tested for a refusal before it called this function, so one that arrives with the
    // command's script has to be answered here.
    if (script.refuseGbk) return Refuse(*script.refuseGbk);
  }

  BusinessReply reply;
  const auto handler = m_handlers.find(business.command);
  if (handler == m_handlers.end()) {
    reply = BusinessReply{"67", base::text::Gbk("不支持的业务命令")};
  } else {
    // The handler runs with m_mutex held, so it must not call the simulator's locking methods such
    // as Push or Received; that would deadlock.
    reply = handler->second(business, session);
  }
  std::string answerCipher;
  // The client gets the code, ten zero digits and the data. "65" with "ABCD" makes 16 characters,
  // which the padding extends to 32 bytes, or 64 hex digits in the frame.
  Ecb(session.key, Pkcs7(std::string(script.leadingNuls, '\0') + reply.code + std::string(10, '0') + reply.data), true,
      answerCipher);
  // Removed before framing, so length and CRC agree with the shortened bytes and the client fails
  // at decryption, not at the frame check.
  if (script.cutCiphertext) answerCipher.pop_back();
  Answer answer;
  answer.body = Frame(0x06, base::text::BytesToHex(answerCipher), m_framing);
  return answer;
}

}  // namespace k7sim
