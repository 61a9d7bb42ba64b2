#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"

// Process-wide session values of unit Common. The program has one GUI thread
// that does all the work, so they are plain variables without locking.
namespace desk {

// Set while the operator issues a red-letter invoice; amounts in words then
// carry the red-letter mark.
extern bool RedInvoiceMode;

// Operating-system family as the login dialog reads it ("32s", "95", "98",
// "NT", "2000"); left empty on a system outside those families.
extern std::string OSName;

// --- Tax-server client: endpoint, session and last server error.

// Host name or dotted address and decimal port of the server the next
// exchange goes to: the tax server as SetServerAddr chose it, or the
// collection server after one of its exchanges.
extern std::string ServerHost;
extern std::string ServerPort;
// 1 while [Login] IsPeixun selects the training server; re-read at every
// exchange.
extern int TrainingMode;
// The server's text of its last refusal (GBK); empty after a success.
extern std::string ServerErrText;
// Set when the tax server confirmed this workstation's identity; cleared by
// the main window's identity timer so that the next server call verifies
// again.
extern bool IdentityChecked;
// Empty, or "JSESSIONID=" and the session id the server sent last. Sent with
// every request; at most kSessionCookieMaxChars characters.
constexpr size_t kSessionCookieMaxChars = 1000;
extern std::string SessionCookie;
// The AES-128 key of the current session as 32 hex digits, taken from the
// card's signature of the server's challenge. Held in memory only: never
// logged, shown or stored. Empty until a verification reached the signing
// step, and then no business message can be encrypted.
extern std::string SessionKey;
// The encrypted message of the current exchange as hex, and after an answer
// the decrypted answer as hex.
extern std::string NetMsgBuffer;

// --- Link to the collector.

// The collector port was opened at login; with ReaderLinked, the condition of
// every device operation.
extern bool ReaderOpened;
// The last handshake succeeded (cleared at the start of every login attempt).
extern bool ReaderLinked;
// Link kind given to SetCommType: 0 serial, 1 HID, 99 not yet known.
extern int CollectorCommType;
// Serial port number given to InitReader, as text.
extern std::string ComPortNo;
// Collector firmware version from GetSoftVer; its first four characters are
// major, minor and build digits.
extern std::string CollectorVersion;
extern TDateTime CollectorDateTime;
// Collector network connection type (0..3).
extern uint8_t NetConnType;

// --- Card, taxpayer and machine.

extern TUserMacTime CurrUserMacTime;
extern bool UserInfoLoaded;
extern std::string TaxpayerName;  // GBK
extern std::string TaxNo;
extern std::string MachineNo;
// Tax office code in decimal (the card holds it as hex).
extern std::string StationNo;
// Single-invoice limit in yuan.
extern double InvoiceLimit;
extern TDateTime NextTaxDate;
extern std::string CompBank;
extern std::string CompAddr;
extern std::string CompTel;
extern std::string CompAccount;
// Motor-vehicle levy rate in percent.
extern double LevyRate;
extern std::string TaxStationName;

// --- Trade type and what it decides.

extern uint8_t CurTradeType;
// The trade-type byte's top two bits were 01.
extern bool ExtLayoutFlag;
extern int InvLineCount;
extern int ProductNoWidth;
extern int UseRollPrinter;
// Roll layout: 0 76x152.4 mm, 1 76 mm variable, 2 76x127 mm, 3 57x152.4 mm,
// 4 76x177.8 mm, 5 57 mm variable, 99 none.
extern int RollPaperKind;
// Named-invoice layout flag of the roll printer.
extern int PrintGMType;

// --- Current invoice.

// Current invoice code (12 digits) and number (8 digits once loaded).
extern std::string CurInvCode;
extern std::string CurInvNo;
extern bool InvNoLoaded;
extern std::string RegionTitle;  // GBK
extern bool OrigInvFound;
extern bool OrigInvNormal;
extern bool TestInvoiceMode;
extern bool OnlineIssue;
extern bool DetailsPending;
extern bool VoidPreviewMode;
extern bool PreviewPrintStage;

// The invoice being issued: the record sent to the collector and its answer,
// with the values the previews, printing and the invoice store read.
extern TrecordIn CurRecordIn;
extern TrecordOut CurRecordOut;
extern std::string TaxCtrlCode;
extern TDateTime IssueDateTime;
extern double InvTotalMoney;  // yuan
extern std::string DrawerName;
extern std::string PayeeName;
extern std::string AmountInWords;
extern std::array<std::string, 3> RemarkLines;
extern int DiscountMode;
// Item names and amounts of the lines as the preview shows them; entries 1
// to 6 are used.
constexpr size_t kLineTextCount = 9;
extern std::array<std::string, kLineTextCount> LineItemNames;
extern std::array<std::string, kLineTextCount> LineAmounts;

// The discount of an invoice line: the entry forms and batch issuing keep an
// invoice's discount in element 0.
struct TLineDiscount {
  uint8_t Mode = 0;  // 0 none, 1 discount by rate, 2 allowance by amount
  double Rate = 1.0;
  double Allowance = 0;
};
constexpr size_t kLineDiscountCount = 10;
extern std::array<TLineDiscount, kLineDiscountCount> LineDiscounts;

// --- Settings cached at login.

extern std::string PrintPortSetting;
extern std::string PrintPortConfig;
extern std::string UsbPrinterName;
extern std::string PrintBackLen;
extern int NumberDecimals;
extern bool MoneyFirstEntry;
extern bool SwapNumPrice;

// --- Server and update values beyond the tax-server block.

extern std::string NetAnswerData;
extern int DetailBatchSize;
extern std::string UrlVerTxt;
extern std::string UrlUsbApp;
extern std::string UrlCodeRar;
extern std::string UrlInstallRar;

// --- Operator and main window.

extern std::string CurOperatorName;
extern std::string SqlDateQuote;
extern std::string StatusBarText;
extern bool MultiUserMode;
extern int MainFormWidth;
extern int MainFormHeight;

// Modes the main window hands to the forms it opens.
extern bool HideReportPrint;
extern bool RestoredRollSetup;
extern bool ChangeTradeTypeMode;
extern bool RollActivated;
extern bool HidImportPending;
extern bool ShowTaxpayerChange;
extern bool InitInProgress;

// --- Machine-information backup.

// Folder of the current card's backup database.
extern std::string BackupDir;
// The multi-type trade code of the machine information block.
extern std::string MultiTradeCode;
extern bool MultiTradeCodeLogged;
extern bool NewMachineRegistered;
// Date-time of the last verification the restored machine's invoices are
// checked from (ISO text).
extern std::string BkVerifyDate;

// Set when an operator's refusal ends the program; every path that sees it
// returns at once and runs nothing more.
extern bool ProgramEndRequested;

}  // namespace desk
