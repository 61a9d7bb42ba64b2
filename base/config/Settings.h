#pragma once

#include <string>
#include <string_view>

#include "config/IniFile.h"
#include "platform/Platform.h"

// Every key of the workstation's settings files with its default, in one
// catalogue: forms read and write through these entries and never spell a
// section or key by hand. Names and text defaults are UTF-8 here and become
// GBK when used. A key whose readers disagree on the default has one entry
// per default.
namespace base::config {

enum class SettingsFileId { UserFile, UpdateInfo, Program };

struct TextSetting {
  SettingsFileId file;
  const char* section;
  const char* key;          // UTF-8
  const char* defaultText;  // UTF-8
};

struct IntSetting {
  SettingsFileId file;
  const char* section;
  const char* key;  // UTF-8
  int defaultValue;
};

constexpr char kUserFileName[] = "UserFile.ini";
constexpr char kUpdateInfoFileName[] = "UpdateInfo.ini";
// The program's own configuration: the secrets it is delivered with, kept out
// of the source and out of the operator's settings file.
constexpr char kProgramConfigFileName[] = "K7Desk.ini";

// Where the collection server lives unless the operator enters its address;
// a site sets its own through the collection-server dialog.
constexpr char kDefaultCollectionServerAddress[] = "127.0.0.1";
// The same for the production and the training tax server.
constexpr char kDefaultTaxServerAddress[] = "127.0.0.1";

// The backup folder's name in the user's data folder ($XDG_DATA_HOME) unless
// [BackUp] BackupDir names a folder; older workstations have it below the
// data root, where it is still found.
constexpr char kDefaultBackupDirName[] = "TellmarBakDir";

namespace settings {

constexpr SettingsFileId kUser = SettingsFileId::UserFile;

// [Login]
constexpr TextSetting kConnect{kUser, "Login", "Connect", "ADO"};
constexpr TextSetting kOperatorId{kUser, "Login", "操作员编号", ""};
constexpr IntSetting kIsPeixun{kUser, "Login", "IsPeixun", 0};
constexpr IntSetting kUpdateSuccess{kUser, "Login", "UpdateSuccess", 1};
constexpr IntSetting kUpdateKPRJ{kUser, "Login", "UpdateKPRJ", 0};  // written by the updater, never read
constexpr IntSetting kTradeType{kUser, "Login", "TradeType", 0};    // written at login, never read
constexpr TextSetting kInvNO{kUser, "Login", "InvNO", "1"};
constexpr TextSetting kUserName{kUser, "Login", "UserName", ""};
constexpr TextSetting kUserNameBatch{kUser, "Login", "UserName", "admin"};
constexpr TextSetting kPayee{kUser, "Login", "Payee", ""};
constexpr TextSetting kPayeeBatch{kUser, "Login", "Payee", "收款人"};
constexpr TextSetting kBankInfo{kUser, "Login", "BankInfo", ""};
constexpr TextSetting kTradeName{kUser, "Login", "TradeName", ""};
constexpr IntSetting kCalculate{kUser, "Login", "Calculate", 0};
constexpr IntSetting kNumPrice{kUser, "Login", "NumPrice", 0};
constexpr IntSetting kSGLB{kUser, "Login", "SGLB", 0};
constexpr IntSetting kWXSys{kUser, "Login", "WXSys", 0};

// [COMMER]
constexpr IntSetting kCommType{kUser, "COMMER", "CommType", 99};
constexpr TextSetting kCommPort{kUser, "COMMER", "CommPort", "1"};
constexpr TextSetting kIP{kUser, "COMMER", "IP", ""};
constexpr TextSetting kPort{kUser, "COMMER", "Port", ""};
constexpr IntSetting kNumberNum{kUser, "COMMER", "NumberNum", 4};
constexpr IntSetting kConnType{kUser, "COMMER", "ConnType", 0};  // written by the main window, never read
constexpr IntSetting kInitStep{kUser, "COMMER", "InitStep", 1};
constexpr TextSetting kDeclared{kUser, "COMMER", "Declared", ""};
constexpr TextSetting kDecEndDate{kUser, "COMMER", "DecEndDate", ""};
constexpr TextSetting kCJIP{kUser, "COMMER", "CJIP", kDefaultCollectionServerAddress};
constexpr TextSetting kCJPort{kUser, "COMMER", "CJPort", ""};
// The address as the collection server's dialog shows it: empty when absent.
constexpr TextSetting kCJIPShown{kUser, "COMMER", "CJIP", ""};
constexpr TextSetting kFileAddr{kUser, "COMMER", "FileAddr", ""};

// [Printer]
constexpr TextSetting kPrintPort{kUser, "Printer", "PrintPort", "USB"};
constexpr TextSetting kConfig{kUser, "Printer", "Config", "0baud=9600 parity=n data=8 stop=1"};
constexpr TextSetting kUSBPrtName{kUser, "Printer", "USBPrtName", "MP-220D"};
constexpr TextSetting kBackLen{kUser, "Printer", "BackLen", "120"};
constexpr IntSetting kGMType{kUser, "Printer", "GMType", 0};
// The PDF printer beside the system's printers: each page job becomes a file
// in the data root's PDF folder. 0 offers the system's printers only.
constexpr IntSetting kPdfPrinter{kUser, "Printer", "PdfPrinter", 0};
constexpr IntSetting kPrinterType{kUser, "Printer", "PrinterType", 0};
constexpr IntSetting kPrintLen{kUser, "Printer", "PrintLen", 0};
constexpr IntSetting kLimitType{kUser, "Printer", "LimitType", 2};
constexpr IntSetting kYJPrint{kUser, "Printer", "YJPrint", 0};
constexpr IntSetting kReportTimes{kUser, "Printer", "ReportTimes", 0};
constexpr TextSetting kReportDate{kUser, "Printer", "ReportDate", ""};  // short date "yyyy/mm/dd"
constexpr IntSetting kChangedPD{kUser, "Printer", "ChangedPD", 0};      // written by the data module, never read

// [TaxServer]: the two tax-server endpoints. SetServerAddr picks the training
// one while [Login] IsPeixun is 1. The hosts stand on this machine until a
// site enters its own; the ports are the servers' usual ones.
constexpr TextSetting kTaxServerHost{kUser, "TaxServer", "Host", kDefaultTaxServerAddress};
constexpr TextSetting kTaxServerPort{kUser, "TaxServer", "Port", "7001"};
constexpr TextSetting kTrainingServerHost{kUser, "TaxServer", "TrainingHost", kDefaultTaxServerAddress};
constexpr TextSetting kTrainingServerPort{kUser, "TaxServer", "TrainingPort", "80"};

// [BackUp]
constexpr TextSetting kRestoreDir{kUser, "BackUp", "RestoreDir", ""};
// Folder that holds one backup-database folder per fiscal card; empty means
// kDefaultBackupDirName in the user's data folder (or the one already below
// the data root). It must lie outside the program directory's own files so
// that a reinstall leaves it.
constexpr TextSetting kBackupDir{kUser, "BackUp", "BackupDir", ""};

// K7Desk.ini: never written by the program, never logged.
constexpr SettingsFileId kProgram = SettingsFileId::Program;
// Key of the main and the backup database; it must match the files in use.
constexpr TextSetting kDatabasePassword{kProgram, "Database", "Password", "wexorafinlapdq"};
// Password of the backup archives (16 characters); archives written with one
// value are restored only with the same value.
constexpr TextSetting kArchivePassword{kProgram, "Backup", "ArchivePassword", "K7bk0Tax6Arch1ve"};
// Password of the built-in operator created in an empty operator table.
constexpr TextSetting kInitialOperatorPassword{kProgram, "Login", "InitialPassword", "580317"};
// The user-card PIN the roll usage declaration sends (8 digits); never shown.
constexpr TextSetting kCardPin{kProgram, "Login", "CardPin", "39170582"};

// UpdateInfo.ini [Printer]
constexpr IntSetting kUpdateInfo{SettingsFileId::UpdateInfo, "Printer", "UpdateInfo", 1};

}  // namespace settings

// The settings files of one data root.
class Settings {
 public:
  explicit Settings(std::string dataRoot = base::platform::ProgramDir());

  std::string PathOf(SettingsFileId file) const;

  std::string Read(const TextSetting& setting) const;  // GBK
  int Read(const IntSetting& setting) const;
  bool Write(const TextSetting& setting, std::string_view valueGbk);
  bool Write(const IntSetting& setting, int value);

 private:
  IniFile FileOf(SettingsFileId file) const;
  std::string m_dataRoot;
};

// The test-invoice counter [Login] InvNO. Read: the number padded with "0" to
// 8 digits; false (and `number` untouched) when the setting is no integer.
// Bump: the value + 1 written back; false, writing nothing, when it is no
// integer or has reached the largest count.
bool ReadTestInvNo(const Settings& settings, std::string& number);
bool BumpTestInvNo(Settings& settings);

}  // namespace base::config
