#pragma once

// The collector link library: the tax data collector's commands as exported
// functions. Every export but InitReader and CloseReader answers a status:
//    0   success
//   >0   the collector refused the command: the four code bytes of its ER
//        answer as one number (above 255: error number in the upper 16 bits,
//        two card status bytes in the lower 16 bits)
//   -1   the answer was neither OK nor ER (also silence, an ER answer with
//        code 0, no HID collector), or a text field could not be decoded
//   -3   the data of an OK answer could not be decoded
//   -5   a write to or a read from the link failed
//   -7   the arguments cannot form a request (WriteRecord, RetreatRegistry,
//        DataSign)
//  -11   an answer failed its CRC or length test
//  -13   the request frame was empty or malformed
//  -15   the serial port cannot be opened
// Texts are GBK bytes. Records are owned by the caller; the library fills
// them. The exports block the calling thread and must not be called from two
// threads at once.

#include <cstdint>
#include <string>
#include <vector>

#include "K7K8LinkHid.h"

// Days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;

// Usage totals of one invoice roll (GetInvTotalData) or of the invoices not
// yet verified (GetInvInfo, which puts other contents into some fields).
// Amounts in fen.
struct TInvTotData {
  std::string InvCode;
  std::string BeginNo;
  std::string EndNo;
  std::string InvoiceNum;
  std::string RetreatNum;
  std::string InvalidNum;
  std::string RollCount;
  std::string InvoiceMoney;
  std::string RetreatMoney;
  TDateTime BeginDate = 0;
  TDateTime EndDate = 0;
};

// ---- Link set-up and link-level commands ----

// Selects the link: 0 serial, any other value HID (then the HID devices are
// enumerated and the collector VID 0483 PID 5750 selected). 0, or -1 when the
// selection failed; a missing collector is no failure.
K7LINK_API int SetCommType(int CommType);

// Must run once before any command. Serial: opens COM port `Port AND 0xFF`
// (1..99, mapped to a device node) at 57600 8N1 and answers whether that
// worked. HID: answers whether a collector is selected.
K7LINK_API bool InitReader(int Port);

// Serial: closes the port (every request reopens it). HID: nothing.
K7LINK_API void CloseReader();

// Total read and write time-out in milliseconds for the following requests
// (30000 until set). 0, -15 (serial port cannot be opened), -5 (refused, or no
// HID collector).
K7LINK_API int SetTimeOut(int Ms);

// Command 0x00: is the collector there? 0, the collector's code, -1 or a
// transport code.
K7LINK_API int Handshake();

// Sends the next-packet request raw. 0 with `Answer` holding the whole answer
// text whatever its status; on failure the code's lower 16 bits (65535 for
// -1, 65531 for -5, ...) and `Answer` unchanged.
K7LINK_API uint16_t GetNextPack(std::string& Answer);

// A raw command: `Frame` holds a payload in hex on entry and the built frame
// on return (empty when the payload was rejected). 0 with the whole answer
// text in `Answer` whatever its status; otherwise the transport code (-13 for
// a rejected payload) and `Answer` unchanged.
K7LINK_API int PortCheck(uint8_t Cmd, std::string& Frame, std::string& Answer);
