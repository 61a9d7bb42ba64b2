/*
 * Plays the collector's side of the link in memory: bytes go in, and a list of timed pieces of the
 * answer comes out. ParseLocked cuts the input into packets and joins those of one request;
 * DispatchLocked then lets a script or the command's handler answer and splits the result into
 * parts. The first part is sent at once, the others wait in m_parts until next-packet requests
 * fetch them. Scripts pushed beforehand bend single answers. One mutex guards the state, and
 * methods ending in Locked expect the caller to hold it.
 */
#include "CollectorSim.h"

#include <cstdlib>

#include "text/Crc16.h"

namespace k7sim {
namespace {

// char may be signed; without the cast, bytes from 0x80 up would turn negative in comparisons and
// shifts.
uint8_t Byte(std::string_view s, size_t i) { return static_cast<uint8_t>(s[i]); }

// The checksum covers the whole frame so far and is appended high byte first.
std::string WithCrc(std::string frame) {
  uint16_t crc = base::text::Crc16(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
  frame += static_cast<char>(crc >> 8);
  frame += static_cast<char>(crc & 0xFF);
  return frame;
}

void DamageCrc(std::string& part) {
  if (!part.empty()) part.back() = static_cast<char>(part.back() ^ 0x5A);
}

// Falsifies an answer's data in a fixed order: first the leading count, then the length, then
// extra bytes. The checksum is added later, so the frame itself stays valid.
void MangleData(const Script& script, std::string& data) {
  if (script.countDelta != 0 && data.size() >= script.countBytes) {
    uint64_t count = 0;
    for (size_t i = 0; i < script.countBytes; ++i) count = count << 8 | Byte(data, i);
    // A negative delta becomes its two's complement, so adding it subtracts. With two count bytes,
    // 00 05 and a delta of -1 give 00 04.
    count += static_cast<uint64_t>(static_cast<int64_t>(script.countDelta));
    // Writes the count back from its last byte to its first; what does not fit into countBytes is
    // lost, so 00 00 less 1 becomes FF FF.
    for (size_t i = script.countBytes; i-- > 0; count >>= 8) data[i] = static_cast<char>(count & 0xFF);
  }
  // Cutting as much as there is, or more, leaves empty data instead of letting the unsigned
  // subtraction wrap.
  data.resize(script.cutBytes < data.size() ? data.size() - script.cutBytes : 0);
  data.append(script.trailingBytes, '\xA5');
}

}  // namespace

// Length fields of WT and NP answers while trickling: none of them says 5.
constexpr uint16_t kTrickleWaitLength = 0;
constexpr uint16_t kTrickleNextPacketLength = 0xFFFF;

CollectorSim::CollectorSim() {
  RegisterHandlers(*this);
  const char* trickle = std::getenv("K7_SIM_TRICKLE");
  // Only the exact value "1" switches trickling on; SetTrickle can change it afterwards.
  m_trickle = trickle && std::string_view(trickle) == "1";
}

void CollectorSim::SetTrickle(bool isOn) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_trickle = isOn;
}

bool CollectorSim::Trickles() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_trickle;
}

// Writes the given length as it stands, whether or not it fits the frame. AnswerPart works its
// length out instead.
std::string CollectorSim::StatusPart(std::string_view status, uint16_t length) {
  std::string part(status.substr(0, 2));
  part += '\0';
  part += static_cast<char>(length >> 8);
  part += static_cast<char>(length & 0xFF);
  return WithCrc(std::move(part));
}

std::string CollectorSim::AnswerPart(std::string_view status, uint8_t flag, std::string_view data) {
  // The 5 covers two status characters, the flag and the two length bytes; the checksum is not
  // counted. Four bytes of data therefore give a length of 9.
  size_t len = 5 + data.size();
  std::string part(status.substr(0, 2));
  part += static_cast<char>(flag);
  part += static_cast<char>((len >> 8) & 0xFF);
  part += static_cast<char>(len & 0xFF);
  part.append(data);
  return WithCrc(std::move(part));
}

std::string CollectorSim::ErPart(uint32_t code, uint8_t flag) {
  std::string data;
  // Sends the code high byte first: 0x00340000 goes out as 00 34 00 00.
  for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((code >> shift) & 0xFF);
  return AnswerPart("ER", flag, data);
}

void CollectorSim::On(uint8_t cmd, Handler handler) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_handlers[cmd] = std::move(handler);
}

Handler CollectorSim::HandlerFor(uint8_t cmd) const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // Returns a copy, or an empty handler when the command has none, so the caller must test it
  // before calling.
  auto it = m_handlers.find(cmd);
  return it == m_handlers.end() ? Handler() : it->second;
}

void CollectorSim::SetAfterRequest(std::function<void(const SimDevice&)> hook) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_afterRequest = std::move(hook);
}

void CollectorSim::Push(Script script) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_scripts.push_back(std::move(script));
}

