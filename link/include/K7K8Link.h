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

#define K7LINK_API __attribute__((visibility("default")))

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
  int32_t ItemCount = 0;                    // entries whose tax item index is not 0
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
  std::string DayData;  // the DayData of each day, joined in order
  int32_t UseCount = 0;
  std::string UseData;   // the invoice-use entries, joined in order
  int32_t ExtCount = 0;  // always 0
  std::string ExtData;   // always empty
};

// Command 0x30: registers the taxpayer on the fiscal card.
K7LINK_API int CorpRegistry();
// Command 0xA2 with no payload (the card reset command shares its code).
K7LINK_API int TmpCorpRegistry();

// Command 0x31: the current roll as a list of one; `InvMac` and
// `InvProperty` of that element keep what the caller had.
K7LINK_API int GetOneInvTotal(TInvTotal& Rolls);
// Kind "0": command 0x63 for the rolls from `Index` (0-65535); Kind "2":
// command 0x64 for all rolls. Any other Kind: -13. An answer with fewer roll
// entries than its count says leaves the missing elements as the caller had
// them (0); one entry more than the count is taken; -3 for a count no answer
// can carry.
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
// element per day; `Days.Count` tells how many the collector filled (the
// days the answer holds: one cut short of its head ends the list, one cut
// inside its signature is decoded as far as it goes). An end before the
// begin, or a date that is no date: -13, nothing sent; -3 when a day's
// figures do not decode.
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
// ---- Device and card data; self-tests, card, firmware and data transfer ----
//
// Record fields are texts as the collector's answer fields decode: raw
// fields as upper-case hex digits, numbers as decimal texts, text fields as
// GBK bytes with their NUL bytes dropped; amounts in fen. A decoding failure
// (-3, or -1 for a text field) may leave a record partly filled.

// Card, taxpayer and machine data, read at every login.
struct TUserMacTime {
  std::string CardNo;   // fiscal card number, 16 hex digits
  std::string CardPwd;  // 16 hex digits
  TDateTime AppStartDate = 0;
  TDateTime AppEffectDate = 0;
  std::string CompName;       // taxpayer name, blanks trimmed
  std::string CompNo;         // taxpayer code, 16 hex digits
  std::string TaxNo;          // tax number, blanks trimmed
  std::string StationNo;      // tax office code, 8 hex digits
  std::string ReportType;     // declaration type, decimal
  TDateTime NextTaxDate = 0;  // invoicing deadline
  std::string InvMoney;       // single-invoice limit
  std::string TotalMoney;     // limit of the total issued
  std::string RetTolMoney;    // limit of the red-letter total
  std::string MacNo;          // machine number, 16 hex digits
  TDateTime MacTime = 0;      // the collector's clock, to the minute
};

// The card and taxpayer data of TUserMacTime without machine number and
// clock; names keep their blanks.
struct TCurrentUserInfo {
  std::string CardNo;
  std::string CardPwd;
  TDateTime AppStartDate = 0;
  TDateTime AppEffectDate = 0;
  std::string CompName;
  std::string CompNo;
  std::string TaxNo;
  std::string StationNo;
  std::string ReportType;
  TDateTime NextTaxDate = 0;
  std::string InvMoney;
  std::string TotalMoney;
  std::string RetTolMoney;
  std::string ExtMoney1;
  std::string ExtMoney2;  // only collectors with the longer answer fill it
};

// Sub-account numbers of the user card, each a decimal text.
struct TUserDetail {
  int32_t Count = 0;
  std::vector<std::string> Items;
};

// One tax item registered on the fiscal card.
struct TTaxItemDTL {
  std::string TaxItemIndex;  // 2 hex digits
  std::string TaxItemNO;     // 8 hex digits
  std::string TaxRate;       // 4 digits, two of them decimals: "1300" is 13.00 %
  std::string ItemCName;
  std::string ItemEName;
};

struct TTaxItem {
  std::string Count;  // decimal
  std::vector<TTaxItemDTL> Items;
};

// The collector's machine data.
struct TMacData {
  std::string MacNo;       // 16 hex digits
  TDateTime MakeDate = 0;  // production date; 0 when the collector has none
  std::string MacVer;
  std::string MacText;
};

