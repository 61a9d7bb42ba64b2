#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SessionState.h"

// Unit Common's shared routines that need no user interface: text cutting,
// amounts in words, rounding, code grouping, reachability, local addresses,
// the serial port list and the hex helpers of the server protocols. The
// message boxes and ShowFormModal live in the user-interface seam.
namespace desk {

// --- Texts in GBK: a double-byte character is a lead byte 0x81-0xFE and a
// trail byte 0x40-0xFE (not 0x7F); lengths and positions count bytes.

// True when the text ends on a character boundary, that is when cutting right
// after it splits no double-byte character.
bool IsWholeDBCS(std::string_view Text);

// Moves the first Count bytes of S into Head, one byte more when the cut
// would split a double-byte character, so Head never ends inside a
// character; Head may then hold Count + 1 bytes.
void TakeHeadDBCS(int Count, std::string& S, std::string& Head);
void TakeHeadDBCS2(std::string& S, int Count, std::string& Head);
// The same, one byte fewer instead of more: Head never exceeds Count bytes.
// For fixed-width fields and columns, which a longer head would overrun.
void TakeHeadWithin(int Count, std::string& S, std::string& Head);

// --- Amounts (yuan, double).

// The amount in Chinese capital numerals with 元/角/分 or 元整, the sign
// dropped; led by "(退)" in red-letter mode (the invoice being issued's, or
// the one given). Zero gives an empty text.
void MoneyToChinese(std::string& Result, double Amount, const IssuingInvoice& invoice);
void MoneyToChinese(std::string& Result, double Amount, bool isRedLetter);

// X rounded half away from zero to -Digits decimals (the program passes -2).
// The decision is taken on the decimal digits of X as it is written (its
// shortest round-trip form), so 1.005 gives 1.01 and 2.675 gives 2.68 on every
// platform, whatever the binary value lies next to.
double RoundHalfUp(int8_t Digits, double X);

// An amount in yuan as whole fen, rounded half away from zero: 9.99 yuan is
// 999 fen, never 998.
int64_t YuanToFen(double yuan);

// --- Codes.

// The invoice code test invoices carry; no roll has it.
constexpr char kTestInvoiceCode[] = "999999999999";

// Out = Code filled with "0" on the left to 20 digits, as five groups of four
// separated by one blank; a longer code keeps its first 20 digits.
void Group4Digits(const std::string& Code, std::string& Out);

// X = the XOR of the N bytes that Hex spells (2N digits, counted up to its
// first NUL). 0 on success; 1 when the length is not 2N or N is 0 (X is 0);
// 2 when a character is not a hex digit.
int XorCheckHex(std::string_view Hex, uint16_t N, uint8_t& X);

// Text = the bytes that Hex spells, NUL bytes kept except those at the start.
// 0 on success, -3 for an empty or odd-length Hex, 2 for a non-hex digit
// (Text is then unchanged).
int HexToText(std::string_view Hex, std::string& Text);

// --- Host and system.

// The port tried when echo sockets are not allowed and a caller names none.
constexpr int kReachDefaultPort = 80;
// How long the reachability check waits for its answer.
constexpr int kReachTimeoutMs = 500;

// True when Host answers within kReachTimeoutMs, and the answer came neither
// from "0.0.0.0" nor from one of this host's own addresses (a local interface
// answering for an unreachable network is no answer from the host).
bool PingHost(const std::string& Host, int tcpPort = kReachDefaultPort);

// This host's IPv4 addresses in dotted form.
std::vector<std::string> GetLocalIPs();

// Adds "COMn" for every USB serial adapter present, in port order, numbered
// through the same port map as the collector link. False when the system's
// device list cannot be read.
bool ListSerialPorts(std::vector<std::string>& List);

// Leaves OSName as it is: the program runs on none of the families it names.
void GetOSName();

// --- The invoice being built.

// Empties the seventeen texts and the flag of an invoice record and the
// twelve texts of its first N item lines; the line list keeps its length.
template <typename RecordIn>
void ClearRecordIn(RecordIn& record, int N) {
  for (auto* text : {&record.OldInvNo, &record.OldInvCode, &record.UserDTLNO, &record.Customer, &record.Memo,
                     &record.UserName, &record.LineCount, &record.CustomerID, &record.String9, &record.String10,
                     &record.FromAddr, &record.ToAddr, &record.YBF, &record.BZ, &record.HTNo, &record.RQ,
                     &record.MYFS, &record.IssueFlag}) {
    text->clear();
  }
  const size_t count = N > 0 ? static_cast<size_t>(N) : 0;
  for (size_t i = 0; i < count && i < record.Lines.size(); ++i) {
    auto& line = record.Lines[i];
    for (auto* text : {&line.ItemName, &line.NumDec, &line.ItemNum, &line.TaxItemIndex, &line.ItemMoney,
                       &line.ItemPrice, &line.ItemCode, &line.ProductNo, &line.DtlString2, &line.ItemUnit,
                       &line.ItemNameFull, &line.Discount}) {
      text->clear();
    }
  }
}

// --- Printer checks of the entry forms, constant by design.
bool StubTrue(int& Flag);
bool StubTrueEmpty(std::string& Text, int& Count);
bool StubFalse(const std::string& Code, const std::string& Number);

}  // namespace desk
