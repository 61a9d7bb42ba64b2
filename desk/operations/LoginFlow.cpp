#include "operations/LoginFlow.h"

#include <algorithm>
#include <cstdlib>

#include "core/ErrMsg.h"
#include "config/IniFile.h"
#include "log/SendLog.h"
#include "data/InvoiceStore.h"
#include "operations/LoginState.h"
#include "operations/Operators.h"
#include "port/PortMap.h"
#include "taxserver/TaxServerClient.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::SameIniName;
using base::config::Settings;
using base::log::WriteSendLog;
namespace settings = base::config::settings;

namespace desk {

std::string FirmwareDotted(const std::string& version) {
  const std::string head = version.substr(0, 4);
  return head.substr(0, 2) + "." + (head.size() > 2 ? head.substr(2) : std::string());
}

bool IsDetailPending(TDateTime clock, TDateTime issued) {
  // Both count days; a margin of a few milliseconds keeps a span of exactly
  // two days from falling short through the fractions' rounding.
  return clock - issued >= kPendingAgeDays - 1e-8;
}

LoginFlow::LoginFlow(TDm_Tax& dm, SessionState& state, Settings& settings, LoginServices& services, LoginView& view)
    : m_dm(dm), m_state(state), m_settings(settings), m_services(services), m_view(view) {}

void LoginFlow::FormShow(std::vector<std::string>& names, std::string& lastOperator) {
  OperatorStore operators(m_dm);
  // The built-in operator is a write: on a database that is there it waits
  // for the check, and a database that failed it gets none.
  if (operators.Names(names) == 0 && m_dm.WaitForMainCheck() == MainCheck::Passed) {
    operators.EnsureBuiltInOperator(m_settings.Read(settings::kInitialOperatorPassword));
    operators.Names(names);
  }
  m_state.taxpayer.ComPortNo = m_settings.Read(settings::kCommPort);
  m_state.server.ServerHost = m_settings.Read(settings::kIP);
  m_state.server.ServerPort = m_settings.Read(settings::kPort);
  lastOperator = m_settings.Read(settings::kOperatorId);
  m_state.taxpayer.CollectorCommType = m_settings.Read(settings::kCommType);
  DetectCollectorCommType();
}

void LoginFlow::DetectCollectorCommType() {
  if (SetCommType(1) != 0) {
    m_view.SetInfo(base::text::Gbk("设置通信类型失败..."));
    return;
  }
  if (InitReader(base::port::ComPortNumber(m_state.taxpayer.ComPortNo))) {
    CloseReader();
    m_view.SetInfo({});
    m_state.taxpayer.CollectorCommType = 1;
    m_settings.Write(settings::kCommType, 1);
    return;
  }
  m_view.SetInfo(base::text::Gbk("未找到匹配的HID设备..."));
  if (SetCommType(0) != 0) return;
  if (InitReader(base::port::ComPortNumber(m_state.taxpayer.ComPortNo))) {
    CloseReader();
    m_view.SetInfo({});
    m_state.taxpayer.CollectorCommType = 0;
    m_settings.Write(settings::kCommType, 0);
  } else {
    m_view.SetInfo(base::text::Gbk("HID设备及串口") + m_state.taxpayer.ComPortNo +
                   base::text::Gbk("初始化失败，采集器未连接..."));
  }
}

void LoginFlow::RepairSerialPort() {
  // A USB serial adapter gets a higher port number than the "1" a fresh
  // workstation is delivered with; the first adapter found takes its place.
  std::vector<std::string> ports;
  if (!m_services.ListSerialPorts(ports) || ports.empty() || m_state.taxpayer.ComPortNo != "1") return;
  if (SameIniName("COM" + m_state.taxpayer.ComPortNo, ports.front())) return;
  m_state.taxpayer.ComPortNo =
      base::text::TrimSpaces(ports.front().size() > 3 ? ports.front().substr(3, 3) : std::string());
  m_settings.Write(settings::kCommPort, m_state.taxpayer.ComPortNo);
}

ConnectResult LoginFlow::ConnectCollector() {
  m_state.server.ServerErrText.clear();
  RepairSerialPort();
  BusyScope busy(m_view);
  m_services.BuildUpdateUrls();
  m_view.SetInfo(base::text::Gbk("打开采集器端口...10%"));
  DetectCollectorCommType();
  int s = SetCommType(m_state.taxpayer.CollectorCommType);
  if (s != 0) {
    m_view.SetInfo(base::text::Gbk("设置通信类型失败...") + ErrMsgText(s));
    return ConnectResult::Failed;
  }
  // The box promises an upgrade; without one to run it would only come back
  // at every login, so the login then goes on with the firmware in place.
  if (m_settings.Read(settings::kUpdateSuccess) == 0 && m_services.HasFirmwareUpgrade()) {
    m_view.Box(base::text::Gbk("采集器软件上次升级未成功。 \r系统将自动进入升级界面，请勿切断采集器的电源！"),
               base::text::Gbk("温馨提示"), BoxIcon::Information);
    m_services.StartFirmwareUpgrade(m_view);
  }
  if (m_state.taxpayer.CollectorCommType == 0 && base::port::ComPortNumber(m_state.taxpayer.ComPortNo) == 0) {
    m_view.SetInfo(base::text::Gbk("串口号") + m_state.taxpayer.ComPortNo +
                   base::text::Gbk("不是有效的端口号（只能是1到99），请在端口设置中重新选择串口..."));
    return ConnectResult::Failed;
  }
  if (!InitReader(base::port::ComPortNumber(m_state.taxpayer.ComPortNo))) {
    m_view.SetInfo(m_state.taxpayer.CollectorCommType != 0 ? base::text::Gbk("未找到匹配的HID设备，请检查采集器...")
                                                           : base::text::Gbk("串口") + m_state.taxpayer.ComPortNo +
                                                                 base::text::Gbk("初始化失败，请检查采集器..."));
    return ConnectResult::Failed;
  }
  m_state.taxpayer.ReaderOpened = true;
  CloseReader();  // every later exchange opens the port afresh
  SetTimeOut(kShortTimeoutMs);
  m_view.SetInfo(base::text::Gbk("与采集器联机握手...20%"));
  s = Handshake();
  SetTimeOut(kLongTimeoutMs);
  if (s != 0) {
    m_view.SetInfo(base::text::Gbk("握手失败...") + ErrMsgText(s));
    return ConnectResult::Failed;
  }
  m_state.taxpayer.ReaderLinked = true;
  SetTimeOut(kShortTimeoutMs);
  SetServerAddr(m_state.server);
  if (m_state.invoice.TestInvoiceMode) return ConnectResult::Connected;

  s = GetSoftVer(m_state.taxpayer.CollectorVersion);
  if (s != 0) {
    m_view.SetInfo(base::text::Gbk("获取软件版本失败...") + ErrMsgText(s));
    return ConnectResult::Failed;
  }
  m_view.SetVersionPanel(base::text::Gbk("采集器软件版本：") + FirmwareDotted(m_state.taxpayer.CollectorVersion));
  if (m_services.CheckForUpdates(m_view)) {
    m_state.window.ProgramEndRequested = true;
    m_services.TerminateProgram();
    return ConnectResult::ProgramEnds;
  }
  // The card read may fail on a replaced or uninitialised collector; the
  // backup runs all the same, since its restore or new-machine offer is the
  // only way such a collector gets back into service.
  const int u = GetUserMacTime(m_state.taxpayer.CurrUserMacTime);
  if (!m_services.BackupMacInfo(m_view)) {
    return m_state.window.ProgramEndRequested ? ConnectResult::ProgramEnds : ConnectResult::Failed;
  }
  SetTimeOut(kLongTimeoutMs);
  // Without the card's data there is nothing to verify with the server.
  if (u != 0) return ConnectResult::Connected;

  m_view.SetInfo(base::text::Gbk("开始连接服务器...40%"));
  if (m_services.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) == 0) m_state.server.IdentityChecked = true;
  m_services.StartWaitScreen();
  m_view.SetInfo(base::text::Gbk("开始读取未申报发票数据...50%"));
  if (m_state.server.IdentityChecked) {
    m_view.SetInfo(base::text::Gbk("身份验证成功，服务器连接正常..."));
    m_services.UploadInvoices();
  } else {
    m_view.SetInfo(base::text::Gbk("身份验证失败...") + m_state.server.ServerErrText);
    bool isStopped = false;
    CollectUndeclaredInvoices(isStopped);
    if (isStopped) {
      m_services.EndWaitScreen();
      return ConnectResult::Failed;
    }
  }
  m_services.EndWaitScreen();

