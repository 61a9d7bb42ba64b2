#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/GbkText.h"
#include "core/Money.h"
#include "core/SessionState.h"

// Unit Common's shared routines that need no user interface: code grouping,
// the hex helpers of the server protocols, reachability, local addresses, the
// serial port list and the invoice record's reset. Its GBK text cutting and
// its amount routines have their own files, included here for the unit's
// callers; the message boxes and ShowFormModal live in the user-interface
// seam.
namespace desk {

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
// Adds "COMn" for every serial port the collector may be on, in port order:
// the built-in ports and USB adapters present, and the ports K7_COM<n> (or a
// port override) names whose node is there, such as a pseudo-terminal. False
// when the system's device list cannot be read; the named ports are added
// all the same.
bool ListAllSerialPorts(std::vector<std::string>& List);

// Leaves OSName as it is: the program runs on none of the families it names.
void GetOSName();

// --- The invoice being built.

// Empties the seventeen texts and the flag of an invoice record and the
// twelve texts of its first N item lines; the line list keeps its length.
template <typename RecordIn>
void ClearRecordIn(RecordIn& record, int N) {
  for (auto* text :
       {&record.OldInvNo, &record.OldInvCode, &record.UserDTLNO, &record.Customer, &record.Memo, &record.UserName,
        &record.LineCount, &record.CustomerID, &record.String9, &record.String10, &record.FromAddr, &record.ToAddr,
        &record.YBF, &record.BZ, &record.HTNo, &record.RQ, &record.MYFS, &record.IssueFlag}) {
    text->clear();
  }
  const size_t count = N > 0 ? static_cast<size_t>(N) : 0;
  for (size_t i = 0; i < count && i < record.Lines.size(); ++i) {
    auto& line = record.Lines[i];
    for (auto* text :
         {&line.ItemName, &line.NumDec, &line.ItemNum, &line.TaxItemIndex, &line.ItemMoney, &line.ItemPrice,
          &line.ItemCode, &line.ProductNo, &line.DtlString2, &line.ItemUnit, &line.ItemNameFull, &line.Discount}) {
      text->clear();
    }
  }
}

// --- Printer checks of the entry forms, constant by design.
bool StubTrue(int& Flag);
bool StubTrueEmpty(std::string& Text, int& Count);
bool StubFalse(const std::string& Code, const std::string& Number);

}  // namespace desk
