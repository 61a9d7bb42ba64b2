/*
 * Gives the login and session variables of this namespace their one definition and their values
 * before any login: every flag false, and every text empty except the port number.
 */
#include "operations/LoginState.h"

namespace desk::login {

bool ReaderOpened = false;
bool ReaderLinked = false;
// Starts at 99, so a reader can tell that no link kind was found yet.
int CollectorCommType = kCommTypeUnknown;
std::string ComPortNo = "1";
std::string CollectorVersion;
TUserMacTime CurrUserMacTime;
uint8_t CurTradeType = 0;
bool TestInvoiceMode = false;
bool DetailsPending = false;
std::string CurOperatorName;
std::string SqlDateQuote;
std::string StatusBarText;
bool MultiUserMode = false;
bool OnlineIssue = false;
bool VoidPreviewMode = false;
bool UserInfoLoaded = false;
int ProductNoWidth = 6;
std::string RegionTitle;
bool HideReportPrint = false;
bool RestoredRollSetup = false;
bool ChangeTradeTypeMode = false;
bool RollActivated = false;
bool HidImportPending = false;
bool ShowTaxpayerChange = false;
int MainFormWidth = 0;
int MainFormHeight = 0;

}  // namespace desk::login
