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

// ---- Issuing, voiding and invoice read-back ----
// The record coders of this family lay invoices out by the collector's trade
// type: GetTradeType must have answered 0 before any of them runs.

// One item line of an invoice to be issued. Amounts and prices in fen.
struct TInvoiceDTL {
  std::string ItemName;      // 80 bytes; must not be blank in WriteRecord
  std::string NumDec;        // decimals of the quantity
  std::string ItemNum;       // quantity x 10^NumDec, digits, 3 bytes
  std::string TaxItemIndex;  // digits, 1 byte
  std::string ItemMoney;     // line amount, digits, 4 bytes
  std::string ItemPrice;     // unit price, digits, 4 bytes
  std::string ItemCode;      // a number; a 4-byte text for trade type 6
  std::string ProductNo;     // 20 bytes
  std::string DtlString2;    // 30 bytes
  std::string ItemUnit;      // 20 bytes
  std::string ItemNameFull;  // the workstation's own copy of the name; never sent
  std::string Discount;      // fen; empty counts as 0
};

// One invoice to be issued. The fields FromAddr..MYFS form the extended part
// that trade types 4, 6, 7 and 30-50 (or a collector reporting the extended
// layout) carry.
struct TrecordIn {
  std::string OldInvNo;    // red-letter only: number of the original invoice
  std::string OldInvCode;  // red-letter only: code of the original invoice
  std::string UserDTLNO;   // sub-account number
  std::string Customer;    // payer
  std::string Memo;
  std::string UserName;    // drawer, 10 bytes
  std::string LineCount;   // how many of Lines are sent
  std::string CustomerID;
  std::string String9;
  std::string String10;
  std::string FromAddr;
  std::string ToAddr;
  std::string YBF;   // fen
  std::string BZ;
  std::string HTNo;
  std::string RQ;    // yyyy/mm/dd
  std::string MYFS;
  std::vector<TInvoiceDTL> Lines;
  std::string IssueFlag;  // "01" or "02" adds a flag byte to WriteRecord; any other text nothing
};

// The collector's answer to an issued invoice.
struct TrecordOut {
  std::string CardNo;       // 16 hex digits
  std::string CompName;
  std::string TaxNo;
  std::string CheckCode;    // the tax-control code, 20 decimal digits
  TDateTime InvDateTime = 0;
  std::string InvCode;      // 20 digits
  std::string InvNo;        // decimal
};

// One issued invoice as the collector keeps it.
struct TInvPrtData {
  TDateTime InvDateTime = 0;  // to the second
  std::string InvTimeHex;     // the packed issue time, 8 hex digits
  std::string InvCode;        // 20 digits
  std::string InvNo;          // its 4 BCD bytes as 8 digits
  std::string InvKind;        // "01" ordinary, "02" red-letter, "03" void
  std::string InvMoney;       // fen
  std::string CheckCode;      // 20 decimal digits
  std::string CheckCodeHex;   // 16 hex digits
  std::string OldInvNo;       // red-letter: the original number, 8 digits; else "0"
  std::string TimeSec;        // 2 digits
  std::string TradeType;      // decimal
  std::string Customer;
  std::string CustomerHex;
  std::string Memo;
  std::string LineCount;
  std::string UserDTLNO;
  std::string UserName;
  std::string UserNameHex;    // 20 hex digits
  std::string CustomerID;
  std::string String9;
  std::string String10;
  std::string FromAddr;       // extended part
  std::string ToAddr;
  std::string YBF;
  std::string BZ;
  std::string HTNo;
  std::string RQ;             // yyyy/mm/dd; "1899/01/01" for a void invoice
  std::string MYFS;
  std::vector<TInvoiceDTL> Lines;  // ItemNameFull stays empty
};

struct TInvDatas {
  int32_t Count = 0;
  std::vector<TInvPrtData> Items;
};

// Invoice-use entries of a date range, 37 bytes each as 74 hex digits.
struct TInvUseData {
  int32_t Count = 0;
  std::vector<std::string> Items;
};

// Command 0x80: issues an invoice. 0 with RecordOut filled; -7 when RecordIn
// cannot form a request (line count not digits, 0 or beyond the lines given;
// a line's tax item, quantity, price or amount empty or not digits; a blank
// item name; amounts adding up to 0 or beyond 4294967295 fen; a number that
// does not convert or does not fit its field; RQ not a date), nothing sent;
// -1 also for an answer text that does not decode, -3 for an answer of the
// wrong length or a date-time that does not exist.
K7LINK_API int WriteRecord(TrecordIn RecordIn, TrecordOut& RecordOut);

