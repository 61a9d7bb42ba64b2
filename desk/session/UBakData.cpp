/*
 * Keeps a copy of each card's machine-information block in a backup database and uses it to bring
 * a replaced collector back to work. BackupMacInfo reads the block, opens the card's database and
 * then takes one of three ways: it stores the block of an initialised collector, writes the stored
 * block and open rolls to an uninitialised one, or offers to set up a new machine. InitNewMachine
 * calls BackupMacInfo again once the machine is registered. The flag and count routines work on
 * m_cardNo, so BackupMacInfo has to set it before they run. An operator's refusal travels up as
 * ProgramEndRequested in the shared session state.
 */
#include "session/UBakData.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "K7K8CollectorStatus.h"
#include "core/ErrMsg.h"
#include "log/SendLog.h"
#include "port/PortMap.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "data/CardBackupStore.h"
#include "data/ProductStore.h"
#include "data/RollStore.h"
#include "text/Gbk.h"
#include "text/TextRules.h"
#include "UpdateKit.h"

using base::config::Settings;
using base::log::WriteSendLog;
namespace settings = base::config::settings;

namespace desk {

namespace fs = std::filesystem;

namespace {

using base::text::Gbk;

// Positions (from 0) and widths of the machine-information block's fields.
constexpr size_t kCardPos = 0, kCardLen = 16;
constexpr size_t kInitFlagPos = 16, kFlagLen = 2;
constexpr size_t kYjBeginPos = 18, kYjEndPos = 32, kStampLen = 14;
constexpr size_t kYjFlagPos = 46;
// The fields before this one fill the block without gaps: 16 + 2 + 14 + 14 + 2 = 48. Everything
// from here on is stored as one text, while a restore rebuilds the 48 characters in front of it.
constexpr size_t kMachineDataPos = 48;
constexpr size_t kMultiTradeCodePos = 664, kMultiTradeCodeLen = 8;

std::string CollectorErrorText(int status) {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

// "YYYYMMDDHHMMSS" as the database's "yyyy-mm-dd hh:mm:ss"; false for a
// text that is no date-time.
bool StampToIso(const std::string& stamp, std::string& iso) {
  // The length and digit tests come first, so the substr and stoi calls below cannot throw.
  if (stamp.size() != kStampLen || !base::text::IsAllDigits(stamp)) return false;
  const int month = std::stoi(stamp.substr(4, 2)), day = std::stoi(stamp.substr(6, 2));
  const int hour = std::stoi(stamp.substr(8, 2)), minute = std::stoi(stamp.substr(10, 2));
  const int second = std::stoi(stamp.substr(12, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return false;
  // "20240305143000" becomes "2024-03-05 14:30:00".
  iso = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(8, 2) + ":" +
        stamp.substr(10, 2) + ":" + stamp.substr(12, 2);
  return true;
}

// The database's date-time (or date) text back as "YYYYMMDDHHMMSS".
std::string IsoToStamp(const std::string& iso) {
  std::string digits;
  for (char c : iso) {
    if (c >= '0' && c <= '9') digits += c;
  }
  // Pads a date without a time and cuts off what follows the seconds: "2024-03-05" gives
  // "20240305000000".
  digits.resize(kStampLen, '0');
  return digits;
}

// Local time in the layout StampToIso produces; it is the upper end of the period
// CountBackupInvoices asks for.
std::string NowIso() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool MakeDir(const std::string& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  fs::create_directories(dir, ec);
  // The directory is looked up again because create_directories also returns false when the path
  // already exists. The error_code overloads keep a file system failure from throwing.
  return fs::is_directory(dir, ec);
}

}  // namespace

std::string BackupRootDir(const std::string& dataRoot) {
  // Workstations set up before the backups moved out keep theirs in the data
  // root; otherwise the user's data folder, which a reinstall or a wiped
  // program folder leaves alone. The companion programs find it the same way.
  return base::kit::BackupRootFor(base::text::TrimBlanks(Settings(dataRoot).Read(settings::kBackupDir)), dataRoot);
}

std::string BackupTemplatePath(const std::string& dataRoot) {
  return (fs::path(dataRoot) / kMainDbDir / kBackupDbFile).string();
}

// m_state refers to the session's own state, so the session must outlive this object.
UBakData::UBakData(TDm_Tax& dm, SessionUi& ui, CollectorSession& session, std::string dataRoot)
    : m_dm(dm), m_ui(ui), m_session(session), m_state(session.State()), m_dataRoot(std::move(dataRoot)) {}

// Callers may pass a null status; the text is then dropped.
void UBakData::SetStatus(StatusText* status, const std::string& textGbk) {
  if (status != nullptr) status->SetText(textGbk);
}

// Reads the row of m_cardNo, so the backup database must be connected and the card number set
// beforehand.
bool UBakData::ReadFlag(CardFlag flag) { return CardBackupStore(m_dm).ReadFlag(m_cardNo, flag); }

bool UBakData::UpdateFlag(CardFlag flag, bool value) {
  // A negative store result means failure; zero or more counts as done.
  return CardBackupStore(m_dm).SetFlag(m_cardNo, flag, value) >= 0;
}

bool UBakData::BackupMacInfo(StatusText* status) {
  if (!CheckReaderReady(m_state, m_ui)) return false;
  std::string block;
  SetTimeOut(kShortTimeOutMs);
  int rc = ::GetMacInfo(block);
  // The long timeout is put back before the result is looked at, so the failure return leaves it
  // in place too. The other collector commands here follow the same pattern.
  SetTimeOut(kLongTimeOutMs);
  if (rc != 0) {
    SetStatus(status, Gbk("获取机器信息失败...") + CollectorErrorText(rc));
    return false;
  }
  const std::string card = block.substr(0, kCardLen);
  // A block shorter than 48 characters yields an empty flag here, since substr would throw if the
  // start lay beyond the end of the text.
  const std::string initFlag = block.size() >= kMachineDataPos ? block.substr(kInitFlagPos, kFlagLen) : "";
  // The size test must stay first: it guards the substr at position 46. The digit tests let stoi
  // read both flags further down.
  if (block.size() < kMachineDataPos || !IsCardNo(card) || !base::text::IsAllDigits(initFlag) ||
      !base::text::IsAllDigits(block.substr(kYjFlagPos, kFlagLen))) {
    SetStatus(status, Gbk("获取机器信息失败...") + Gbk("机器信息格式有误"));
    return false;
  }
  // A block that ends before position 664 has no such code. The field is emptied then, so no value
  // from an earlier collector remains.
  m_state.taxpayer.MultiTradeCode =
      block.size() > kMultiTradeCodePos ? block.substr(kMultiTradeCodePos, kMultiTradeCodeLen) : "";
  if (!m_state.taxpayer.MultiTradeCodeLogged) {
    WriteSendLog(Gbk("多票种行业代码: ") + m_state.taxpayer.MultiTradeCode);
    m_state.taxpayer.MultiTradeCodeLogged = true;
  }
  if (!CreateBackupDb(card)) {
    m_ui.Warn(Gbk("创建备份数据库失败！"));
    return false;
  }
  if (!ConnectBackupDb(card)) {
    m_ui.Warn(Gbk("备份数据库连接失败！"));
    return false;
  }
  // Set once the card's own database is connected, so that the flag routines cannot address this
  // card in another card's database.
  m_cardNo = card;
  CardBackupStore cards(m_dm);
  CardRow cardRow;
  const bool hasRow = cards.Find(card, cardRow);

  if (std::stoi(initFlag) != 0) {
    // An initialised collector: its block is the one to keep.
    std::string beginIso, endIso;
    if (!StampToIso(block.substr(kYjBeginPos, kStampLen), beginIso) ||
        !StampToIso(block.substr(kYjEndPos, kStampLen), endIso)) {
      SetStatus(status, Gbk("获取机器信息失败...") + Gbk("机器信息格式有误"));
      return false;
    }
    // "00" in the block stands for a set flag, which is why the restore below writes "00" at this
    // position.
    const bool isYjFlag = std::stoi(block.substr(kYjFlagPos, kFlagLen)) == 0;
    if (hasRow) {
      // Finishes a set-up that an earlier restore left open. It must come before the row is
      // modified, because CountBackupInvoices takes its start date from the stored row. When the
      // operator refuses, the row stays as it was.
      CheckRestoredMachine(m_state.taxpayer.CurrUserMacTime.MacNo);
      if (m_state.window.ProgramEndRequested) return false;
    }
    const int stored = hasRow
                           ? cards.ModifyVerification(card, beginIso, endIso, isYjFlag, block.substr(kMachineDataPos))
                           : cards.AddWithVerification(card, beginIso, endIso, isYjFlag, block.substr(kMachineDataPos));
    if (stored < 0) {
      SetStatus(status, m_dm.BkConnection().LastError().text);
      return false;
    }
    return true;
  }

  if (hasRow) {
    // A replaced collector: it gets the card's block back, initialised and
    // with its verification flag set, and then the machine's open rolls.
    const std::string restored =
        card + "01" + IsoToStamp(cardRow.YjBeginDate) + IsoToStamp(cardRow.YjEndDate) + "00" + cardRow.MacInfo;
    // Both flags are cleared before the collector is written to. If the run breaks off later, the
    // next login finds them false and CheckRestoredMachine asks for the outstanding steps again.
    if (!UpdateFlag(CardFlag::SetInvFlag, false) || !UpdateFlag(CardFlag::SetYJFlag, false)) {
      SetStatus(status, m_dm.BkConnection().LastError().text);
      return false;
    }
    std::string machineNo;
    SetTimeOut(kShortTimeOutMs);
    // Also fills machineNo, which selects the rolls to write back and the invoices to verify.
    rc = ::SetMacInfo(restored, machineNo);
    SetTimeOut(kLongTimeOutMs);
    if (rc != 0) {
      SetStatus(status, Gbk("重置未初始化机器信息失败...") + CollectorErrorText(rc));
      return false;
    }
    std::vector<RollRow> rolls;
    RollStore(m_dm.BkConnection()).ListOpenOf(machineNo, rolls);
    for (const RollRow& roll : rolls) {
      const std::string beginNo = base::text::TrimBlanks(roll.Inv_Begin_NO);
      const std::string endNo = base::text::TrimBlanks(roll.Inv_End_NO);
      // Digits and a length of at most 10 keep stoull from throwing. A bad roll ends the restore,
      // while rolls already sent stay in the collector.
      if (!base::text::IsAllDigits(beginNo) || !base::text::IsAllDigits(endNo) || beginNo.size() > 10 ||
          endNo.size() > 10) {
        SetStatus(status, Gbk("重置发票卷信息失败...") + Gbk("发票卷号码有误"));
        return false;
      }
      // The code is padded to 20 places and the numbers go as hexadecimal with a width of 8: a
      // roll starting at 00000100 is sent with 64 in that field. The roll's stored Inv_MAC closes
      // the text.
      const std::string rollText = base::text::PadStr(roll.Invoice_NO, "0", "L", 20) +
                                   base::text::UIntHex(std::stoull(beginNo), 8) +
                                   base::text::UIntHex(std::stoull(endNo), 8) + roll.Inv_MAC;
      SetTimeOut(kShortTimeOutMs);
      rc = ::SetNetInv(rollText);
      SetTimeOut(kLongTimeOutMs);
      if (rc != 0) {
        SetStatus(status, Gbk("重置发票卷信息失败...") + CollectorErrorText(rc));
        return false;
      }
    }
    CheckRestoredMachine(machineNo);
    return !m_state.window.ProgramEndRequested;
  }

  SetStatus(status, Gbk("机器未初始化，且未发现备份机器信息..."));
  if (!m_ui.Ask(Gbk("您确认该机器是尚未使用的新机，并现在开始初始化么？？？"), Gbk("确认"))) return false;
  // InitNewMachine returns nothing and reports through this flag, so a value left from an earlier
  // attempt must be cleared first.
  m_state.taxpayer.NewMachineRegistered = false;
  InitNewMachine(status);
  return m_state.taxpayer.NewMachineRegistered && !m_state.window.HidImportPending;
}

// Works through the set-up in a fixed order: port and handshake, collector version, registration,
// connection type, then the first backup and the taxpayer form. A failing step writes its text to
// the status and returns.
void UBakData::InitNewMachine(StatusText* status) {
  BusyScope busy(m_ui);
  SetStatus(status, "");
  const int port = base::port::ComPortNumber(m_state.taxpayer.ComPortNo);
  if (port != 0 && ::InitReader(port)) {
    m_state.taxpayer.ReaderOpened = true;
    ::CloseReader();
    SetTimeOut(kShortTimeOutMs);
    const int rc = ::Handshake();
    SetTimeOut(kLongTimeOutMs);
    if (rc != 0) {
      SetStatus(status, Gbk("握手失败...") + CollectorErrorText(rc));
      return;
    }
    m_state.taxpayer.ReaderLinked = true;
  } else {
    SetStatus(status, Gbk("串口") + m_state.taxpayer.ComPortNo + Gbk("初始化失败"));
  }
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    SetStatus(status, Gbk("串口尚未初始化或未联机，请先打开串口！"));
    return;
  }
  TDateTime clock = 0;
  // The time itself is not used; the call just has to succeed before the set-up goes on.
  int rc = ::GetDateTime(clock);
  if (rc != 0) {
    SetStatus(status, CollectorErrorText(rc));
    return;
  }
  rc = ::GetSoftVer(m_state.taxpayer.CollectorVersion);
  if (rc != 0) {
    SetStatus(status, Gbk("获取软件版本失败...") + CollectorErrorText(rc));
    return;
  }
  // Older firmware cannot take a new taxpayer; a version that is no number
  // counts as older.
  const std::string head = m_state.taxpayer.CollectorVersion.substr(0, 4);
  // The first four characters are compared as a number: "1100" is accepted and "1098" is refused.
  // The digit test keeps stoi from throwing on other text.
  if (!base::text::IsAllDigits(head) || std::stoi(head) < 1100) {
    SetStatus(status, Gbk("采集器软件版本低于11.00，请先升级..."));
    return;
  }
  rc = ::CorpRegistry();
  if (rc != 0) {
    // A failed reset of the taxpayer card is shown as a request to insert the user card instead of
    // the general error text.
    SetStatus(status,
              SplitErrStatus(rc).code == k7link::kErTaxCardResetFailed ? Gbk("请插入用户卡") : CollectorErrorText(rc));
    return;
  }
  m_state.taxpayer.NewMachineRegistered = true;
  m_state.window.InitInProgress = true;
  rc = ::SetConnType(m_state.taxpayer.NetConnType);
  if (rc != 0) {
    SetStatus(status, CollectorErrorText(rc));
    return;
  }
  // A new machine starts with an empty product catalogue.
  ProductStore(m_dm).RemoveAllProducts();
  // Enters BackupMacInfo a second time. With the block now marked as initialised it takes the
  // storing branch and does not ask about a new machine again.
  if (!BackupMacInfo(status)) {
    SetStatus(status, Gbk("备份机器信息失败，") + Gbk("请检查采集器与备份目录！"));
    return;
  }
  m_state.window.ShowTaxpayerChange = false;
  m_ui.ShowForm(SessionForm::UserInfo);
}

bool UBakData::CreateBackupDb(const std::string& cardNo) {
  // The card number becomes a folder name below, so a malformed one is refused before any path is
  // built from it.
  if (!IsCardNo(cardNo)) return false;
  // Read before the folder is written to the settings, because the notice further down depends on
  // whether a folder was configured beforehand.
  const std::string configured = base::text::TrimBlanks(Settings(m_dataRoot).Read(settings::kBackupDir));
  const std::string root = BackupRootDir(m_dataRoot);
  if (!MakeDir(root)) {
    m_ui.Inform(Gbk("目录") + root + Gbk("创建失败，不能备份文件！"));
    return false;
  }
  // The folder once made is the one for good: a later run under another
  // home or data folder finds it through the settings.
  if (configured.empty() && !Settings(m_dataRoot).Write(settings::kBackupDir, root)) {
    m_ui.Inform(Gbk("备份目录") + root + Gbk("无法写入设置文件！"));
    return false;
  }
  m_state.taxpayer.BackupDir = (fs::path(root) / cardNo).string();
  if (!MakeDir(m_state.taxpayer.BackupDir)) {
    m_ui.Inform(Gbk("目录") + m_state.taxpayer.BackupDir + Gbk("创建失败，不能备份文件！"));
    return false;
  }
  const fs::path target = fs::path(m_state.taxpayer.BackupDir) / kBackupDbFile;
  std::error_code ec;
  if (fs::exists(target, ec)) return true;  // an existing backup is never replaced
  if (!configured.empty()) {
    // The settings name the folder, yet the card has no backup there (a
    // drive not mounted, a folder removed or a new card): the operator is
    // told before an empty one takes its place, since a replaced collector
    // then cannot be restored from it.
    m_ui.Inform(Gbk("备份数据库") + target.string() + Gbk("不存在，将新建备份数据库。"));
  }
  // copy_options::none reports an error if the target has appeared since the test above, so an
  // existing database is not overwritten here either.
  return fs::copy_file(BackupTemplatePath(m_dataRoot), target, fs::copy_options::none, ec) && !ec;
}

bool UBakData::ConnectBackupDb(const std::string& cardNo) {
  if (!IsCardNo(cardNo)) return false;
  // Builds the path from the settings instead of BackupDir in the session state, so it does not
  // depend on CreateBackupDb having run first.
  const std::string path = (fs::path(BackupRootDir(m_dataRoot)) / cardNo / kBackupDbFile).string();
  if (m_dm.ConnectBackupDb(path) != db::kDbOk) {
    m_ui.Warn(m_dm.ErrorText(), Gbk("提示"));
    return false;
  }
  return true;
}

// Settles two debts of a restored machine, each remembered by a flag in the card's row: a roll in
// use and the verified backup invoices. A set flag skips its part, so a finished machine passes
// straight through.
void UBakData::CheckRestoredMachine(const std::string& machineNo) {
  if (!ReadFlag(CardFlag::SetInvFlag)) {
    if (RollStore(m_dm.BkConnection()).CountOpen() > 0) {
      // The collector has no roll in use until the operator takes one into
      // use in the roll management; leaving it ends the program.
      while (m_session.GetCurInvNo12(m_state.invoice.CurInvNo, m_state.invoice.CurInvCode) != 0) {
        m_state.window.RestoredRollSetup = true;
        if (!m_ui.ShowForm(SessionForm::Invoice)) {
          m_state.window.ProgramEndRequested = true;
          m_ui.EndProgram();
          return;
        }
      }
    }
    // Reached when there are no open rolls or a roll is in use. A refusal returns earlier and
    // leaves the flag false, so the question comes back at the next login.
    UpdateFlag(CardFlag::SetInvFlag, true);
  }
  if (!ReadFlag(CardFlag::SetYJFlag)) {
    if (CountBackupInvoices(machineNo) == 0) UpdateFlag(CardFlag::SetYJFlag, true);
    // Flag and count are read afresh after each showing of the form, and either one can end the
    // loop. The count also refills the row sets that the form displays.
    while (!ReadFlag(CardFlag::SetYJFlag) && CountBackupInvoices(machineNo) > 0) {
      if (!m_ui.ShowForm(SessionForm::BKInvInfo)) {
        m_state.window.ProgramEndRequested = true;
        m_ui.EndProgram();
        return;
      }
    }
  }
}

int UBakData::CountBackupInvoices(const std::string& machineNo) {
  // Emptied first, so that a card without a row does not leave the previous invoices on display.
  m_bkInvoices.Clear();
  m_bkInvoiceLines.Clear();
  CardBackupStore cards(m_dm);
  CardRow row;
  if (!cards.Find(m_cardNo, row)) return 0;
  // The period starts at the stored end date when the row's flag is set, otherwise at its begin
  // date. The start is kept in the session state as well.
  m_state.taxpayer.BkVerifyDate = row.YJFlag ? row.YjEndDate : row.YjBeginDate;
  const int count = cards.InvoicesBetween(machineNo, m_state.taxpayer.BkVerifyDate, !row.YJFlag, NowIso(), m_bkInvoices,
                                          m_bkInvoiceLines);
  return count <= 0 ? 0 : count;
}

}  // namespace desk
