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

// ---- Rolls, registration, declaration, monitoring and signing ----
// Numbers in these records are decimal texts without leading zeros, amounts
// in fen; invoice codes are their 20 digits. Every export here answers 0, the
// collector's code for an ER answer, -1 for any other answer, a transport
// code, -13 when its arguments cannot form a request (nothing is sent) and
// -3 when an OK answer cannot be decoded (the record may then be partly
// filled), unless its comment says otherwise.

#include <array>

// One invoice roll.
struct THandoutInvoice {
  std::string InvCode;
  std::string BeginNo;
  std::string EndNo;
  // 8 hex digits as the collector keeps them; for SetInvStartNo "0" the
  // decimal byte (0-255) to send, which the workstation fills with the trade type.
  std::string InvMac;
  std::string InvProperty;  // 2 hex digits
  std::string Reserved;     // emptied by the readers
};

// The rolls the collector holds.
struct TInvTotal {
  int32_t Count = 0;
  std::vector<THandoutInvoice> Items;
};

// One period declaration as the collector stores it (220 bytes).
struct TPeriodReport {
  std::string Reserved;  // neither side writes it
  std::string HeadNo;    // the first 8 bytes, 16 hex digits
  TDateTime BeginDate = 0;
  TDateTime EndDate = 0;
  std::string InvoiceNum;
  std::string RetreatNum;
  std::string InvalidNum;
  int32_t ItemCount = 0;  // entries whose tax item index is not 0
  std::array<std::string, 6> TaxItemIndex;  // two digits at least
  std::array<std::string, 6> InvoiceMoney;
  std::array<std::string, 6> RetreatMoney;
  std::string InvoiceMoneyTotal;
  std::string RetreatMoneyTotal;
  int32_t Status = 0;
  std::string Reserved1;  // neither side writes it
  std::string RawData;    // the whole report, 440 hex digits
};

// Monitoring data of the user card. Limits in fen.
struct TContrlInfo {
  TDateTime NextTaxDate = 0;  // the invoicing deadline
  std::string InvMoney;       // single-invoice limit
  std::string TotalMoney;     // limit of the total issued
  std::string RetTolMoney;    // limit of the red-letter total
};

// One day of the collector's day records.
struct TDayRecord {
  TDateTime DayDate = 0;
  std::string InvoiceNum;
  std::string RetreatNum;
  std::string InvalidNum;
  std::array<std::string, 6> TaxItemIndex;
  std::array<std::string, 6> InvoiceMoney;
  std::array<std::string, 6> RetreatMoney;
  std::string EleWrite;  // the day's 128-byte signature, 256 hex digits
  std::string DayData;   // the whole day, 384 hex digits
};

struct TDayDatas {
  int32_t Count = 0;
  std::vector<TDayRecord> Items;
};

// The package of a network summary declaration, assembled by the workstation.
struct TNetRepAll {
  std::string ReportData;  // the 440 hex digits SetReportNOCard answered
  int32_t DayCount = 0;
  std::string DayData;     // the DayData of each day, joined in order
  int32_t UseCount = 0;
  std::string UseData;     // the invoice-use entries, joined in order
  int32_t ExtCount = 0;    // always 0
  std::string ExtData;     // always empty
};

// Command 0x30: registers the taxpayer on the fiscal card.
K7LINK_API int CorpRegistry();
// Command 0xA2 with no payload (the card reset command shares its code).
K7LINK_API int TmpCorpRegistry();

// Command 0x31: the current roll as a list of one; `InvMac` and
// `InvProperty` of that element keep what the caller had.
K7LINK_API int GetOneInvTotal(TInvTotal& Rolls);
// Kind "0": command 0x63 for the rolls from `Index` (0-65535); Kind "2":
// command 0x64 for all rolls. Any other Kind: -13. -3 also when the answer
// holds fewer roll entries than its count says.
K7LINK_API int GetInvTotal(const std::string& Kind, int Index, TInvTotal& Rolls);
// Flag "0" takes the roll into use (command 0x6C, `InvMac` as one decimal
// byte); any other flag deletes it (command 0xBA).
K7LINK_API int SetInvStartNo(THandoutInvoice Roll, const std::string& Flag);
// Command 0x33: the next invoice number (decimal, no leading zeros) and the
// code of the roll in use.
K7LINK_API int GetCurrInvNO(std::string& InvNo, std::string& InvCode);
// Command 0x3C: usage totals of the roll beginning at `BeginNo`. The dates
// are only written when the roll has issued invoices.
K7LINK_API int GetInvTotalData(const std::string& BeginNo, const std::string& InvCode, TInvTotData& Totals);
// Command 0xAA: hands a roll bought over the network (hex, sent unchanged).
K7LINK_API int SetNetInv(const std::string& Data);
// Command 0xAB: the invoices of the roll up to `InvNo` were uploaded.
K7LINK_API int NetInvSuccess(const std::string& InvCode, const std::string& InvNo);
// Command 0xB2: forwards the tax server's purchase notice (hex, unchanged).
K7LINK_API int SendNetInvoice(const std::string& Data);
// Command 0xB3: the rolls waiting to be fetched, 18-byte entries in hex.
K7LINK_API int GetNetInvoice(std::string& Data);
// Command 0xA1: clears the collector and gives it the machine number (hex).
K7LINK_API int ClearAndSetMacNO(const std::string& MacNo);
// Command 0x61: the user number, a decimal text of 0-255.
K7LINK_API int SetUserNo(const std::string& UserNo);
// Command 0xA9: the production date.
K7LINK_API int SetMakeDate(TDateTime MakeDate);

