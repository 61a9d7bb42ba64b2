/*
 * Runs one collector module test at a time for the operator. Run checks the session's link flags,
 * asks for confirmation, calls the matching collector check and reports the result in a box. A
 * storage test also hands its usage figures to StorageBoxTexts, which turns them into display
 * texts.
 */
#include "device/SelfTestFlow.h"

#include "core/ErrMsg.h"
#include "text/Gbk.h"

namespace desk {

using base::text::Gbk;

std::string SelfTestItemText(SelfTestModule module) {
  switch (module) {
    case SelfTestModule::Cpu:
      return Gbk("CPU检测");
    case SelfTestModule::Rom:
      return Gbk("ROM检测");
    case SelfTestModule::Ram:
      return Gbk("RAM检测");
    case SelfTestModule::Storage:
      return Gbk("存储器检测");
    case SelfTestModule::Cycle:
      return Gbk("循环自检");
  }
  return {};
}

StorageTexts StorageBoxTexts(const TFlashUsage& u) {
  StorageTexts t = {std::to_string(u.DtlUse),  std::to_string(u.DtlSize), std::to_string(u.InvUse),
                    std::to_string(u.InvSize), std::to_string(u.DayUse),  std::to_string(u.DaySize),
                    std::to_string(u.RepUse),  std::to_string(u.RepSize)};
  // Sizes sit at the odd indexes, so 1 and 3 belong to DtlSize and InvSize. A size below 1 is
  // replaced by a rolled-over notice; the day and report sizes stay numbers even at 0.
  if (u.DtlSize < 1) t[1] = Gbk("电子存根已滚存");
  if (u.InvSize < 1) t[3] = Gbk("发票卷已滚存");
  return t;
}

bool SelfTestFlow::Run(SelfTestModule module, StorageTexts& storage) {
  BusyScope busy(m_ui);
  const std::string caption = Gbk("温馨提示");
  if (!m_state.taxpayer.ReaderOpened || !m_state.taxpayer.ReaderLinked) {
    m_ui.Box(Gbk("串口尚未初始化或未联机，请先打开串口！"), caption, BoxIcon::Warning);
    return false;
  }
  const std::string item = SelfTestItemText(module);
  if (!m_ui.Ask(Gbk("您确认现在进行") + item + Gbk("么？？"), Gbk("确认"))) return false;
  TFlashUsage usage;
  int rc = 0;
  switch (module) {
    case SelfTestModule::Cpu:
      rc = m_collector->CheckCPU();
      break;
    case SelfTestModule::Rom:
      rc = m_collector->CheckROM();
      break;
    case SelfTestModule::Ram:
      rc = m_collector->CheckRAM();
      break;
    case SelfTestModule::Storage:
      rc = m_collector->CheckFlash(usage);
      break;
    case SelfTestModule::Cycle:
      rc = m_collector->CheckCycle();
      break;
  }
  if (rc != 0) {
    std::string text;
    GetErrMsg(rc, text);
    m_ui.Box(text, caption, BoxIcon::Warning);
    return false;
  }
  // The caller's texts stay untouched after any other test, a refusal or a failure.
  if (module == SelfTestModule::Storage) storage = StorageBoxTexts(usage);
  m_ui.Box(item + Gbk("成功"), caption, BoxIcon::Information);
  return true;
}

}  // namespace desk
