#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/Decimal.h"

// The values one run of the desk carries between forms and flows, grouped by
// what they describe. One SessionState is made at program start and handed by
// reference to whatever needs it; a test makes a fresh one per case. The
// program has one GUI thread that does all the work, so there is no locking.
namespace desk {

// The serial port number, the card, the taxpayer and machine it names, and
// what the trade type decides for the invoices.
struct TaxpayerLink {
  // The collector port was opened at login; with ReaderLinked, the condition
  // of every device operation.
  bool ReaderOpened = false;
  // The last handshake succeeded (cleared at the start of every login attempt).
  bool ReaderLinked = false;
  // Link kind given to SetCommType: 0 serial, 1 HID, 99 not yet known.
  int CollectorCommType = 99;
  // Serial port number given to InitReader, as text.
  std::string ComPortNo;
  // Collector firmware version from GetSoftVer; its first four characters are
  // major, minor and build digits.
  std::string CollectorVersion;
  TDateTime CollectorDateTime = 0;
  // Collector network connection type (0..3).
  uint8_t NetConnType = 0;

  TUserMacTime CurrUserMacTime{};
  bool UserInfoLoaded = false;
  std::string TaxpayerName;  // GBK
  std::string TaxNo;
  std::string MachineNo;
  // Tax office code in decimal (the card holds it as hex).
  std::string StationNo;
  // Single-invoice limit in fen.
  int64_t InvoiceLimit = 0;
  TDateTime NextTaxDate = 0;
  std::string CompBank;
  std::string CompAddr;
  std::string CompTel;
  std::string CompAccount;
  // Motor-vehicle levy rate in percent, as its digits.
  Decimal LevyRate;
  std::string TaxStationName;

  uint8_t CurTradeType = 0;
  // The trade-type byte's top two bits were 01.
  bool ExtLayoutFlag = false;
  int InvLineCount = 0;
  int ProductNoWidth = 0;

  // Folder of the current card's backup database.
  std::string BackupDir;
  // The multi-type trade code of the machine information block.
  std::string MultiTradeCode;
  bool MultiTradeCodeLogged = false;
  bool NewMachineRegistered = false;
  // Date-time of the last verification the restored machine's invoices are
  // checked from (ISO text).
  std::string BkVerifyDate;
};

// Printer choice and entry settings, cached at login from the settings file.
struct PrinterEntrySettings {
  int UseRollPrinter = 0;
  // Roll layout: 0 76x152.4 mm, 1 76 mm variable, 2 76x127 mm, 3 57x152.4 mm,
  // 4 76x177.8 mm, 5 57 mm variable, 99 none.
  int RollPaperKind = 0;
  // Named-invoice layout flag of the roll printer.
  int PrintGMType = 0;
  std::string PrintPortSetting;
  std::string PrintPortConfig;
  std::string UsbPrinterName;
  std::string PrintBackLen;
  int NumberDecimals = 0;
  bool MoneyFirstEntry = false;
  bool SwapNumPrice = false;
};

// Item names and amounts of the lines as the preview shows them; entries 1
// to 6 are used.
constexpr size_t kLineTextCount = 9;

// The discount of an invoice line: the entry forms and batch issuing keep an
// invoice's discount in element 0.
struct TLineDiscount {
  uint8_t Mode = 0;       // 0 none, 1 discount by rate, 2 allowance by amount
  Decimal Rate{1, 0};     // the share paid, as its digits: 0.9 for 90%
  int64_t Allowance = 0;  // fen
};
constexpr size_t kLineDiscountCount = 10;

// The invoice being issued as the session knows it: its number and the
// window's modes, with the values the entry forms and the family print
// columns read. What a press issues, previews and prints travels as the
// issue sequence's IssuedInvoice.
struct IssuingInvoice {
  // Set while the operator issues a red-letter invoice; amounts in words then
  // carry the red-letter mark.
  bool RedInvoiceMode = false;
  // Current invoice code (12 digits) and number (8 digits once loaded).
  std::string CurInvCode;
  std::string CurInvNo;
  bool InvNoLoaded = false;
  std::string RegionTitle;  // GBK
  bool OrigInvFound = false;
  bool OrigInvNormal = false;
  bool TestInvoiceMode = false;
  bool OnlineIssue = false;
  bool DetailsPending = false;
  bool VoidPreviewMode = false;
  bool PreviewPrintStage = false;

