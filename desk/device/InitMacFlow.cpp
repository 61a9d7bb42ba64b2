/*
 * Walks a taxpayer's move from the serial to the HID collector, each step being one public method
 * that reports through SetInfo. Each step puts a LinkRestore on the stack, opens its own link with
 * OpenLink, asks the operator, and only then changes anything lasting. SetStep comes last, so a
 * step that quits early leaves the recorded number alone and is offered again. The flags
 * InitInProgress and HidImportPending in the session state are raised around the backup and the
 * taxpayer form, and have to be lowered on every way out.
 */
#include "device/InitMacFlow.h"

#include <cstdlib>

#include "K7K8CollectorStatus.h"
#include "K7K8Link.h"
#include "core/ErrMsg.h"
#include "data/ProductStore.h"
#include "device/UserInfoFlow.h"
#include "port/PortMap.h"
#include "session/SessionUi.h"
#include "session/UBakData.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace settings = base::config::settings;

namespace desk {

namespace {

using base::text::Gbk;

}  // namespace

// The status text as the backup writes into it.
class InitMacFlow::Label : public StatusText {
 public:
  explicit Label(InitMacFlow& flow) : m_flow(flow) {}
  // Keeps the text as well as showing it, so that InitComDevice can still quote the backup's own
  // reason after the call has failed.
  void SetText(const std::string& textGbk) override {
    m_last = textGbk;
    m_flow.SetInfo(textGbk);
  }
  const std::string& Last() const { return m_last; }

 private:
  InitMacFlow& m_flow;
  std::string m_last;
};

// Sets the login's link type back on every way out of a step.
class InitMacFlow::LinkRestore {
 public:
  explicit LinkRestore(InitMacFlow& flow) : m_flow(flow) {}
  ~LinkRestore() { m_flow.RestoreLink(); }
  LinkRestore(const LinkRestore&) = delete;
  LinkRestore& operator=(const LinkRestore&) = delete;