void CollectorSim::ClearScripts() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_scripts.clear();
}

std::vector<Request> CollectorSim::Received() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // Copied under the lock, so a test can read the list while another thread feeds bytes.
  return m_received;
}

size_t CollectorSim::NextPacketRequests() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_npRequests;
}

std::vector<SimInvoice> CollectorSim::Invoices() const {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  return m_device.taxControl.invoices;
}

std::vector<Emission> CollectorSim::Feed(std::string_view bytes) {
  // The mutex is recursive, so a handler or hook that runs during parsing may call the simulator
  // again from the same thread.
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  // Input is collected across calls: an incomplete packet stays here until a later call brings the
  // rest.
  m_input.append(bytes);
  return ParseLocked(false);
}

std::vector<Emission> CollectorSim::FeedReport(std::string_view data) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  m_input.append(data);
  return ParseLocked(true);
}

std::vector<Emission> CollectorSim::ParseLocked(bool dropPadding) {
  std::vector<Emission> out;
  bool parsedOne = false;
  for (;;) {
    // Resynchronise on the next start mark; stray bytes are dropped.
    size_t start = 0;
    while (start < m_input.size() && Byte(m_input, start) != 0x1B && Byte(m_input, start) != 0x4E) ++start;
    m_input.erase(0, start);
    // Both bytes of a start mark are needed to tell the two kinds of packet apart.
    if (m_input.size() < 2) break;
    if (Byte(m_input, 0) == 0x4E) {
      if (Byte(m_input, 1) != 0x50) {
        // Drops just this byte, because the next one may begin a real packet.
        m_input.erase(0, 1);
        continue;
      }
      if (m_input.size() < 7) break;
      m_input.erase(0, 7);
      parsedOne = true;
      ++m_npRequests;
      // Waiting parts go out in order, one for each request. An endless part is repeated without
      // being used up, and with nothing to send the answer is an error.
      if (!m_parts.empty()) {
        out.push_back({m_parts.front(), 0});
        m_parts.pop_front();
      } else if (!m_endlessPart.empty()) {
        out.push_back({m_endlessPart, 0});
      } else {
        out.push_back({ErPart(kErrBadRequest), 0});
      }
      continue;
    }
    if (Byte(m_input, 1) != 0x10) {
      m_input.erase(0, 1);
      continue;
    }
    if (m_input.size() < 6) break;
    // The length counts the six header bytes and the payload but not the checksum: two payload
    // bytes give 8, and the packet takes 10 bytes.
    size_t len = static_cast<size_t>(Byte(m_input, 4)) << 8 | Byte(m_input, 5);
    // Such a length cannot even hold the header, and len - 6 below would wrap. Only the mark is
    // dropped, and the search goes on behind it.
    if (len < 6) {
      m_input.erase(0, 2);
      continue;
    }
    if (m_input.size() < len + 2) break;
    std::string packet = m_input.substr(0, len + 2);
    m_input.erase(0, len + 2);
    parsedOne = true;
    uint16_t crc = base::text::Crc16(reinterpret_cast<const uint8_t*>(packet.data()), len);
    if (crc != (Byte(packet, len) << 8 | Byte(packet, len + 1))) {
      // A damaged packet also throws away the packets joined so far, so the sender has to start
      // the request again.
      m_havePending = false;
      out.push_back({ErPart(kErrBadRequest), 0});
      continue;
    }
    // The first packet sets the command; later ones only add their payload.
    if (!m_havePending) {
      m_pending = Request{Byte(packet, 2), {}, 0};
      m_havePending = true;
    }
    m_pending.payload.append(packet, 6, len - 6);
    ++m_pending.packets;
    m_pending.packetPayloadBytes.push_back(len - 6);
    // This flag says that more packets follow. Each of them is acknowledged with NP, and the
    // request is handled once a packet without the flag arrives.
    if (Byte(packet, 3) == 0x10) {
      out.push_back({m_trickle ? StatusPart("NP", kTrickleNextPacketLength) : AnswerPart("NP", 0, {}), 0});
      continue;
    }
    m_havePending = false;
    std::vector<Emission> answer = DispatchLocked(m_pending);
    // Runs after the command has been handled, with the lock still held.
    if (m_afterRequest) m_afterRequest(m_device);
    out.insert(out.end(), answer.begin(), answer.end());
  }
  // An HID report carries one packet at most; what follows it is padding.
  if (dropPadding && parsedOne) m_input.clear();
  return out;
}

std::optional<Script> CollectorSim::TakeScriptLocked(uint8_t cmd) {
  for (auto it = m_scripts.begin(); it != m_scripts.end(); ++it) {
    // Takes the oldest script that names this command or names none. It is removed, so it bends
    // one request; scripts for other commands keep their place.
    if (!it->cmd || *it->cmd == cmd) {
      Script s = *it;
      m_scripts.erase(it);
      return s;
    }
  }
  return std::nullopt;
}