  TrecordIn CurRecordIn{};
  TrecordOut CurRecordOut{};
  std::string TaxCtrlCode;
  TDateTime IssueDateTime = 0;
  int64_t InvTotalMoney = 0;  // fen
  std::string DrawerName;
  std::string PayeeName;
  std::array<std::string, 3> RemarkLines;
  int DiscountMode = 0;
  std::array<TLineDiscount, kLineDiscountCount> LineDiscounts{};
};

// Empty, or "JSESSIONID=" and the session id: at most this many characters.
constexpr size_t kSessionCookieMaxChars = 1000;

// The tax-server client: endpoint, session, last server error and the
// update addresses.
struct TaxServerSession {
  // Host name or dotted address and decimal port of the server the next
  // exchange goes to: the tax server as SetServerAddr chose it, or the
  // collection server after one of its exchanges.
  std::string ServerHost;
  std::string ServerPort;
  // 1 while [Login] IsPeixun selects the training server; re-read at every
  // exchange.
  int TrainingMode = 0;
  // The server's text of its last refusal (GBK); empty after a success.
  std::string ServerErrText;
  // Set when the tax server confirmed this workstation's identity; cleared by
  // the main window's identity timer so that the next server call verifies
  // again.
  bool IdentityChecked = false;
  // Empty, or "JSESSIONID=" and the session id the server sent last. Sent
  // with every request; at most kSessionCookieMaxChars characters.
  std::string SessionCookie;
  // The AES-128 key of the current session as 32 hex digits, taken from the
  // card's signature of the server's challenge. Held in memory only: never
  // logged, shown or stored. Empty until a verification reached the signing
  // step, and then no business message can be encrypted.
  std::string SessionKey;
  // The encrypted message of the current exchange as hex, and after an
  // answer the decrypted answer as hex.
  std::string NetMsgBuffer;

  std::string NetAnswerData;
  int DetailBatchSize = 0;
  std::string UrlVerTxt;
  std::string UrlUsbApp;
  std::string UrlCodeRar;
  std::string UrlInstallRar;
};

// The operator, the main window and the modes it hands to the forms it opens.
struct MainWindowModes {
  // Operating-system family as the login dialog reads it ("32s", "95", "98",
  // "NT", "2000"); left empty on a system outside those families.
  std::string OSName;
  std::string CurOperatorName;
  std::string SqlDateQuote;
  std::string StatusBarText;
  bool MultiUserMode = false;
  int MainFormWidth = 0;
  int MainFormHeight = 0;

  bool HideReportPrint = false;
  bool RestoredRollSetup = false;
  bool ChangeTradeTypeMode = false;
  bool RollActivated = false;
  // Set by the surrender while its range confirmation is shown.
  bool SurrenderMode = false;
  bool HidImportPending = false;
  bool ShowTaxpayerChange = false;
  bool InitInProgress = false;
  // The date ("yyyy/mm/dd", empty: the time only) and time ("hh:mm:ss") the
  // time dialog asks the operator to confirm before the collector clock is set.
  std::string SetClockDate;
  std::string SetClockTime;

  // Set when an operator's refusal ends the program; every path that sees it
  // returns at once and runs nothing more.
  bool ProgramEndRequested = false;
};

struct SessionState {
  TaxpayerLink taxpayer;
  PrinterEntrySettings printer;
  IssuingInvoice invoice;
  TaxServerSession server;
  MainWindowModes window;
  // The invoices this run printed whose pending record stayed after the
  // print, as "<code>/<number>": the record may not have taken the note that
  // its invoice was printed (a full disk), and no settling of it prints that
  // invoice a second time while the program runs.
  std::vector<std::string> printedWithRecord;
};

}  // namespace desk