// Kinds and the 1-byte arguments below take 0-255; others give -13.
// Command 0x3D: declares the period ending on `Date` to the fiscal card.
K7LINK_API int SetPeriodReport(TDateTime Date, int Kind);
// Kind 0: command 0x3E, Kind 1: command 0x67; other kinds -13.
K7LINK_API int GetPeriodReport(TDateTime Date, int Kind, TPeriodReport& Report);
// Command 0x84: the monitoring data.
K7LINK_API int GetControlInfo(TContrlInfo& Info);
// Command 0x44: one record per day of the range. `Days.Items` gets one
// element per day; `Days.Count` tells how many the collector filled. An end
// before the begin: -13; a day cut short in the answer: -3.
K7LINK_API int GetDayRecord(TDateTime BeginDate, TDateTime EndDate, TDayDatas& Days);
// Command 0x85: writes the audit data of the range to the tax administration card.
K7LINK_API int WriteCheckData(TDateTime BeginDate, TDateTime EndDate, const std::string& Data);
// Command 0x46: the fiscal card signs `Data` (hex); `Sign` gets the
// 128-byte signature as 256 hex digits. -7 when `Data` is no even hex text
// (nothing sent); -3 when the answer is shorter than a signature.
K7LINK_API int DataSign(const std::string& Data, std::string& Sign);
// Command 0x6A: declares all invoices up to `Date` to the user card; `Data`
// carries the card's PIN (hex). `Status` gets the collector's status byte.
K7LINK_API int ReportAllInvoice(TDateTime Date, int& Status, const std::string& Data, int Kind);
// Command 0x6B: declares the roll use of the range to the user card.
K7LINK_API int ReportInvoice(TDateTime BeginDate, TDateTime EndDate, int& Status, const std::string& Data, int Kind);
// Command 0x88: writes the invoice details of the range to the user card.
K7LINK_API int ReportDtl(TDateTime BeginDate, TDateTime EndDate, int Kind);
// Command 0x89.
K7LINK_API int ReportMonth(TDateTime Date);
// Command 0x66: temporary declaration.
K7LINK_API int ZeroReport();
// Command 0x62: the collector prints its totals for the date.
K7LINK_API int PrtTotalNum(TDateTime Date);
// Command 0x18: the 74 hex digits of monitoring data the tax server
// returned. -1 with nothing sent when the trimmed text is not 74 long.
K7LINK_API int SetCtlInfo(const std::string& Info);
// Command 0x86.
K7LINK_API int UpdateCtl();
// Kind 0: command 0x91 (user-card declaration), Kind 1: command 0x95 (audit
// card); `Flag` 1 means the last card write of that kind was not finished.
K7LINK_API int GetRewriteFlag(uint8_t Kind, uint8_t& Flag);
// Kind 0: command 0x92, Kind 1: command 0x96; abandons the unfinished write.
K7LINK_API int CancelRewrite(uint8_t Kind);
// Command 0x94: the dates of the last declaration; a first date of year 0
// gives `Date1` 0.
K7LINK_API int GetLastReportDate(TDateTime& Date1, TDateTime& Date2);
// Command 0x97: declares up to `Date` without a card; `Data` gets the
// 220-byte report as 440 hex digits (-3 for a shorter answer).
K7LINK_API int SetReportNOCard(TDateTime Date, std::string& Data);
// Command 0x98.
K7LINK_API int GetCtlRepDate(TDateTime& Date);
// Command 0xB6: the used invoices were verified.
K7LINK_API int SetYanjiuOK();
// Commands 0xB9 and 0xBC: the verification date and time.
K7LINK_API int SetYanjiuDateTime(TDateTime DateTime);
K7LINK_API int SetYJDateTime(TDateTime DateTime);
// Command 0xBD: the single-invoice limit in fen (0 or more).
K7LINK_API int SetMacXE(int Limit);
// Command 0xC1: the taxpayer's new name (GBK), trimmed; blank: -13.
K7LINK_API int SetReName(const std::string& Name);