  s = GetSoftVer(m_state.taxpayer.CollectorVersion);
  if (s != 0) {
    m_view.SetInfo(base::text::Gbk("获取软件版本失败...") + ErrMsgText(s));
    return ConnectResult::Failed;
  }
  m_view.SetVersionPanel(base::text::Gbk("采集器软件版本：") + FirmwareDotted(m_state.taxpayer.CollectorVersion));
  WriteSendLog(base::text::Gbk("采集器软件版本：") + m_state.taxpayer.CollectorVersion.substr(0, 4));
  if (std::atoi(m_state.taxpayer.CollectorVersion.substr(0, 4).c_str()) <= kLowestRefusedFirmware) {
    m_view.Box(base::text::Gbk("下位软件版本") + FirmwareDotted(m_state.taxpayer.CollectorVersion) +
                   base::text::Gbk("过低,不能使用该版本开票软件"),
               base::text::Gbk("温馨提示"), BoxIcon::Warning);
    m_state.window.ProgramEndRequested = true;
    m_services.TerminateProgram();
    return ConnectResult::ProgramEnds;
  }
  m_view.SetInfo({});
  return ConnectResult::Connected;
}

void LoginFlow::CollectUndeclaredInvoices(bool& isStopped) {
  const int64_t countNum = std::max<int64_t>(InvoiceStore(m_dm).CountInvoices(), 0);
  if (m_services.ReadTradeType(m_state.taxpayer.CurTradeType) != 0) {
    isStopped = true;
    return;
  }
  TInvDatas list;
  if (countNum > 0) {
    // The main database already holds invoices: the undeclared ones only
    // decide whether an upload is due, they are not stored again here.
    if (GetNotRepInv(list) == 0 && !list.Items.empty() &&
        IsDetailPending(m_state.taxpayer.CurrUserMacTime.MacTime, list.Items.front().InvDateTime)) {
      m_state.invoice.DetailsPending = true;
    }
    return;
  }
  // An empty main database takes in the collector's unverified invoices.
  // Invoices that could not be stored stop the login: the operator has been
  // shown which one, and working on would leave them out of the records.
  if (GetNotYJData(list) == 0 && !list.Items.empty() && !m_services.SaveInvoices(list)) isStopped = true;
}

