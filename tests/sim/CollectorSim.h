#pragma once

// A stand-in tax data collector: it speaks the collector's side of the wire
// protocol, keeps the device state its commands imply, and can be told to
// misbehave (wait answers, multi-part answers, damaged CRC, silence, ER
// answers, answers in pieces, delays). It is reached over a pseudo-terminal
// (PtyCollector) or as an in-process HID device (FakeHid); both feed bytes in
// and take timed byte blocks out of the same engine.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SimDevice.h"

namespace k7sim {

struct Request {
  uint8_t cmd = 0;
  std::string payload;                     // bytes of every packet of the request, joined
  size_t packets = 0;                      // how many packets carried it
  std::vector<size_t> packetPayloadBytes;  // payload bytes of each packet, in order
};

struct Reply {
  bool ok = true;
  uint32_t errorCode = 0;
  std::string data;  // bytes after the length field of an OK answer

  static Reply Ok(std::string data = {}) { return Reply{true, 0, std::move(data)}; }
  static Reply Er(uint32_t code) { return Reply{false, code, {}}; }
};

using Handler = std::function<Reply(const Request&, SimDevice&)>;

// A part of the simulator's state, held under its lock for as long as this
// object lives. The serial side answers each request on its own thread under
// the same lock, so a test reads and changes the state through one of these,
// in one expression or a short block that sends nothing over a serial link
// (the answer would wait for the lock). Keep no reference into it beyond
// that: copy what is needed later.
template <typename T>
class Locked {
 public:
  Locked(std::unique_lock<std::recursive_mutex> lock, T& value) : m_lock(std::move(lock)), m_value(value) {}
  T* operator->() const { return &m_value; }
  T& operator*() const { return m_value; }

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
  T& m_value;
};

// How to answer one coming request (the next one, or the next one of `cmd`).
struct Script {
  std::optional<uint8_t> cmd;
  std::optional<Reply> reply;  // instead of what the handler answers
  int waits = 0;               // WT answers before the answer
  int waitGapMs = 30;          // pause after each WT answer
  size_t partBytes = 0;        // data bytes per part; 0: kLongestPartDataBytes
  int erPart = 0;              // this part (1-based) is an ER part instead
  uint32_t erPartCode = 0x00340000;
  int damageCrcPart = 0;  // this part (1-based) carries a wrong CRC
  bool silent = false;    // never answer this request
  size_t chunks = 1;      // the first answer goes out in this many pieces
  int chunkGapMs = 20;
  int delayMs = 0;                   // pause before the answer
  std::optional<std::string> raw;    // bytes sent instead of any built answer
  bool silentAfterHandling = false;  // carry the command out, then never answer
  // Faults in an OK answer's data, applied in this order to what the
  // handler answered:
  int countDelta = 0;        // added to the count field at the data's start
  size_t countBytes = 1;     // that field's width (big-endian)
  size_t cutBytes = 0;       // bytes taken off the end
  size_t trailingBytes = 0;  // bytes of 0xA5 added behind the last field
  // With `partBytes`: every part says more parts follow, and every
  // next-packet request gets one more, without end.
  bool endlessParts = false;
  // The length field this request's WT answers carry instead of 5; the host
  // must not examine it.
  std::optional<uint16_t> waitLength;
  // Bytes sent behind every part of the answer, as a noisy line adds them.
  std::string strayAfterParts;
};

// A block of bytes to send, after waiting `delayMs`.
struct Emission {
  std::string bytes;
  int delayMs = 0;
  bool continues = false;  // more bytes of the previous answer part, not a part of its own
};

// The most data bytes one answer part carries. A longer answer comes in
// parts of this size, each fetched with a next-packet request; a part and its
// header and CRC fit a host's 62000-byte receive buffer.
constexpr size_t kLongestPartDataBytes = 60000;

// Error codes the simulator answers on its own.
constexpr uint32_t kErrUnknownCommand = 0x00FF0000;
constexpr uint32_t kErrBadRequest = 0x000E0000;

// The answer to a request whose payload does not have the form its command
// takes.
inline Reply BadRequest() { return Reply::Er(kErrBadRequest); }

class CollectorSim {
 public:
  CollectorSim();

  // Protocol side: bytes the host sent; answers what the collector sends back.
  std::vector<Emission> Feed(std::string_view bytes);
  // HID side: one output report's 64 data bytes. Padding behind a complete
  // packet is dropped.
  std::vector<Emission> FeedReport(std::string_view data);

  void On(uint8_t cmd, Handler handler);
  // The handler registered for `cmd`, or an empty one. Lets a family share a
  // command code with another family's handler.
  Handler HandlerFor(uint8_t cmd) const;
  void Push(Script script);
  // Called after every request the collector answered, with its state; the
  // simulator program keeps its state file with it.
  void SetAfterRequest(std::function<void(const SimDevice&)> hook);
  // Trickling: the line carries every byte on its own (the serial side
  // writes them one by one), and WT and NP answers carry length fields
  // other than 5. On when the environment sets K7_SIM_TRICKLE to 1.
  void SetTrickle(bool isOn);
  bool Trickles() const;
  void ClearScripts();

  std::vector<Request> Received() const;
  size_t NextPacketRequests() const;
  // The state without the lock: for the simulator program before it serves
  // and for a collector no thread answers from.
  SimDevice& Device() { return m_device; }
  // The state under the lock, while a thread may be answering requests.
  Locked<SimDevice> State() { return {std::unique_lock<std::recursive_mutex>(m_mutex), m_device}; }
  // The lock itself, for a Locked part of the state.
  std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock<std::recursive_mutex>(m_mutex); }
  // A copy of the invoices recorded so far, taken under the lock: the
  // handlers append to the list while a test reads it.
  std::vector<SimInvoice> Invoices() const;

  // Answer frames, built as the collector builds them.
  static std::string AnswerPart(std::string_view status, uint8_t flag, std::string_view data);
  static std::string ErPart(uint32_t code, uint8_t flag = 0);
  // A WT or NP answer whose length field says `length`; its CRC covers the
  // five bytes before it.
  static std::string StatusPart(std::string_view status, uint16_t length);

 private:
  std::vector<Emission> ParseLocked(bool dropPadding);
  std::vector<Emission> DispatchLocked(const Request& request);
  std::optional<Script> TakeScriptLocked(uint8_t cmd);

  // Recursive: a test may name the state twice in one expression.
  mutable std::recursive_mutex m_mutex;
  std::string m_input;
  Request m_pending;
  bool m_havePending = false;
  std::deque<std::string> m_parts;  // further parts, fetched by next-packet requests
  std::string m_endlessPart;        // answered to every next-packet request once m_parts ran out
  std::deque<Script> m_scripts;
  std::map<uint8_t, Handler> m_handlers;
  std::function<void(const SimDevice&)> m_afterRequest;
  std::vector<Request> m_received;
  size_t m_npRequests = 0;
  bool m_trickle = false;
  SimDevice m_device;
};

// Every command family registers its handlers here.
void RegisterHandlers(CollectorSim& sim);

}  // namespace k7sim
