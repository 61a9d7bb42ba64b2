#include "verify/VerifyFlow.h"

#include <filesystem>

#include "time/DateTime.h"
#include "core/ErrMsg.h"
#include "log/SendLog.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/SystemClock.h"
#include "data/dmMain.h"
#include "print/ReportFrame.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxBusiness.h"
#include "text/Gbk.h"
#include "text/TextRules.h"
#include "verify/VerifyRecord.h"
#include "verify/VerifySheet.h"

using base::config::IntSetting;
using base::config::Settings;
using base::config::SettingsFileId;
using base::config::TextSetting;
using base::log::WriteSendLog;

namespace desk {

namespace {

using base::text::Gbk;

constexpr size_t kDetailBatchSize = 20;

std::string ShortDate(const std::string& iso) {
  std::string s = iso.substr(0, 10);
  for (char& c : s) {
    if (c == '-') c = '/';
  }
  return s;
}

std::string IsoDateTime(TDateTime value) {
  int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
  base::time::DecodeDate(value, y, m, d);
  base::time::DecodeTime(value, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, m, d, h, mi, s);
  return text;
}

bool IsAlreadyVerified(const std::string& serverText) {
  return serverText.find(Gbk("已经验过旧")) != std::string::npos;
}

int64_t CountOf(const std::string& text) {
  const std::string t = base::text::TrimBlanks(text);
  return t.empty() ? 0 : std::strtoll(t.c_str(), nullptr, 10);
}

int64_t TotalCount(const TInvTotData& d) {
  return CountOf(d.InvoiceNum) + CountOf(d.RetreatNum) + CountOf(d.InvalidNum);
}

void ClearCounters(TInvTotData& d) {
  d = TInvTotData{};
  d.InvoiceNum = d.RetreatNum = d.InvalidNum = "0";
}

}  // namespace

bool StoreVerifyRecord(TDm_Tax& dm, VerifyUi& ui, const TInvTotData& data, bool alsoBackup, InvInfoRow& stored,
                       std::string& noticeRolls) {
  VerifyRecord record;
  std::string error;
  if (!BuildVerifyRecord(data, record, error)) {
    ui.Box(Gbk("验旧数据有误，未保存：") + error, Gbk("温馨提示"), BoxIcon::Warning);
    return false;
  }
  InvInfoStore store(dm);
  std::vector<TmpInvInfoRow> byNumber;
  if (store.ReplaceTmp(record.entries, byNumber) != db::kDbOk) {
    ui.Box(Gbk("验旧记录保存失败：") + dm.ADOConnect().LastError().text, Gbk("温馨提示"), BoxIcon::Warning);
    return false;
  }
  NumberTexts(byNumber, record.row.TuiInfo, record.row.FeiInfo);
  if (store.Replace(false, record.row) != db::kDbOk) {
    ui.Box(Gbk("验旧记录保存失败：") + dm.ADOConnect().LastError().text, Gbk("温馨提示"), BoxIcon::Warning);
    return false;
  }
  if (alsoBackup && store.Replace(true, record.row) != db::kDbOk) {
    ui.Box(Gbk("验旧记录保存到备份数据库失败：") + dm.BkConnection().LastError().text, Gbk("温馨提示"),
           BoxIcon::Warning);
    return false;
  }
  stored = record.row;
  noticeRolls = record.noticeRolls;
  return true;
}

VerifySheetValues SheetValuesOf(const SessionState& state, const InvInfoRow& row, int tradeType, bool isBackupSheet,
                                const std::string& limitText, TDateTime today) {
  VerifySheetValues v;
  v.CustName = base::text::TrimBlanks(state.taxpayer.CurrUserMacTime.CompName);
  v.CustTaxNo = base::text::TrimBlanks(state.taxpayer.CurrUserMacTime.TaxNo);
  v.TBRQ = base::time::DateText(today);
  v.SYQJ = ShortDate(row.Begin_Date) + (isBackupSheet ? " -" : " - ") + ShortDate(row.End_Date);
  v.FS = std::to_string(row.InvoiceNum + row.RetreatNum + row.InvalidNum);
  v.FPZL = VerifyKindText(tradeType, isBackupSheet);
  v.ZCPJE = FenText(row.InvoiceMoneyFen);
  v.TPS = std::to_string(row.RetreatNum);
  v.FPS = std::to_string(row.InvalidNum);
  v.Limit = limitText;
  v.MEMO1 = base::text::TrimBlanks(row.InvInfo);
  v.MEMO2 = base::text::TrimBlanks(row.TuiInfo);
  v.MEMO3 = base::text::TrimBlanks(row.FeiInfo);
  return v;
}

// --- The online verification.

InvInfoFlow::InvInfoFlow(TDm_Tax& dm, CollectorSession& session, TaxBusiness& business, InvoiceUploader* uploader,
                         VerifyUi& ui, std::string dataRoot, SystemClock& clock, VerifyCollector* collector)
    : m_dm(dm),
      m_session(session),
      m_state(session.State()),
      m_business(business),
      m_uploader(uploader),
      m_ui(ui),
      m_dataRoot(std::move(dataRoot)),
      m_clock(clock),
      m_collector(collector) {}

void InvInfoFlow::Box(const std::string& text, BoxIcon icon, const std::string& caption) {
  m_ui.Box(text, caption.empty() ? Gbk("温馨提示") : caption, icon);
}

bool InvInfoFlow::LinkUp() {
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) return true;
  Box(Gbk("串口尚未初始化或未联机，请先打开串口！"), BoxIcon::Warning);
  return false;
}