// Command 0x81: issues a red-letter invoice against OldInvCode/OldInvNo.
// Codes as WriteRecord; a blank item name is sent as blanks, YBF as its
// absolute value.
K7LINK_API int RetreatRegistry(TrecordIn RecordIn, TrecordOut& RecordOut);

// Command 0x82: voids the blank invoice InvNo of the current roll. 0 with the
// void record's tax-control code and time; -13 when InvNo is not all digits
// or beyond 4 bytes; -3 for an answer that does not decode.
K7LINK_API int InvalidRegistry(const std::string& InvNo, const std::string& Operator, std::string& CheckCode,
                               TDateTime& VoidTime);

// Command 0xBE: voids the issued invoice InvCode/InvNo. -13 when InvNo is not
// all digits or InvCode not at most 20 digits.
K7LINK_API int InvalidRegistryByWrited(const std::string& InvCode, const std::string& InvNo);

// Command 0xBF: the voided invoices not yet uploaded (InvCode, InvNo,
// InvDateTime of each). -3 for an answer whose length disagrees with its count.
K7LINK_API int GetInvalidRegistry(TInvDatas& Data);

// Command 0xC0: moves the collector's void time point past InvCode/InvNo,
// the last voided invoice uploaded. -13 as InvalidRegistryByWrited.
K7LINK_API int SetInvalidRegistry(const std::string& InvCode, const std::string& InvNo);

// Decodes an OK answer text (header included) carrying invoice records into
// Data; no exchange. 0; -1 for a text field that does not decode; -3 for a
// record cut short, bytes left over, a count byte the records disagree with,
// or a date-time or number that does not convert. On failure Data.Count holds
// the records decoded whole and Data.Items may hold one more, part-filled.
K7LINK_API int AnalyseDataFHX(const std::string& Answer, TInvDatas& Data);

// Command 0x42: the invoices FromNo..ToNo of roll InvCode. -13 when a number
// is not all digits or beyond 4 bytes, or the code not at most 20 digits;
// else as AnalyseDataFHX.
K7LINK_API int GetInvByNo(const std::string& FromNo, const std::string& ToNo, const std::string& InvCode,
                          TInvDatas& Data);
// Command 0x43: the invoices issued from BeginDate to EndDate (days). -13 for
// a date outside the years 1..9999, as for every date range below.
K7LINK_API int GetInvByDate(TDateTime BeginDate, TDateTime EndDate, TInvDatas& Data);
// Command 0xAC: the invoices not yet reported.
K7LINK_API int GetNotRepInv(TInvDatas& Data);
// Command 0xBB: the invoices not yet verified.
K7LINK_API int GetNotYJData(TInvDatas& Data);

// Command 0x93: invoice-use entries of the date range. A trailing remainder
// shorter than an entry is dropped; with no entry Data.Items is left alone.
K7LINK_API int GetInvDataByDate(TDateTime BeginDate, TDateTime EndDate, TInvUseData& Data);

// Command 0xB5: usage totals of the invoices not yet verified, with the roll
// list in EndNo and the red-letter and void list in BeginNo (hex). -3 for an
// answer whose length disagrees with its counts.
K7LINK_API int GetInvInfo(TInvTotData& Info);

// Command 0xB4: how many invoices are not yet reported.
K7LINK_API int GetNotRepNum(int32_t& Count);

// Commands 0x68 and 0x69: the collector prints the invoices of the number or
// date range. Numbers are hex digit texts of at most ten digits (else -13).
K7LINK_API int PrtInvByNo(const std::string& FromNo, const std::string& ToNo);
K7LINK_API int PrtInvByDate(TDateTime BeginDate, TDateTime EndDate);

// Command 0xA6: two dates the collector keeps (time 0). -3 for a date that
// does not exist.
K7LINK_API int GetInvoiceDate(TDateTime& FirstDate, TDateTime& SecondDate);

// Command 0x9B: the collector's trade-type byte (low six bits the trade
// type, top bits 01 the extended layout). Only an OK answer changes what the
// record coders use; after a failure they keep what they knew. 0; -3 for an
// answer that is not one byte.
K7LINK_API int GetTradeType(uint8_t& TradeType);

// Command 0x9A: writes the low byte of TradeType as the collector's
// trade-type byte.
K7LINK_API int SetTradeType(int TradeType);
