// Shows the general entry form with a filled invoice on the X display named
// by DISPLAY and photographs its window with ImageMagick's import.
// Usage: servinv_screenshot <data dir> <out.png> [purchase|vehicle|export];
// with "purchase" the purchase invoice's form (trade type 5), with "vehicle"
// the motor-vehicle invoice's form (trade type 6), with "export" the
// export-goods form (trade type 4). Exit 0 when the picture was
// written; 2 when the display's fonts cannot show the Chinese captions.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

#include <memory>
#include <string>

#include "ShootWindow.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "entry/vehicle/ui/FrmServInvZMJDC.h"
#include "entry/exportgoods/ui/FrmServInvZMHW.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "entry/purchase/ui/FrmServInvZMSG.h"
#include "text/Gbk.h"

namespace {

// Seeds the data folder's database, sets up a SessionState by hand and passes both to an entry
// form through FormServices, whose callbacks answer for the trade type and the user's data. The
// third argument picks the form: general, purchase and export share Fill and then get their own
// fields, while the vehicle form has its own function. Rows go in before the form that may read
// them is built, and ShootWindow's result becomes the exit code.
class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Takes the general form's type, so the purchase and export forms can be passed too. Widgets are
// found by object name and used at once, so each name below must exist in the form with that
// widget class.
void Fill(desk::TFrm_ServInvZMTY& form) {
  struct Line {
    const char* item;
    const char* num;
    const char* price;
  } const lines[] = {{"餐费", "2", "125.5"}, {"饮料", "6", "8"}, {"打印纸", "1.5", "23.8"}};
  form.findChild<QLineEdit*>("edPayUser")->setText(QString::fromUtf8("北河市东岸贸易有限公司"));
  for (size_t i = 0; i < std::size(lines); ++i) {
    // Form lines count from 1 while the array counts from 0: i = 0 fills cbItem1, ednum1 and
    // edprice1.
    const size_t n = i + 1;
    const QString suffix = QString::number(n);
    form.findChild<QComboBox*>("cbItem" + suffix)->setEditText(QString::fromUtf8(lines[i].item));
    // Setting the text from code moves no focus, so the exit handler is called by hand. It runs
    // before quantity and price are written, so the typed values go in last.
    form.cbItemExit(n);
    form.findChild<QLineEdit*>("ednum" + suffix)->setText(lines[i].num);
    form.findChild<QLineEdit*>("edprice" + suffix)->setText(lines[i].price);
    form.NumOrPriceExit(n, desk::LineField::Price);
  }
  form.findChild<QLineEdit*>("edRemark1")->setText(QString::fromUtf8("三月份会议餐费"));
  form.findChild<QLineEdit*>("edPayee")->setText(QString::fromUtf8("张三"));
  form.findChild<QLineEdit*>("edUserName")->setText(QString::fromUtf8("李四"));
}

// One vehicle, its price split by the seller's levy rate.
int ShootVehicleForm(desk::TDm_Tax& dm, desk::FormServices deps, const QString& out) {
  dm.ExeSQL(
      "INSERT INTO sys_UserInfo (ZSL, Station_NO, StationName, Bank, Addr, Tel, Account) "
      "VALUES ('17', '0A01', ?, ?, ?, ?, ?)",
      {base::text::Gbk("北河市税务局"), base::text::Gbk("北河银行"), base::text::Gbk("北河市一路1号"), "0531-1234567",
       "6222000011112222"});
  dm.ExeSQL("INSERT INTO CPXH (CPXH) VALUES (?)", {base::text::Gbk("解放CA1040")});
  // deps is this function's own copy, so the caller's callback stays as it was. It has to be
  // replaced because the one from main answers 3 for "vehicle".
  deps.ReadTradeType = [](uint8_t& t) {
    t = 6;
    return 0;
  };
  desk::TFrm_ServInvZMJDC form(deps);
  form.show();
  auto set = [&form](const char* name, const char* text) {
    // findChild gives null when no child has both this name and this class, so a name that is no
    // combo box falls through to the line edit.
    if (auto* box = form.findChild<QComboBox*>(name)) {
      box->setEditText(QString::fromUtf8(text));
    } else {
      form.findChild<QLineEdit*>(name)->setText(QString::fromUtf8(text));
    }
  };
  set("cbGHDW", "北河市东岸贸易有限公司");
  set("cbSFZH", "370101199001011234");
  set("cbCLLX", "轻型货车");
  set("cbCPXH", "解放CA1040");
  set("cbCDXX", "长春");
  set("edHGZH", "HG0001");
  set("edFDJHM", "FDJ20261216");
  set("edCJHM", "LFV2A21K0E3123456");
  set("edDW", "1.5");
  set("edXCRS", "3");
  set("edmoney1", "100000");
  form.edmoney1Exit();
  set("edUserName", "李四");
  return ShootWindow(form, out);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Counted after QApplication, which takes the options it knows out of argc and argv.
  if (argc < 3) return 1;
  const std::string dir = argv[1];
  NoPrompts prompts;
  desk::TDm_Tax dm(dir + "/", prompts);
  if (dm.DataModuleCreate() != 0) return 1;
  dm.ExeSQL("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('01', '0101', ?)",
            {base::text::Gbk("餐饮业")});
  // Prices are stored in hundredths: 12550 here is the 125.5 that Fill types for the same item,
  // and 800 is the 8.
  dm.ExeSQL(
      "INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit) VALUES ('000001', ?, 12550, ?)",
      {base::text::Gbk("餐费"), base::text::Gbk("份")});
  dm.ExeSQL(
      "INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit) VALUES ('000002', ?, 800, ?)",
      {base::text::Gbk("饮料"), base::text::Gbk("瓶")});

  using namespace desk;
  SessionState state;
  state.taxpayer.UserInfoLoaded = state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
  state.printer.RollPaperKind = 99;
  state.taxpayer.InvLineCount = 6;
  state.invoice.RegionTitle = base::text::Gbk("Zelmaro省北河市");
  state.invoice.CurInvCode = "001000000123";
  state.invoice.CurInvNo = "00000007";
  state.taxpayer.CurrUserMacTime.MacNo = "000012345678901234";
  state.taxpayer.CurrUserMacTime.TaxNo = "110101000000001";
  state.taxpayer.CurrUserMacTime.CompName = base::text::Gbk("北河市测试商贸有限公司");
  base::time::EncodeDate(2026, 12, 15, state.taxpayer.CurrUserMacTime.MacTime);
  state.window.MainFormWidth = 1040;
  state.window.MainFormHeight = 860;

  // argc is tested first so that argv[3] is read only when it was given. A word that matches none
  // of the three leaves the general form chosen.
  const bool isPurchase = argc > 3 && std::string(argv[3]) == "purchase";
  const bool isExport = argc > 3 && std::string(argv[3]) == "export";
  FormServices deps;
  deps.Dm = &dm;
  deps.State = &state;
  deps.DataRoot = dir;
  deps.ReadTradeType = [isPurchase, isExport](uint8_t& t) {
    t = isPurchase ? 5 : isExport ? 4 : 3;
    return 0;
  };
  deps.LoadUserMacInfo = [] { return true; };
  if (argc > 3 && std::string(argv[3]) == "vehicle") return ShootVehicleForm(dm, deps, QString::fromLocal8Bit(argv[2]));
  std::unique_ptr<TFrm_ServInvZMTY> form;
  if (isExport) {
    for (const auto& [code, name] : {std::pair{"RMB", "人民币"}, std::pair{"USD", "美元"}, std::pair{"EUR", "欧元"}})
      dm.ExeSQL("INSERT INTO BZInfo (BZNo, BZName) VALUES (?, ?)", {code, base::text::Gbk(name)});
    form = std::make_unique<TFrm_ServInvZMHW>(deps);
  } else if (isPurchase) {
    form = std::make_unique<TFrm_ServInvZMSG>(deps);
  } else {
    form = std::make_unique<TFrm_ServInvZMTY>(deps);
  }
  form->show();
  Fill(*form);
  if (isExport) {
    // Replaces the Chinese payer that Fill has just put in, so this block has to follow Fill.
    form->findChild<QLineEdit*>("edPayUser")->setText("HANSA TRADING GMBH");
    form->findChild<QLineEdit*>("edFrom")->setText("SHANGHAI");
    form->findChild<QLineEdit*>("edTo")->setText("HAMBURG");
    form->findChild<QLineEdit*>("edHTNo")->setText("SC-2026-001");
    form->findChild<QLineEdit*>("edMYFS")->setText("FOB");
    form->findChild<QComboBox*>("cbBZ")->setCurrentIndex(1);
    form->findChild<QLineEdit*>("edYBF")->setText("12.30");
    form->findChild<QLineEdit*>("edProdNo1")->setText("N/M");
  }
  if (isPurchase) {
    form->findChild<QLineEdit*>("edPayUser")->setText(QString::fromUtf8("王五"));
    form->findChild<QLineEdit*>("edNO")->setText("370101199001011234");
    form->findChild<QComboBox*>("cbSGLB")->setCurrentIndex(1);
  }

  return ShootWindow(*form, QString::fromLocal8Bit(argv[2]));
}
