#pragma once

// The collector's device and card data, self-tests, card pass-through,
// firmware and data transfer: command codes, request builders and answer
// decoders. Decoders take the answer's data (hex text from character 11) and
// answer 0, -1 (a text field that does not decode) or -3 (any other field
// that does not decode); fields decoded before a failure stay filled.

#include <cstdint>
#include <string>
#include <string_view>

#include "K7K8Link.h"
#include "K7K8LinkStatus.h"

namespace k7cmd {

// Command codes of the family.
constexpr uint8_t kCmdGetMacInfo = 0x20;
constexpr uint8_t kCmdSetMacInfo = 0x21;
constexpr uint8_t kCmdReadMacData = 0x22;
constexpr uint8_t kCmdGetMacData = 0x37;
constexpr uint8_t kCmdGetTaxItem = 0x39;
constexpr uint8_t kCmdSetTime = 0x3B;
constexpr uint8_t kCmdGetMacStatus = 0x41;
constexpr uint8_t kCmdGetSoftVer = 0x4A;
constexpr uint8_t kCmdGetUserMacTime = 0x60;
constexpr uint8_t kCmdCheckMySelf = 0x65;
constexpr uint8_t kCmdSetDateTime = 0x6D;
constexpr uint8_t kCmdCheckCPU = 0x6E;
constexpr uint8_t kCmdCheckROM = 0x6F;
constexpr uint8_t kCmdCheckRAM = 0x70;
constexpr uint8_t kCmdCheckFlash = 0x71;
constexpr uint8_t kCmdCheckCycle = 0x72;
constexpr uint8_t kCmdGetCurrUserInfo = 0x83;
constexpr uint8_t kCmdGetDateTime = 0x87;
constexpr uint8_t kCmdGetUserDetail = 0x90;
constexpr uint8_t kCmdGetUserCardFCI = 0x99;
constexpr uint8_t kCmdTestUsb = 0x9C;
constexpr uint8_t kCmdTestUcard = 0x9D;
constexpr uint8_t kCmdTestScard = 0x9E;
constexpr uint8_t kCmdTestBatt = 0x9F;
constexpr uint8_t kCmdTestReport = 0xA0;
constexpr uint8_t kCmdSendResetCmd = 0xA2;
constexpr uint8_t kCmdSendAPDUCmd = 0xA3;
constexpr uint8_t kCmdCardTurnOn = 0xA4;
constexpr uint8_t kCmdCardTurnOff = 0xA5;
constexpr uint8_t kCmdTestPort = 0xAD;
constexpr uint8_t kCmdUpdateSoftWare = 0xAE;
constexpr uint8_t kCmdUpdateSoftFromFile = 0xAF;
constexpr uint8_t kCmdImportData = 0xB0;
constexpr uint8_t kCmdExportData = 0xB1;
constexpr uint8_t kCmdSetConnType = 0xB7;
constexpr uint8_t kCmdGetConnType = 0xB8;
constexpr uint8_t kCmdTestNetCard = 0xBA;
constexpr uint8_t kCmdLoadZK = 0xC2;
constexpr uint8_t kCmdLoadZKFromFile = 0xC3;

// The character library travels in packets of this many payload bytes,
// whatever the link.
constexpr int kCharLibraryPacketSize = 2048;

// Tax items beyond this many are not carried by the collector's answer.
constexpr size_t kMaxTaxItems = 20;

// ---- request builders: false when the arguments cannot form the payload ----

// True for a hex text the framing takes as it is: even length, hex digits.
bool IsHexText(std::string_view hex);
// "YYMMDDhhmmss" as six BCD bytes.
bool BuildDateTimePayload(TDateTime value, std::string& payloadHex);
// The low byte of the value.
std::string BuildConnTypePayload(int connType);
// Index as one byte (0..255), then A and B as they are.
bool BuildReadMacDataPayload(int index, std::string_view a, std::string_view b, std::string& payloadHex);

// ---- answer decoders ----

int DecodeUserMacTime(std::string_view dataHex, TUserMacTime& out);
int DecodeCurrUserInfo(std::string_view dataHex, TCurrentUserInfo& out);
int DecodeMacData(std::string_view dataHex, TMacData& out);
int DecodeTaxItems(std::string_view dataHex, TTaxItem& out);
// Only the count and entries; the caller zeroes Count when the answer came.
int DecodeUserDetail(std::string_view dataHex, TUserDetail& out);
int DecodeFlashUsage(std::string_view dataHex, TFlashUsage& out);
int DecodeDateTime(std::string_view dataHex, TDateTime& out);
// The first byte as its two hex digits read as a decimal number (0x25 is 25).
int DecodeDecimalByte(std::string_view dataHex, int& out);
int DecodeByte(std::string_view dataHex, int& out);
// The first `bytes` bytes as their hex digits.
int DecodeLeadingHex(std::string_view dataHex, size_t bytes, std::string& out);

}  // namespace k7cmd