// Storage figures of the collector (CheckFlash).
struct TFlashUsage {
  int32_t DtlUse = 0;   // bytes used by the electronic stubs
  int32_t DtlSize = 0;  // bytes left for them
  int32_t InvUse = 0;   // invoice rolls used
  int32_t InvSize = 0;  // invoice rolls still available
  int32_t DayUse = 0;   // days of day records used
  int32_t DaySize = 0;  // days of day records still available
  int32_t RepUse = 0;   // declaration periods used
  int32_t RepSize = 0;  // declaration periods still available
};

// Unless said otherwise every export below answers 0, the collector's code
// on ER, -1 (another answer, or a text field that does not decode), -3 (an
// answer field that does not decode), -13 (the arguments cannot form a
// request; nothing is sent) or a transport code.

// Command 0x60: card, taxpayer and machine data with the collector's clock.
K7LINK_API int GetUserMacTime(TUserMacTime& Info);
// Command 0x83: card and taxpayer data. ExtMoney2 stays as passed in when
// the collector's answer does not carry it.
K7LINK_API int GetCurrUserInfo(TCurrentUserInfo& Info);
// Command 0x37: machine data; a production date that does not decode gives
// MakeDate 0 and no failure.
K7LINK_API int GetMacData(TMacData& Data);
// Command 0x39: the tax items (at most 20; a larger count answers -3).
K7LINK_API int GetTaxItem(TTaxItem& Items);
// Command 0x87: the collector's date and time, to the second.
K7LINK_API int GetDateTime(TDateTime& DateTime);
// Command 0x6D: sets the collector's clock (sent as YYMMDDhhmmss).
K7LINK_API int SetDateTime(TDateTime DateTime);
// Command 0x3B: sets the time of day; `Time` is hex text sent as it is
// (the workstation sends hhmmss).
K7LINK_API int SetTime(const std::string& Time);
// Command 0x4A: the firmware version as 20 hex digits.
K7LINK_API int GetSoftVer(std::string& Ver);
// Command 0x41: the collector's status byte.
K7LINK_API int GetMacStatus(int& Status);
// Command 0x90: the user card's sub-account numbers. Count is 0 as soon as
// the collector answers, whatever it answers.
K7LINK_API int GetUserDetail(TUserDetail& Detail);
// Command 0x99: the user card's file control value, a byte read as two
// decimal digits (-3 when they are not).
K7LINK_API int GetUserCardFCI(int& Value);
// Command 0xB8: the collector's network connection type.
K7LINK_API int GetConnType(uint8_t& ConnType);
// Command 0xB7: sets the connection type (its low byte).
K7LINK_API int SetConnType(int ConnType);
// Command 0x20: the machine information block, hex text as it came.
K7LINK_API int GetMacInfo(std::string& Info);
// Command 0x21: writes a machine information block (hex text) back; `Answer`
// gets the first 8 answer bytes as 16 hex digits.
K7LINK_API int SetMacInfo(const std::string& Info, std::string& Answer);
// Command 0x22: machine data by index (0..255) and two hex arguments; `Data`
// gets the whole answer data as hex.
K7LINK_API int ReadMacData(int Index, const std::string& A, const std::string& B, std::string& Data);

// Self-tests and simple commands: no arguments, status only.
K7LINK_API int CheckMySelf();     // 0x65 general self-check
K7LINK_API int CheckCPU();        // 0x6E processor
K7LINK_API int CheckROM();        // 0x6F program memory
K7LINK_API int CheckRAM();        // 0x70 working memory
K7LINK_API int CheckCycle();      // 0x72 cyclic self-test
K7LINK_API int TestUsb();         // 0x9C USB port
K7LINK_API int TestUcard();       // 0x9D user card reader
K7LINK_API int TestScard();       // 0x9E fiscal card reader
K7LINK_API int TestBatt();        // 0x9F battery
K7LINK_API int TestPort();        // 0xAD port
K7LINK_API int UpdateSoftWare();  // 0xAE prepares the collector for a firmware image
K7LINK_API int ImportData();      // 0xB0 starts the collector's data import
K7LINK_API int ExportData();      // 0xB1 starts the collector's data export
K7LINK_API int LoadZK();          // 0xC2 prepares the collector for a character library