std::vector<Emission> CollectorSim::DispatchLocked(const Request& request) {
  m_received.push_back(request);
  // A new request ends the previous answer; otherwise a later next-packet request would fetch
  // parts that belong to the old one.
  m_parts.clear();
  m_endlessPart.clear();
  Script script = TakeScriptLocked(request.cmd).value_or(Script{});
  std::vector<Emission> out;
  // The request has been recorded, but no handler runs, so the device stays as it was.
  if (script.silent) return out;

  std::optional<uint16_t> waitLength = script.waitLength;
  // A length given by the script goes before the trickle setting. With neither, WT is built as a
  // normal answer with its true length.
  if (!waitLength && m_trickle) waitLength = kTrickleWaitLength;
  for (int i = 0; i < script.waits; ++i) {
    out.push_back({waitLength ? StatusPart("WT", *waitLength) : AnswerPart("WT", 0, {}),
                   i == 0 ? script.delayMs : script.waitGapMs});
  }
  // The delay is spent once. With a delay of 100, a gap of 20 and two waits, the pieces carry 100,
  // 20 and then 20 for the answer.
  int firstDelay = script.waits > 0 ? script.waitGapMs : script.delayMs;

  if (script.raw) {
    out.push_back({*script.raw, firstDelay});
    return out;
  }

  Reply reply;
  // A scripted reply takes the handler's place, so the command has no effect on the device.
  if (script.reply) {
    reply = *script.reply;
  } else if (auto h = m_handlers.find(request.cmd); h != m_handlers.end()) {
    reply = h->second(request, m_device);
  } else {
    reply = Reply::Er(kErrUnknownCommand);
  }
  // The device has acted on the command; only its answer is lost.
  if (script.silentAfterHandling) return out;

  // Error answers are left as they are, since their data is the error code.
  if (reply.ok) MangleData(script, reply.data);

  std::vector<std::string> parts;
  if (!reply.ok) {
    parts.push_back(ErPart(reply.errorCode));
  } else if (script.endlessParts && script.partBytes > 0) {
    std::string data = reply.data.substr(0, script.partBytes);
    // Pads short data to the full part size. Flag 1 announces another part, and the same one is
    // then served for each next-packet request.
    data.resize(script.partBytes, '\x5A');
    parts.push_back(AnswerPart("OK", 1, data));
    m_endlessPart = parts.back();
  } else {
    // An answer longer than one part goes in parts of that size: a part's
    // length field never wraps.
    const size_t partBytes = script.partBytes > 0 ? script.partBytes : kLongestPartDataBytes;
    if (reply.data.size() <= partBytes) {
      parts.push_back(AnswerPart("OK", 0, reply.data));
    } else {
      for (size_t pos = 0; pos < reply.data.size(); pos += partBytes) {
        // 250 bytes in parts of 100 give 100, 100 and 50 with flags 1, 1 and 0. With exactly 200
        // bytes the second part is already the last, so no empty part follows.
        bool last = pos + partBytes >= reply.data.size();
        parts.push_back(AnswerPart("OK", last ? 0 : 1, std::string_view(reply.data).substr(pos, partBytes)));
      }
    }
  }
  // Parts are counted from 1 here, and 0 or a number beyond the last part changes nothing. The
  // parts behind the error are dropped.
  if (script.erPart >= 1 && static_cast<size_t>(script.erPart) <= parts.size()) {
    parts[static_cast<size_t>(script.erPart) - 1] = ErPart(script.erPartCode);
    parts.resize(static_cast<size_t>(script.erPart));
  }
  // Done after the error part is put in, so that one can be damaged as well.
  if (script.damageCrcPart >= 1 && static_cast<size_t>(script.damageCrcPart) <= parts.size()) {
    DamageCrc(parts[static_cast<size_t>(script.damageCrcPart) - 1]);
  }

  const std::string& first = parts.front();
  size_t chunks = script.chunks < 1 ? 1 : script.chunks;
  // Rounds up so that no bytes are left over: 10 bytes in 3 chunks give a step of 4 and pieces of
  // 4, 4 and 2.
  size_t step = (first.size() + chunks - 1) / chunks;
  for (size_t pos = 0, i = 0; pos < first.size(); pos += step, ++i) {
    out.push_back({first.substr(pos, step), i == 0 ? firstDelay : script.chunkGapMs, i > 0});
  }
  if (!script.strayAfterParts.empty()) {
    out.push_back({script.strayAfterParts, 0, true});
    // Starts at 1 because the first part has already gone out. The stray bytes come after a part's
    // checksum and are not covered by it.
    for (size_t i = 1; i < parts.size(); ++i) parts[i] += script.strayAfterParts;
  }
  for (size_t i = 1; i < parts.size(); ++i) m_parts.push_back(parts[i]);
  return out;
}

}  // namespace k7sim