void InvInfoFlow::Reload() {
  if (InvInfoStore(m_dm).List(false, m_rows) < 0) {
    Box(Gbk("验旧记录读取失败：") + m_dm.ADOConnect().LastError().text, BoxIcon::Warning);
  }
}

void InvInfoFlow::Open() {
  ClearCounters(m_verifyData);
  if (InvInfoStore(m_dm).Sync() < 0)
    Box(Gbk("验旧记录同步失败：") + m_dm.ADOConnect().LastError().text, BoxIcon::Warning);
  Reload();
  m_current = m_rows.empty() ? -1 : static_cast<int>(m_rows.size()) - 1;
}

void InvInfoFlow::Verify() {
  m_state.server.ServerErrText.clear();
  // The busy cursor and the progress text, reset on every way out.
  BusyScope busy(m_ui, [this] { m_ui.SetInfo({}); });
  if (!LinkUp()) return;
  if (!m_session.LoadUserMacInfo()) return;
  if (!m_ui.Ask(Gbk("确认现在进行验旧操作么？"), Gbk("确认"))) return;
  m_ui.SetInfo(Gbk("开始与税局服务器进行身份认证,请稍候..."));
  if (m_business.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != 0) {
    Box(Gbk("身份验证失败！") + m_state.server.ServerErrText, BoxIcon::Information);
    return;
  }
  m_ui.SetInfo(Gbk("开始申报未申报的发票明细,请稍候..."));
  if (m_uploader == nullptr || m_uploader->DeclareDetails() != 0) {
    Box(Gbk("明细数据申报失败，不能验旧！"), BoxIcon::Information);
    return;
  }
  m_state.server.IdentityChecked = true;
  TInvTotData data;
  if (const int rc = m_collector->GetInvInfo(data); rc != 0) {
    Box(ErrText(rc), BoxIcon::Warning, Gbk("警告框"));
    return;
  }
  m_verifyData = data;
  InvInfoRow stored;
  if (!StoreVerifyRecord(m_dm, m_ui, m_verifyData, true, stored, m_noticeRolls)) return;
  Reload();
  m_current = -1;
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].Begin_Date == stored.Begin_Date && m_rows[i].End_Date == stored.End_Date &&
        m_rows[i].AllInvInfo == stored.AllInvInfo) {
      m_current = static_cast<int>(i);
    }
  }
  SendVerifyNotice();
}