bool LoginFlow::WaitForStoreCheck(int waitMs) { return m_dm.WaitForMainCheck(waitMs) != MainCheck::Running; }

LoginFlow::OkResult LoginFlow::BtnOKClick(const std::string& operatorName, const std::string& password,
                                          bool isTestInvoice) {
  // Nothing is written nor sent to the collector before the main database
  // has passed its check: a sale the collector issued must find a store
  // that keeps it. A failed check is told by the program as it ends.
  if (m_dm.WaitForMainCheck() != MainCheck::Passed) return OkResult::ProgramEnds;
  m_state.invoice.TestInvoiceMode = isTestInvoice;
  m_state.taxpayer.ReaderLinked = false;
  // A main database that takes no writes cannot keep the invoices of the
  // session: that is said here, not taken for an unknown operator.
  if (m_dm.ADOConnect().CheckWritable() != db::kDbOk) {
    const std::string text = base::text::Gbk("主数据库现在无法写入，不能登录：\r") + m_dm.ADOConnect().LastError().text;
    m_view.SetInfo(text);
    m_view.Box(text, base::text::Gbk("温馨提示"), BoxIcon::Warning);
    return OkResult::ConnectFailed;
  }
  OperatorStore operators(m_dm);
  OperatorStore::Row row;
  if (!operators.FindByName(operatorName, row)) {
    m_view.SetInfo(base::text::Gbk("操作员编号输入错误！"));
    return OkResult::WrongOperator;
  }
  if (!OperatorPwdMatches(password, row.OperatorPwd)) {
    m_view.SetInfo(base::text::Gbk("登录密码输入错误！"));
    return OkResult::WrongPassword;
  }
  m_state.window.CurOperatorName = row.OperatorName;
  m_state.window.SqlDateQuote = "#";
  m_settings.Write(settings::kOperatorId, operatorName);
  BusyScope busy(m_view);
  switch (ConnectCollector()) {
    case ConnectResult::Failed:
      return OkResult::ConnectFailed;
    case ConnectResult::ProgramEnds:
      return OkResult::ProgramEnds;
    case ConnectResult::Connected:
      break;
  }
  m_view.SetInfo(base::text::Gbk("开始读取通知信息...80%"));
  SetTimeOut(kShortTimeoutMs);
  uint8_t tradeType = 0;
  if (m_services.ReadTradeType(tradeType) == 0) m_state.taxpayer.CurTradeType = tradeType;
  SetTimeOut(kLongTimeoutMs);
  return OkResult::LoggedIn;
}

}  // namespace desk
