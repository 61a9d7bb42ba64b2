/*
 * Defines namespace-scope variables of the desk with the values they hold until something writes
 * them: texts empty, flags off, numbers mostly zero. They are objects apart from the SessionState
 * members of the same names, so a write to one does not reach the other. They live as long as the
 * program, and a value set for one invoice or login stays until it is overwritten. No initialiser
 * names another variable here, so the order of the definitions carries no meaning.
 */
#include "core/SessionState.h"

namespace desk {

bool RedInvoiceMode = false;
std::string OSName;

// Tax-server client.
std::string ServerHost;
std::string ServerPort;
int TrainingMode = 0;
std::string ServerErrText;
bool IdentityChecked = false;
std::string SessionCookie;
std::string SessionKey;
std::string NetMsgBuffer;

bool ReaderOpened = false;
bool ReaderLinked = false;
// Starts as not yet known, because 0 would already mean a serial link.
int CollectorCommType = 99;
std::string ComPortNo;
std::string CollectorVersion;
TDateTime CollectorDateTime = 0;
uint8_t NetConnType = 0;

TUserMacTime CurrUserMacTime;
bool UserInfoLoaded = false;
std::string TaxpayerName;
std::string TaxNo;
std::string MachineNo;
std::string StationNo;
double InvoiceLimit = 0;
TDateTime NextTaxDate = 0;
std::string CompBank;
std::string CompAddr;
std::string CompTel;
std::string CompAccount;
double LevyRate = 0;
std::string TaxStationName;

uint8_t CurTradeType = 0;
bool ExtLayoutFlag = false;
int InvLineCount = 0;
int ProductNoWidth = 0;
int UseRollPrinter = 0;
// Zero is itself a roll layout; 99 is the value for none.
int RollPaperKind = 0;
int PrintGMType = 0;

std::string CurInvCode;
std::string CurInvNo;
bool InvNoLoaded = false;
std::string RegionTitle;
bool OrigInvFound = false;
bool OrigInvNormal = false;
bool TestInvoiceMode = false;
bool OnlineIssue = false;
bool DetailsPending = false;
bool VoidPreviewMode = false;
bool PreviewPrintStage = false;

// Static storage zeroes both records before any other initialisation, though no initialiser is
// written.
TrecordIn CurRecordIn;
TrecordOut CurRecordOut;
std::string TaxCtrlCode;
TDateTime IssueDateTime = 0;
double InvTotalMoney = 0;
std::string DrawerName;
std::string PayeeName;
std::string AmountInWords;
std::array<std::string, 3> RemarkLines;
int DiscountMode = 0;
std::array<std::string, kLineTextCount> LineItemNames;
std::array<std::string, kLineTextCount> LineAmounts;
// Each element starts with mode 0 and a rate of 1, the full share, from the member defaults of
// TLineDiscount.
std::array<TLineDiscount, kLineDiscountCount> LineDiscounts;

std::string PrintPortSetting;
std::string PrintPortConfig;
std::string UsbPrinterName;
std::string PrintBackLen;
int NumberDecimals = 0;
bool MoneyFirstEntry = false;
bool SwapNumPrice = false;

std::string NetAnswerData;
int DetailBatchSize = 0;
std::string UrlVerTxt;
std::string UrlUsbApp;
std::string UrlCodeRar;
std::string UrlInstallRar;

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
bool HidImportPending = false;
bool ShowTaxpayerChange = false;
bool InitInProgress = false;

std::string BackupDir;
std::string MultiTradeCode;
bool MultiTradeCodeLogged = false;
bool NewMachineRegistered = false;
std::string BkVerifyDate;

bool ProgramEndRequested = false;

}  // namespace desk
