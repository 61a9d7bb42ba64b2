// Shows the currency list and the common information lists with a few rows on
// the X display named by DISPLAY and photographs each window with
// ImageMagick's import.
// Usage: listforms_screenshot <data dir> <currency.png> <common.png>. Exit 0
// when both pictures were written; 2 when the display's fonts cannot show the
// Chinese captions.
#include <QApplication>

#include <string>

#include "ShootWindow.h"
#include "FormServicesOf.h"
#include "masterdata/ui/FrmAllInfo.h"
#include "masterdata/ui/FrmBZInfo.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 1;
  using base::text::Gbk;
  NoPrompts prompts;
  desk::TDm_Tax dm(std::string(argv[1]) + "/", prompts);
  if (dm.DataModuleCreate() != 0) return 1;
  const struct {
    const char* code;
    const char* name;
  } currencies[] = {{"RMB", "人民币"}, {"USD", "美元"}, {"EUR", "欧元"}, {"JPY", "日元"}};
  for (const auto& c : currencies) {
    dm.ExeSQL("Insert Into BZInfo (BZNo, BZName) Values (?, ?)", {std::string(c.code), Gbk(c.name)});
  }
  dm.ExeSQL(
      "Insert Into sys_UserInfo (Tax_NO, Comp_Name, Tel, Addr, Bank, Account, Station_NO, StationName, ZSL) "
      "Values ('110101000000001', ?, '010-88886666', ?, ?, '0200001234567', '0A01', ?, '3')",
      {Gbk("北河市二手车交易市场"), Gbk("北河市东岸路18号"), Gbk("工商银行东岸支行"), Gbk("北河市东岸区税务局")});
  for (const char* name : {"北河市东岸贸易有限公司", "张三", "李四"}) {
    dm.ExeSQL("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, '110101199001011234', ?, ?)",
              {Gbk(name), Gbk("北河市西岸路1号"), std::string("13800000000")});
  }
  for (const char* model : {"解放牌CA1041", "东风牌EQ7200"})
    dm.ExeSQL("Insert Into CPXH (CPXH) Values (?)", {Gbk(model)});

  int status = 0;
  {
    desk::SessionState state;
    desk::TFrm_BZInfo form(k7test::FormServicesOf(dm, state));
    form.show();
    status = ShootWindow(form, QString::fromLocal8Bit(argv[2]));
  }
  if (status != 0) return status;
  desk::SessionState state;
  state.taxpayer.CurTradeType = 7;
  desk::TFrm_AllInfo form(k7test::FormServicesOf(dm, state));
  form.show();
  return ShootWindow(form, QString::fromLocal8Bit(argv[3]));
}