void InvInfoFlow::SendVerifyNotice() {
  m_state.server.ServerErrText.clear();
  if (!LinkUp()) return;
  if (TotalCount(m_verifyData) == 0) {
    Box(Gbk("发票验旧总张数不能为0，请重新验旧！"), BoxIcon::Information);
    return;
  }
  m_ui.SetInfo(Gbk("开始申报验旧数据,请稍候..."));
  const int rc = m_business.NetYanJiuNotice(m_state.taxpayer.CurrUserMacTime, m_verifyData, m_noticeRolls);
  if (rc == 0 || IsAlreadyVerified(m_state.server.ServerErrText)) {
    // The collector's confirmation is what ends the verification: until it
    // answered 0 nothing says success and the record stays for a repeat.
    if (const int ok = m_collector->SetYanjiuOK(); ok != 0) {
      Box(ErrText(ok), BoxIcon::Warning, Gbk("警告框"));
      return;
    }
    // A range the server had verified before ends as an accepted notice
    // does: counted, and its sheet printed.
    Box(Gbk(rc != 0 ? "该段发票已经验旧，设置验旧成功！" : "发票验旧完成！"), BoxIcon::Information);
    Settings settings(m_dataRoot);
    const int yjPrint = settings.Read(IntSetting{SettingsFileId::UserFile, "Printer", "YJPrint", 0});
    const int times = settings.Read(IntSetting{SettingsFileId::UserFile, "Printer", "ReportTimes", 0});
    if (!settings.Write(IntSetting{SettingsFileId::UserFile, "Printer", "ReportTimes", 0}, times + 1) ||
        !settings.Write(TextSetting{SettingsFileId::UserFile, "Printer", "ReportDate", ""},
                        base::time::DateText(m_clock.Now()))) {
      Box(Gbk("验旧次数写入设置文件失败！"), BoxIcon::Warning);
    }
    if (!m_ui.HasPrinter()) {
      Box(Gbk("电脑没有安装打印机.\r请正确安装好打印机后重新登录开票系统打印验旧报表！"), BoxIcon::Information);
    } else if (yjPrint == 1 && m_current >= 0) {
      Print(static_cast<size_t>(m_current));
    }
    return;
  }
  Box(Gbk("验旧申报错误！") + m_state.server.ServerErrText, BoxIcon::Warning);
}

void InvInfoFlow::Print(size_t index) {
  if (!LinkUp()) return;
  if (!m_session.LoadUserMacInfo()) return;
  if (index >= m_rows.size()) return;
  InvInfoRow row;
  if (!InvInfoStore(m_dm).Find(false, m_rows[index].Begin_Date, m_rows[index].End_Date, m_rows[index].AllInvInfo,
                               row)) {
    row = m_rows[index];
  }
  static const char* const kLimits[] = {"百元版", "千元版", "万元版"};
  const int item = m_ui.ChooseDenomination();
  const std::string limit = item >= 0 && item < 3 ? Gbk(kLimits[item]) : std::string();
  const std::string layout = (std::filesystem::path(m_dataRoot) / kVerifySheetFile).string();
  print::ReportDefinition sheet;
  if (!BuildVerifySheet(layout, SheetValuesOf(m_state, row, m_state.taxpayer.CurTradeType, false, limit, m_clock.Now()),
                        sheet)) {
    Box(Gbk("验旧报表文件不存在！"), BoxIcon::Warning);
    return;
  }
  m_ui.ShowSheet(sheet, "TFrm_PrtYJ");
}

void InvInfoFlow::Reprint(size_t index) {
  if (!m_ui.Ask(Gbk("确认要重新打印验旧表吗？？？\r请确认已经将”白纸“放置到打印机内！"), Gbk("确认"))) return;
  if (!m_ui.HasPrinter()) {
    Box(Gbk("电脑没有安装打印机.\r请正确安装好打印机后重新登录开票系统打印验旧报表！"), BoxIcon::Information);
    return;
  }
  Print(index);
}

