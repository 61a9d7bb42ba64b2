/*
 * Keeps the main menu as one fixed table and works out from a login's context which entries are
 * enabled and visible. The two answers are independent: enabling combines the availability of the
 * entry's form with a rule looked up by object name, while visibility follows the table's own
 * setting. Each entry is judged alone, so a disabled menu does not change the state computed for
 * its items. Object names tie the table, the rules and the result together, so a renamed entry
 * must be renamed in the rules as well.
 */
#include "operations/MenuRights.h"

#include <algorithm>

namespace desk {

namespace {

using V = MenuVisibility;

// Names must stay unique: a repeated one would overwrite the earlier state in MenuStates, and
// FindMenuEntry would find only the first. An entry that stops after its caption is shown and
// opens no form.
std::vector<MenuEntry> BuildEntries() {
  return {
      {"N_Sys", "", "系统[&F]"},
      {"N_Right", "N_Sys", "操作员与权限[&O]", V::Shown, "Tfrm_Operator"},
      {"N_UpdateSoft", "N_Sys", "应用软件维护(&S)", V::Hidden},
      {"N_PrinTest", "N_Sys", "打印测试[&T]", V::Shown, "TFrm_ServInvZMTY"},
      {"N_DataBackup", "N_Sys", "数据维护[&B]", V::Shown, "TFrm_BackUp"},
      {"N_SetNet", "N_Sys", "网络设定[&N]", V::Hidden, "TFrm_SetNet"},
      {"N_SysParam", "N_Sys", "打印机设置[&P]", V::Shown, "TFrm_PrintSetup"},
      {"N_AllInfo", "N_Sys", "常用信息维护[&W]", V::TradeType, "TFrm_AllInfo", {6, 7}},
      {"N13", "N_Sys", "更改发票行业类型[&D]", V::Shown, "TFrm_Invoice"},
      {"N_SelectType", "N_Sys", "发票行业/运营商类型选择[&S]", V::Hidden},
      {"N_Rename", "N_Sys", "变更纳税人信息[&C]", V::Shown, "TFrm_userInfo"},
      {"N9", "N_Sys", "币种资料维护[&Z]", V::TradeType, "TFrm_BZInfo", {4}},
      {"N_Exit", "N_Sys", "退出[&X]"},
      {"N_Tax", "", "功能[&T]"},
      {"N_InitMac", "N_Tax", "初始化[&N]", V::HiddenAfterLogin, "TFrm_InitMac"},
      {"N_Read", "N_Tax", "读取信息[&R]", V::HiddenAfterLogin, "TFrm_userInfo"},
      {"N_Test", "N_Tax", "自检[&Z]", V::Hidden, "TFrm_Test"},
      {"N_ProdItem", "N_Tax", "产品目录[&P]", V::Shown, "TFrm_ProdItem"},
      {"N_Yanjiu", "N_Tax", "发票验旧[&O]", V::Shown, "TFrm_InvInfo"},
      {"N_CheckCard", "N_Tax", "稽查写卡[&C]", V::Hidden, "TFrm_CheckCard"},
      {"N_TaxInfo", "N_Tax", "税控信息[&I]", V::Hidden},
      {"N_StockIn", "N_Tax", "商品入库(&T)", V::Hidden},
      {"N_Department", "N_Tax", "部门管理[&E]", V::TradeType, "TfrmDepartment", {2}},
      {"N_Inv", "", "发票[&I]"},
      {"N_HandOutInv", "N_Inv", "发票管理[&V]", V::Shown, "TFrm_Invoice"},
      {"N_Invoice", "N_Inv", "开票[&K]", V::Shown, "TFrm_ServInvZMTY"},
      {"N_RetInv", "N_Inv", "红字票[&T]", V::Shown, "TFrm_ServInvZMTY"},
      {"N_ResInv", "N_Inv", "作废票[&F]", V::Shown, "TFrm_FeiPiao"},
      {"N8", "N_Inv", "批量开票[&B]", V::Shown, "TFrm_BatchInv"},
      {"N10", "N_Inv", "服务器", V::Hidden},
      {"N_Report", "", "查询[&P]"},
      {"N_InvDTL", "N_Report", "明细数据[&I]", V::Shown, "TFrm_RecordDTL"},
      {"N_DayRecord", "N_Report", "日交易数据", V::HiddenAfterLogin, "TFrm_DayRecord"},
      {"N_InvoiceUser", "N_Report", "发票使用数据[&T]", V::HiddenAfterLogin, "TFrm_QueryInvoice"},
      {"N_DepQuery", "N_Report", "部门销售报表[&S]", V::Hidden, "TFrm_QueryDEPT"},
      {"N_PLUQuery", "N_Report", "商品销售报表[&L]", V::Hidden, "TFrm_QueryPLU"},
      {"N_CheckInv", "N_Report", "真伪鉴别[&C]", V::HiddenAfterLogin, "Tfrm_CheckInv"},
      {"N_HelpMen", "", "帮助[&H]"},
      {"N_ChagePass", "N_HelpMen", "修改密码[&C]", V::Shown, "TFrm_Password"},
      {"N11", "N_HelpMen", "软件升级[&S]", V::Hidden, "TFrm_UpdateSoft"},
      {"N14", "N_HelpMen", "打开串口[&O]", V::Hidden, "TFrm_IniPort"},
      {"N_Help", "N_HelpMen", "帮助[&H]"},
      {"N_About", "N_HelpMen", "关于[&A]", V::Shown, "TFrm_About"},
  };
}

}  // namespace

const std::vector<MenuEntry>& MainMenuEntries() {
  // Built on the first call and kept until the program ends, so references and the pointers from
  // FindMenuEntry stay valid.
  static const std::vector<MenuEntry> kEntries = BuildEntries();
  return kEntries;
}

const MenuEntry* FindMenuEntry(std::string_view name) {
  for (const MenuEntry& entry : MainMenuEntries()) {
    // Compares the characters, not the pointers, because one side is a string_view.
    if (name == entry.name) return &entry;
  }
  // An unknown name gives null, which the caller must test before use.
  return nullptr;
}

std::map<std::string, MenuItemState, std::less<>> MenuStates(const MenuContext& context) {
  const bool test = context.isTestInvoiceMode;
  // Without the invoice right, N_Inv is still enabled outside test mode so that issuing stays
  // reachable, while N_HandOutInv, N_RetInv and N_ResInv are off. In test mode N_Inv needs the
  // right, and those three are off for everyone.
  const OperatorRights& r = context.rights;
  // Rules beyond the form's presence, by object name.
  const std::map<std::string_view, bool> enabledBy = {
      {"N_Right", !test},
      {"N_DataBackup", !test},
      {"N_Sys", r.system},
      {"N_Tax", r.functions && !test},
      {"N_Inv", r.invoices || !test},
      {"N_HandOutInv", r.invoices && !test},
      {"N_RetInv", r.invoices && !test},
      {"N_ResInv", r.invoices && !test},
      {"N_Report", r.queries && !test},
      // The invoice right gates roll management, red-letter and void only:
      // a drawer's account without it still issues, alone and in batches.
  };
  // The transparent comparison lets callers look up a string_view without building a string.
  std::map<std::string, MenuItemState, std::less<>> states;
  for (const MenuEntry& entry : MainMenuEntries()) {
    MenuItemState state;
    const std::string_view form = entry.form;
    // An entry without a form never reaches the callback. If no callback was set, every entry that
    // names a form is disabled.
    state.isEnabled = form.empty() || (context.isFormAvailable && context.isFormAvailable(form));
    if (const auto rule = enabledBy.find(entry.name); rule != enabledBy.end()) {
      // A rule can only take away: it never enables an entry whose form is unavailable. Entries
      // without a rule keep the result of the form test.
      state.isEnabled = state.isEnabled && rule->second;
    }
    switch (entry.visibility) {
      case V::Shown:
        break;
      case V::Hidden:
      // Both kinds end up invisible here, whatever the operator's rights.
      case V::HiddenAfterLogin:
        state.isVisible = false;
        break;
      case V::TradeType:
        // Trade type 4, for example, shows N9 and hides N_AllInfo, listed for 6 and 7, and
        // N_Department, listed for 2.
        state.isVisible =
            std::find(entry.tradeTypes.begin(), entry.tradeTypes.end(), context.tradeType) != entry.tradeTypes.end();
        break;
    }
    states[entry.name] = state;
  }
  return states;
}

}  // namespace desk
