#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace k7wire {

// Request packet: 1B 10, command, flag (00 last, 10 more follow), length
// (payload + 6, big-endian), payload, CRC-16 over everything before it.
// Answer part: status ("OK", "ER", "WT", "NP"), flag (00 last part), length L
// (5 + data bytes), data, CRC-16 over the first L bytes.

enum class AnswerStatus { None, Ok, Er, Wait, NextPacket };

constexpr size_t kAnswerHeaderBytes = 5;
constexpr size_t kRequestHeaderBytes = 6;

// The next-packet request that fetches a further part of an answer.
extern const std::string_view kNextPacketRequest;  // 4E 50 00 05 00 C2 CB (bytes)

// Frames a payload given as hex text (either case). 0 on success, 4 for an
// odd number of digits, 2 for a non-hex digit, 1 when no packet size is set
// and the payload is not empty. `frameHex` is only written on success.
int BuildRequestFrame(uint8_t cmd, std::string_view payloadHex, int packetSize, std::string& frameHex);

// Cuts a request frame (bytes) into the packets it was built from, by their
// own length fields, so a frame is always sent in the steps it was built in.
// A next-packet request and anything unparsable travel as one packet.
std::vector<std::string_view> SplitPackets(std::string_view frame);

AnswerStatus StatusOf(std::string_view answer);

// Length field L of an answer part, 0 when fewer than five bytes arrived.
size_t AnswerLength(std::string_view answer);

// A wait or next-packet answer is recognised by its status alone; on the
// line it takes the seven bytes of a part without data, whatever its length
// field says.
constexpr size_t kStatusOnlyPartBytes = 7;

// Where the next answer part starts in what the line brought: the first byte
// that, with the one after it, spells one of the four statuses (or a last
// byte that may begin one). Bytes before it are strays.
size_t PartStart(std::string_view bytes);

// The bytes the part at the start of `bytes` takes once whole: an OK or ER
// part by its length field, a WT or NP part by its status alone. 0 while
// more must arrive (or when no status starts it).
size_t WholePartBytes(std::string_view bytes);

// True when, past any stray bytes, a whole part has arrived.
bool HasWholePart(std::string_view bytes);

// 0 when the part's length field fits what arrived and its CRC is right,
// -11 otherwise.
int CheckAnswerPart(std::string_view answer);

}  // namespace k7wire