// --- The verification from the backup database.

BackupVerifyFlow::BackupVerifyFlow(TDm_Tax& dm, CollectorSession& session, TaxBusiness& business, VerifyUi& ui,
                                   std::string dataRoot, SystemClock& clock, VerifyCollector* collector)
    : m_dm(dm),
      m_session(session),
      m_state(session.State()),
      m_business(business),
      m_ui(ui),
      m_dataRoot(std::move(dataRoot)),
      m_clock(clock),
      m_collector(collector) {}

void BackupVerifyFlow::Box(const std::string& text, BoxIcon icon, const std::string& caption) {
  m_ui.Box(text, caption.empty() ? Gbk("温馨提示") : caption, icon);
}

bool BackupVerifyFlow::LinkUp() {
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) return true;
  Box(Gbk("串口尚未初始化或未联机，请先打开串口！"), BoxIcon::Warning);
  return false;
}

void BackupVerifyFlow::Open() {
  ClearCounters(m_verifyData);
  m_stage = BackupVerifyStage::Start;
  const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
  CardBackupStore cards(m_dm);
  CardRow card;
  const bool isYj = cards.Find(user.CardNo, card) && card.YJFlag;
  std::vector<BackupInvoice> read;
  if (cards.ReadInvoices(user.MacNo, m_state.taxpayer.BkVerifyDate, !isYj, IsoDateTime(m_clock.Now()), read) < 0) {
    Box(Gbk("备份数据库的发票读取失败：") + m_dm.BkConnection().LastError().text, BoxIcon::Warning);
  }
  m_invoices = OnePerNumber(read);
}

bool BackupVerifyFlow::SendBackupDetails() {
  const size_t n = m_invoices.size();
  for (size_t b = 0; b * kDetailBatchSize < n; ++b) {
    std::string batch, numbers;
    size_t count = 0;
    for (size_t i = b * kDetailBatchSize; i < n && i < (b + 1) * kDetailBatchSize; ++i) {
      std::string frame, error;
      if (!BuildBackupFrame(m_invoices[i], frame, error)) {
        Box(Gbk("发票明细不能上传：") + error, BoxIcon::Warning);
        return false;
      }
      batch += frame;
      numbers += std::to_string(m_invoices[i].Invoice_NO) + ";";
      ++count;
    }
    WriteSendLog(Gbk("开始发送明细") + std::to_string(b) + "  " + numbers);
    if (m_business.NetDeclareDetail(m_state.taxpayer.CurrUserMacTime, static_cast<int>(count), batch) != 0) {
      m_state.server.IdentityChecked = false;
      return false;
    }
  }
  return true;
}

void BackupVerifyFlow::Verify() {
  m_state.server.ServerErrText.clear();
  {
    // The busy cursor and the progress text, reset on every way out.
    BusyScope busy(m_ui, [this] { m_ui.SetInfo({}); });
    if (!LinkUp()) return;
    if (!m_ui.Ask(Gbk("您确认现在进行验旧操作么？"), Gbk("确认"))) return;
    if (m_business.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != 0) {
      Box(Gbk("身份验证失败！") + m_state.server.ServerErrText, BoxIcon::Information);
      return;
    }
    if (!m_invoices.empty() && !SendBackupDetails()) {
      Box(Gbk("明细数据申报失败，不能验旧！"), BoxIcon::Information);
      return;
    }
    m_state.server.IdentityChecked = true;
    TDateTime begin = 0;
    const std::string since = m_state.taxpayer.BkVerifyDate;
    int y = 0, mo = 0, d = 0;
    if (std::sscanf(since.c_str(), "%4d-%2d-%2d", &y, &mo, &d) != 3 || !base::time::EncodeDate(y, mo, d, begin))
      begin = 0;
    const TDateTime today = static_cast<TDateTime>(static_cast<int64_t>(m_clock.Now()));
    m_verifyData = BuildBackupInvTotal(m_invoices, begin, today);
    if (!StoreVerifyRecord(m_dm, m_ui, m_verifyData, false, m_stored, m_noticeRolls)) return;
  }
  Box(Gbk("发票验旧数据读取成功！\r系统将自动弹出打印界面，请打印后点击《完成》按钮"), BoxIcon::Information);
  m_stage = BackupVerifyStage::Print;
  Print();
}

