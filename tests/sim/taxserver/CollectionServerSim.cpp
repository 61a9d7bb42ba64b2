/*
 * Runs a scripted TCP endpoint for tests on one background thread. Start binds a loopback port and
 * launches Serve, which accepts one client at a time and passes it to Handle. Handle collects a
 * request frame, stores what Parse makes of it, then takes the next queued script to shape its
 * reply. The script queue and the received list are shared with the caller's thread under m_mutex.
 * Stop ends the thread before it closes the listening socket, and the destructor calls it.
 */
#include "CollectionServerSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace k7sim {
namespace {

// Big-endian: 01 02 gives 258. Callers must have checked that at + width lies inside b; a width
// above 4 would lose the leading bytes.
uint32_t Be(const std::string& b, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Packed decimal digits: each byte two digits, high nibble first.
std::string Digits(const std::string& b, size_t at, size_t width) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < width; ++i) {
    const auto c = static_cast<uint8_t>(b[at + i]);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

std::string RightTrimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

// The record's fields at their offsets: a 278-byte head, 113-byte lines.
constexpr size_t kHead = 278;
constexpr size_t kLine = 113;

// `at` is the record body, behind the marker and length bytes. held must be exactly the head plus
// the lines counted in byte 277: two lines need 278 + 2 * 113 = 504. Head bytes 33 to 46 and 251
// to 269 are passed over.
bool ParseRecord(const std::string& b, size_t at, size_t held, CJRecord& r) {
  if (held < kHead) return false;
  r.timeHex = Digits(b, at, 4);
  r.kind = static_cast<uint8_t>(b[at + 4]);
  r.invCode = Digits(b, at + 5, 10);
  r.invNo = Be(b, at + 15, 4);
  r.moneyFen = Be(b, at + 19, 4);
  r.checkCode = Digits(b, at + 23, 10);
  r.oldInvNo = Be(b, at + 47, 4);
  r.customer = RightTrimmed(b.substr(at + 51, 200));
  r.sendDay14 = Digits(b, at + 270, 7);
  const size_t m = static_cast<uint8_t>(b[at + 277]);
  if (held != kHead + kLine * m) return false;
  for (size_t k = 0; k < m; ++k) {
    const size_t l = at + kHead + kLine * k;
    CJLine line;
    line.zeros = b.substr(l, 20);
    line.name = RightTrimmed(b.substr(l + 20, 80));
    line.numDec = static_cast<uint8_t>(b[l + 100]);
    line.num = Be(b, l + 101, 3);
    line.priceFen = Be(b, l + 104, 4);
    line.moneyFen = Be(b, l + 108, 4);
    line.taxItemIndex = static_cast<uint8_t>(b[l + 112]);
    r.lines.push_back(line);
  }
  return true;
}

}  // namespace

CollectionServerSim::~CollectionServerSim() { Stop(); }

// Call Stop before a second Start: assigning to a thread that is still joinable terminates the
// process.
bool CollectionServerSim::Start() {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) return false;
  int one = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname below reads it back before the thread
  // starts, so Port() is right once Start returns true.
  addr.sin_port = 0;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listenFd, 8) != 0) {
    ::close(m_listenFd);
    m_listenFd = -1;
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  m_stop = false;
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void CollectionServerSim::Stop() {
  // The flag makes Serve leave its loop, and the socket is closed only after the join, when no
  // poll can still use the descriptor. A request in progress can delay the join by seconds.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_listenFd >= 0) ::close(m_listenFd);
  m_listenFd = -1;
}

void CollectionServerSim::Push(CJScript script) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_scripts.push_back(std::move(script));
}

std::vector<CJRequest> CollectionServerSim::Received() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_received;
}

void CollectionServerSim::Serve() {
  while (!m_stop) {
    pollfd pfd{m_listenFd, POLLIN, 0};
    // The 50 ms limit lets an idle loop notice m_stop.
    if (::poll(&pfd, 1, 50) != 1) continue;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++m_connections;
    Handle(fd);
    ::close(fd);
  }
}

// With two data bytes the count is 5 + 2 = 7 and the frame has 8 bytes: OK with code 0 gives 4F 4B
// 00 00 07 00 00 03.
std::string CollectionServerSim::Answer(bool isError, uint8_t errorCode, size_t dataBytes) {
  std::string a = isError ? "ER" : "OK";
  a += '\0';
  // Count, then two data bytes: a reserved one and the error code.
  std::string data = std::string(1, '\0') + std::string(1, static_cast<char>(errorCode));
  if (dataBytes > data.size()) data.resize(dataBytes, '\x11');
  const size_t before = 5 + data.size();
  a += static_cast<char>(before >> 8);
  a += static_cast<char>(before & 0xFF);
  a += data;
  uint8_t x = 0;
  for (char c : a) x ^= static_cast<uint8_t>(c);
  a += static_cast<char>(x);
  return a;
}

