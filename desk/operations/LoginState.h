#pragma once

#include <cstdint>
#include <string>

#include "K7K8Link.h"
#include "core/SessionState.h"

// The session values the login and the main window set and read. They live
// in the namespace desk::login so that the rest of the program reaches them
// under one name wherever their definition sits.
namespace desk::login {

// The collector port opened at login, and the last handshake succeeded.
extern bool ReaderOpened;
extern bool ReaderLinked;
// 0 serial, 1 HID, 99 not yet known.
constexpr int kCommTypeUnknown = 99;
extern int CollectorCommType;
// The serial port number handed to InitReader, as text.
extern std::string ComPortNo;
// Firmware version text as GetSoftVer answered it.
extern std::string CollectorVersion;
// Card, taxpayer and machine data read at login.
extern TUserMacTime CurrUserMacTime;
extern uint8_t CurTradeType;
// The invoice being issued is a test invoice.
extern bool TestInvoiceMode;
// Undeclared invoice details older than two days wait for their upload.
extern bool DetailsPending;
extern std::string CurOperatorName;  // GBK
extern std::string SqlDateQuote;
extern std::string StatusBarText;    // GBK
extern bool MultiUserMode;
extern bool OnlineIssue;
extern bool VoidPreviewMode;
extern bool UserInfoLoaded;
extern int ProductNoWidth;
extern std::string RegionTitle;  // GBK
// Modes handed from the main window to the forms it opens.
extern bool HideReportPrint;
extern bool RestoredRollSetup;
extern bool ChangeTradeTypeMode;
extern bool RollActivated;
extern bool HidImportPending;
extern bool ShowTaxpayerChange;
extern int MainFormWidth;
extern int MainFormHeight;

}  // namespace desk::login