 private:
  InitMacFlow& m_flow;
};

std::string CollectorVersionText(const std::string& version) {
  // The substr calls below need four characters; a shorter text is shown as it came.
  if (version.size() < 4) return version;
  long long major = 0;
  const std::string head = version.substr(0, 2);
  // Going through a number drops a leading zero: "0912" becomes "9.1.2". A head that does not
  // parse is kept as text.
  const std::string majorText = base::text::ParseSpacedNumber(head, major) ? std::to_string(major) : head;
  return majorText + "." + version.substr(2, 1) + "." + version.substr(3, 1);
}

InitMacFlow::InitMacFlow(TDm_Tax& dm, SessionState& state, DeviceUi& ui, UBakData& backup, std::string programDir,
                         DeviceCollector* collector)
    : m_dm(dm), m_state(state), m_ui(ui), m_backup(backup), m_settings(std::move(programDir)), m_collector(collector) {}

int InitMacFlow::Show() {
  m_step = m_settings.Read(settings::kInitStep);
  // A stored value outside 1 to 3 counts as a fresh start.
  if (m_step < 1 || m_step > 3) m_step = 1;
  SetInfo("");
  return m_step;
}

void InitMacFlow::SetInfo(const std::string& text) {
  m_info = text;
  // Stored before the call, so a handler that reads Info() sees the new text. An empty
  // std::function would throw when called, hence the test.
  if (OnInfo) OnInfo(m_info);
}

void InitMacFlow::SetStep(int step) {
  // Moves on even when the write below fails: this object then continues with the new step, and
  // only a later Show() falls back to the stored one.
  m_step = step;
  // The next opening starts from the stored step: one not stored would
  // offer the step just done again.
  if (!m_settings.Write(settings::kInitStep, step)) {
    const std::string text =
        Gbk("初始化步骤无法写入用户文件UserFile.ini，下次打开将不是第") + std::to_string(step) + Gbk("步！");
    SetInfo(text);
    m_ui.Box(text + Gbk("\r请检查该文件是否只读或磁盘已满。"), Gbk("温馨提示"), BoxIcon::Warning);
  }
}

void InitMacFlow::RestoreLink() {
  // Only 0 (serial) and 1 (HID) are link types; with any other login value the link stays as the
  // step left it.
  if (m_state.taxpayer.CollectorCommType == 0 || m_state.taxpayer.CollectorCommType == 1)
    m_collector->SetCommType(m_state.taxpayer.CollectorCommType);
}

std::string InitMacFlow::ErrorText(int status) const {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

std::string InitMacFlow::ClockText(TDateTime value) const { return DeviceDateText(value); }

// Three outcomes: false when the type cannot be set or the handshake fails, true with isLinked
// when both open and handshake worked, and true without isLinked when the reader could not be
// initialised. In that last case the session's ReaderOpened and ReaderLinked keep their earlier
// values.
bool InitMacFlow::OpenLink(int type, bool& isLinked) {
  isLinked = false;
  const int rc = m_collector->SetCommType(type);
  if (rc != 0) {
    SetInfo(type == 0 ? Gbk("设置串口通信类型失败...") + ErrorText(rc) : Gbk("设置HID通信类型失败..."));
    return false;
  }
  const std::string& port = m_state.taxpayer.ComPortNo;
  if (m_collector->InitReader(base::port::ComPortNumber(port))) {
    m_state.taxpayer.ReaderOpened = true;
    // The open only proves that the port answers; the reader is closed again before the handshake,
    // while ReaderOpened stays true.
    m_collector->CloseReader();
    const int hs = m_collector->Handshake();
    if (hs != 0) {
      m_state.taxpayer.ReaderLinked = false;
      SetInfo(Gbk("握手失败...") + ErrorText(hs));
      return false;
    }
    m_state.taxpayer.ReaderLinked = true;
    isLinked = true;
  } else {
    SetInfo(type == 0 ? Gbk("串口") + port + Gbk("初始化失败") : Gbk("未找到匹配的HID设备..."));
  }
  return true;
}

void InitMacFlow::InitComDevice() {
  m_state.window.HidImportPending = false;
  BusyScope busy(m_ui);
  const LinkRestore restore(*this);
  SetInfo("");
  bool isLinked = false;
  if (!OpenLink(0, isLinked)) return;
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    SetInfo(Gbk("串口尚未初始化或未联机，请先打开串口！"));
    return;
  }
  // Clock and version are read ahead of the question because it shows both, letting the operator
  // recognise the collector before it is registered.
  TDateTime clock = 0;
  int rc = m_collector->GetDateTime(clock);
  if (rc != 0) {
    SetInfo(ErrorText(rc));
    return;
  }
  rc = m_collector->GetSoftVer(m_state.taxpayer.CollectorVersion);
  if (rc != 0) {
    SetInfo(Gbk("获取软件版本失败...") + ErrorText(rc));
    return;
  }
  if (!m_ui.OpenForm("TFrm_SelectType")) return;
  if (!m_ui.Ask(Gbk("确定进行初始化操作吗？？？\rCOM采集器当前日期是 《 ") + ClockText(clock) + Gbk(" 》") + "\r" +
                    Gbk("COM采集器软件当前版本是 《 ") + CollectorVersionText(m_state.taxpayer.CollectorVersion) +
                    Gbk(" 》"),
                Gbk("确认框")))
    return;
  rc = m_collector->CorpRegistry();
  if (rc != 0) {
    // The status is split because only its code part tells that the card reset failed; that case
    // gets a request to insert the user card.
    SetInfo(SplitErrStatus(rc).code == k7link::kErTaxCardResetFailed ? Gbk("请插入用户卡") : ErrorText(rc));
    return;
  }
  // The registration is already done here. A failure from now on leaves the recorded step at 1, so
  // a retry runs CorpRegistry again.
  m_state.window.InitInProgress = true;
  Label label(*this);
  if (!m_backup.BackupMacInfo(&label)) {
    // The catalogue stays: nothing was backed up, and the taxpayer form that
    // would report the initialisation is not opened.
    m_state.window.InitInProgress = false;
    SetInfo(Gbk("备份机器信息失败，") + (label.Last().empty() ? Gbk("请检查采集器与备份目录！") : label.Last()));
    return;
  }
  // A new taxpayer starts with an empty product catalogue.
  if (ProductStore(m_dm).RemoveAllProducts() < 0) {
    m_state.window.InitInProgress = false;
    SetInfo(Gbk("清除产品目录失败，") + m_dm.ADOConnect().LastError().text);
    return;
  }
  m_ui.OpenForm("TFrm_userInfo");
  // UserInfoFlow lowers the flag after a successful load, but not when reading the collector
  // fails, so it is lowered here too.
  m_state.window.InitInProgress = false;
  SetStep(2);
}

void InitMacFlow::ImportHid() {
  BusyScope busy(m_ui);
  const LinkRestore restore(*this);
  // Cleared before the link is set back (destroyed in reverse order).
  struct PendingReset {
    bool& flag;
    ~PendingReset() { flag = false; }
  } pending{m_state.window.HidImportPending};
  SetInfo("");
  bool isLinked = false;
  if (!OpenLink(1, isLinked)) return;
  TDateTime clock = 0;
  int rc = m_collector->GetDateTime(clock);
  if (rc != 0) {
    SetInfo(ErrorText(rc) + "...");
    return;
  }
  rc = m_collector->GetSoftVer(m_state.taxpayer.CollectorVersion);
  if (rc != 0) {
    SetInfo(Gbk("获取软件版本失败...") + ErrorText(rc));
    return;
  }
  if (!m_ui.Ask(Gbk("确定将初始化信息导入HID设备吗？请确认已经将刚初始化的税控卡插入新的HID设备？？\rHID采集器当前日期"
                    "是 《 ") +
                    ClockText(clock) + Gbk(" 》") + "\r" + Gbk("HID采集器软件当前版本是 《 ") +
                    CollectorVersionText(m_state.taxpayer.CollectorVersion) + Gbk(" 》"),
                Gbk("确认框")))
    return;
  // The same BackupMacInfo call serves steps 1 and 2; here it runs with this flag up and
  // InitInProgress still down, in step 1 the other way round.
  m_state.window.HidImportPending = true;
  Label label(*this);
  if (!m_backup.BackupMacInfo(&label)) {
    SetInfo(Gbk("导入机器信息失败..."));
    return;
  }
  m_state.window.InitInProgress = true;
  m_ui.OpenForm("TFrm_userInfo");
  m_state.window.InitInProgress = false;
  SetStep(3);
}

void InitMacFlow::ClearCom() {
  const LinkRestore restore(*this);
  SetInfo("");
  bool isLinked = false;
  if (!OpenLink(0, isLinked)) return;
  // Only a serial collector this step reached itself is cleared: the flags
  // another link left behind say nothing about the serial port.
  if (!isLinked) return;
  if (!m_ui.Ask(Gbk("确定将已经初始化的COM采集器清机么？\r请确认已经将初始化信息导入HID设备,否则将需要重新发卡！"),
                Gbk("确认框")))
    return;
  const int rc = m_collector->ClearAndSetMacNO(kClearedMachineNo);
  if (rc != 0) {
    SetInfo(Gbk("设置机器号失败:") + ErrorText(rc));
    return;
  }
  // Dropping the first four of the sixteen characters shows the number as "000000000001".
  SetInfo(Gbk("设置机器号成功,机器号") + std::string(kClearedMachineNo).substr(4));
  // Closes the cycle: the next opening offers step 1 again.
  SetStep(1);
}

}  // namespace desk