// Every early return leaves isParsed false but keeps what was read so far, including the records
// before a bad one.
CJRequest CollectionServerSim::Parse(const std::string& b) {
  CJRequest r;
  r.bytesSeen = b.size();
  if (b.size() < 8) return r;
  r.command = static_cast<uint8_t>(b[2]);
  r.lengthField = Be(b, 3, 2);
  // The length field counts the 5 bytes before the payload but not the XOR and two tail bytes,
  // hence lengthField + 3 below. That size test also stands before the reads at 5 + payload, so a
  // short frame is not indexed past its end.
  const size_t payload = r.lengthField >= 5 ? r.lengthField - 5 : 0;
  uint8_t x = 0;
  for (size_t i = 0; i < 5 + payload && i < b.size(); ++i) x ^= static_cast<uint8_t>(b[i]);
  r.isFrameWhole = static_cast<uint8_t>(b[0]) == 0x2B && static_cast<uint8_t>(b[1]) == 0x20 &&
                   b.size() == r.lengthField + 3 && static_cast<uint8_t>(b[5 + payload]) == x &&
                   b[6 + payload] == 0x13 && b[7 + payload] == 0x10;
  if (!r.isFrameWhole || payload < 10) return r;
  r.macNo = Digits(b, 5, 8);
  r.count = static_cast<int>(Be(b, 13, 2));
  size_t at = 15;
  const size_t end = 5 + payload;
  while (at < end) {
    if (static_cast<uint8_t>(b[at]) != 0xAA || end - at < 4) return r;
    CJRecord rec;
    rec.lengthField = Be(b, at + 1, 2);
    // The record runs to its XOR byte, which is the last byte before the
    // next 0xAA of a record head or the payload's end; find it by parsing
    // the head: 278 bytes and its line count.
    if (end - at < 3 + kHead) return r;
    const size_t m = static_cast<uint8_t>(b[at + 3 + 277]);
    rec.bytesHeld = kHead + kLine * m;
    if (end - at < 4 + rec.bytesHeld) return r;
    uint8_t rx = 0;
    // The sum runs over the claimed length, capped at the bytes held, so a wrong length can fail
    // the check without ending the parse.
    for (size_t i = 0; i < rec.lengthField && i < rec.bytesHeld; ++i) rx ^= static_cast<uint8_t>(b[at + 3 + i]);
    rec.isCheckOk = rx == static_cast<uint8_t>(b[at + 3 + rec.bytesHeld]);
    if (!ParseRecord(b, at + 3, rec.bytesHeld, rec)) return r;
    r.records.push_back(rec);
    at += 4 + rec.bytesHeld;
  }
  r.isParsed = static_cast<int>(r.records.size()) == r.count;
  return r;
}

void CollectionServerSim::Handle(int fd) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  char buf[8192];
  while (std::chrono::steady_clock::now() < deadline) {
    // Five bytes must be there before the length field at 3 and 4 can be read. On timeout or a
    // closed connection, whatever arrived is still stored and the script still runs.
    if (got.size() >= 5 && got.size() >= Be(got, 3, 2) + 3u) break;
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 50) != 1) continue;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  CJScript script;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stored before any reply goes out, so a client that has its answer can already be found in
    // Received(). With no script queued, the default one answers OK with code 0.
    m_received.push_back(Parse(got));
    if (!m_scripts.empty()) {
      script = m_scripts.front();
      m_scripts.pop_front();
    }
  }
  if (script.silent) {
    // Keep the connection open until the client gives up and closes it.
    for (int i = 0; i < 200 && !m_stop; ++i) {
      pollfd pfd{fd, POLLIN, 0};
      if (::poll(&pfd, 1, 50) == 1 && ::recv(fd, buf, sizeof buf, 0) <= 0) break;
    }
    return;
  }
  if (script.hangUp) return;
  // The explicit size 7 keeps the zero bytes, where a plain C string would end.
  std::string answer = script.garbage ? std::string("XX\0\0\x06\x00\x3a", 7)
                                      : Answer(script.isError, script.errorCode, script.dataBytes);
  if (script.damageCheck) answer.back() = static_cast<char>(answer.back() ^ 0x5A);
  size_t at = 0;
  // Pieces of 3 and 2 split an 8-byte answer into writes of 3, 2 and the last 3. MSG_NOSIGNAL
  // keeps a client that has closed from raising SIGPIPE.
  for (size_t piece : script.pieces) {
    if (at >= answer.size()) break;
    const size_t n = std::min(piece, answer.size() - at);
    ::send(fd, answer.data() + at, n, MSG_NOSIGNAL);
    at += n;
    std::this_thread::sleep_for(std::chrono::milliseconds(script.pieceGapMs));
  }
  if (at < answer.size()) ::send(fd, answer.data() + at, answer.size() - at, MSG_NOSIGNAL);
  // Let the client read before the close.
  pollfd pfd{fd, POLLIN, 0};
  ::poll(&pfd, 1, 1000);
}

}  // namespace k7sim