void BackupVerifyFlow::Print() {
  if (!LinkUp()) return;
  if (!m_session.LoadUserMacInfo()) return;
  // The sheet names the kind of the collector's trade type, read here: the
  // login that opened this form has not read it yet.
  uint8_t tradeType = m_state.taxpayer.CurTradeType;
  if (m_session.ReadTradeType(tradeType) != 0) return;
  m_state.taxpayer.CurTradeType = tradeType;
  InvInfoRow row = m_stored;
  InvInfoStore(m_dm).Find(false, m_stored.Begin_Date, m_stored.End_Date, m_stored.AllInvInfo, row);
  m_ui.ShowSheet(BuildBackupVerifySheet(SheetValuesOf(m_state, row, tradeType, true, {}, m_clock.Now())),
                 "TFrm_PrtInvInfo");
  m_stage = BackupVerifyStage::Complete;
  Box(Gbk("验旧表打印成功，请点击《完成》按钮完成本次验旧操作！"), BoxIcon::Information);
}

bool BackupVerifyFlow::Complete() {
  m_state.server.ServerErrText.clear();
  // The busy cursor and the progress text, reset on every way out.
  BusyScope busy(m_ui, [this] { m_ui.SetInfo({}); });
  if (!LinkUp()) return false;
  if (TotalCount(m_verifyData) == 0) {
    Box(Gbk("发票验旧总张数不能为0，请重新验旧！"), BoxIcon::Information);
    return false;
  }
  const int rc = m_business.NetYanJiuNotice(m_state.taxpayer.CurrUserMacTime, m_verifyData, m_noticeRolls);
  const bool isAlready = rc != 0 && IsAlreadyVerified(m_state.server.ServerErrText);
  if (rc != 0 && !isAlready) {
    Box(Gbk("验旧申报错误！") + m_state.server.ServerErrText, BoxIcon::Warning);
    return false;
  }
  // Accepted or already verified: the collector's verification time and the
  // backup's flags end the restore's verification either way, so that the
  // next login does not open this form again.
  TDateTime clock = 0;
  if (const int read = m_collector->GetDateTime(clock); read != 0) {
    Box(Gbk("读取税控器时钟失败，验旧未完成：") + ErrText(read), BoxIcon::Warning, Gbk("警告框"));
    return false;
  }
  if (const int set = m_collector->SetYJDateTime(clock); set != 0) {
    Box(ErrText(set), BoxIcon::Warning, Gbk("警告框"));
    return false;
  }
  if (CardBackupStore(m_dm).MarkVerified(m_state.taxpayer.CurrUserMacTime.CardNo, IsoDateTime(clock)) <= 0) {
    Box(Gbk("备份数据库的验旧标志写入失败：") + m_dm.BkConnection().LastError().text, BoxIcon::Warning);
    return false;
  }
  Box(Gbk(isAlready ? "该段发票已经验旧，设置验旧成功！" : "发票验旧成功！"), BoxIcon::Information);
  m_stage = BackupVerifyStage::Start;
  return true;
}

bool BackupVerifyFlow::MayClose() {
  if (m_stage == BackupVerifyStage::Start) return true;
  return m_ui.Ask(Gbk("发票验旧尚未完成，《取消》将退出系统，确认要退出系统吗？？？"), Gbk("确认"));
}

}  // namespace desk