// Command 0x71: the storage figures, each a signed 32-bit number.
K7LINK_API int CheckFlash(TFlashUsage& Usage);
// Command 0xA0: the test report, the first 5 answer bytes as 10 hex digits.
K7LINK_API int TestReport(std::string& Report);
// Command 0xBA: network card test with hex data sent as it is.
K7LINK_API int TestNetCard(const std::string& Data);
// Command 0xA2: resets the card; `Response` gets its answer to reset as hex.
K7LINK_API int SendResetCmd(std::string& Response);
// Command 0xA3: passes an APDU (hex) to the card; `Response` gets the card's
// response as hex. The APDU never reaches the link log.
K7LINK_API int SendAPDUCmd(const std::string& Apdu, std::string& Response);
// Commands 0xA4 / 0xA5: card power on / off. 0 on OK, -1 for every other
// answer (an ER code is not passed on), transport codes otherwise.
K7LINK_API int CardTurnOn();
K7LINK_API int CardTurnOff();
// Command 0xAF: a firmware image (hex text of its bytes) in packets of the
// link's packet size. An empty or malformed image answers -13 and sends
// nothing.
K7LINK_API int UpdateSoftFromFile(const std::string& Image);
// Command 0xC3: character library data (hex text) in packets of 2048 bytes.
// The link's packet size is as it was afterwards. An empty or malformed text
// answers -13 and sends nothing.
K7LINK_API int LoadZKFromFile(const std::string& Data);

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
  std::string UserName;   // drawer, 10 bytes
  std::string LineCount;  // how many of Lines are sent
  std::string CustomerID;
  std::string String9;
  std::string String10;
  std::string FromAddr;
  std::string ToAddr;
  std::string YBF;  // fen
  std::string BZ;
  std::string HTNo;
  std::string RQ;  // yyyy/mm/dd
  std::string MYFS;
  std::vector<TInvoiceDTL> Lines;
  std::string IssueFlag;  // "01" or "02" adds a flag byte to WriteRecord; any other text nothing
};

// The collector's answer to an issued invoice.
struct TrecordOut {
  std::string CardNo;  // 16 hex digits
  std::string CompName;
  std::string TaxNo;
  std::string CheckCode;  // the tax-control code, 20 decimal digits
  TDateTime InvDateTime = 0;
  std::string InvCode;  // 20 digits
  std::string InvNo;    // decimal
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
  std::string UserNameHex;  // 20 hex digits
  std::string CustomerID;
  std::string String9;
  std::string String10;
  std::string FromAddr;  // extended part
  std::string ToAddr;
  std::string YBF;
  std::string BZ;
  std::string HTNo;
  std::string RQ;  // yyyy/mm/dd; "1899/01/01" for a void invoice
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
// -1 also for an answer text that does not decode, -3 for an answer too short
// for its fields (those it never reached keep what RecordOut held; bytes
// behind the last field are not read) or a date-time that does not exist.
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
// InvDateTime of each). -3 for an answer with fewer entries than its count;
// bytes behind the last entry are not read.
K7LINK_API int GetInvalidRegistry(TInvDatas& Data);

// Command 0xC0: moves the collector's void time point past InvCode/InvNo,
// the last voided invoice uploaded. -13 as InvalidRegistryByWrited.
K7LINK_API int SetInvalidRegistry(const std::string& InvCode, const std::string& InvNo);

// Decodes an OK answer text (header included) carrying invoice records into
// Data; no exchange. The count byte is not read: the records are counted
// from the data. 0; -1 for a text field that does not decode; -3 for an
// answer without its header, a record cut short, or a date-time or number
// that does not convert. On failure Data.Count holds the records decoded
// whole and Data.Items may hold one more, part-filled.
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
// answer shorter than its counts ask for; bytes behind the lists are not
// read.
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
// answer without data (bytes behind the first are not read).
K7LINK_API int GetTradeType(uint8_t& TradeType);

// Command 0x9A: writes the low byte of TradeType as the collector's
// trade-type byte.
K7LINK_API int SetTradeType(int TradeType);
