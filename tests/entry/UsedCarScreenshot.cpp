// Shows the used-car entry form with a filled invoice on the X display named
// by DISPLAY and photographs its window with ImageMagick's import.
// Usage: usedcar_screenshot <data dir> <out.png>. Exit 0 when the picture was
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
#include "entry/usedcar/ui/FrmServInvZMESC.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

// Seeds the database with a buyer, an auction house and the market's own data, then shows the
// used-car form over a hand-made session and fills it by widget name. After the buyer, the price
// and the auction house are set, the form's exit handler is called directly. Rows are inserted
// before the form is built, and ShootWindow's result becomes the exit code. NoPrompts declines
// each question, so no dialog waits for an answer.
class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

using desk::ui::U;

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 1;
  const std::string dir = argv[1];
  NoPrompts prompts;
  desk::TDm_Tax dm(dir + "/", prompts);
  if (dm.DataModuleCreate() != 0) return 1;
  using base::text::Gbk;
  dm.ExeSQL("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('01', '0101', ?)", {Gbk("二手车")});
  // The name matches the one typed into CBMFMC1 below. The ID, address and telephone sit in this
  // row for the buyer's exit handler to look up, as nothing here types them in.
  dm.ExeSQL("INSERT INTO UserNameList (UserName, UserID, String1, String2) VALUES (?, '110101199001011234', ?, ?)",
            {Gbk("张三"), Gbk("北河市东城区一号"), std::string("010-12345678")});
  dm.ExeSQL("INSERT INTO JYDW (UserName, UserADDr, UserID, UserZH, UserDH) VALUES (?, ?, '91110000X', ?, '010-1234')",
            {Gbk("北河拍卖行"), Gbk("北河路8号"), Gbk("工行 6222")});
  dm.ExeSQL("INSERT INTO sys_UserInfo (Bank, Account, Addr, Tel) VALUES (?, '6222001', ?, '010-9')",
            {Gbk("工商银行"), Gbk("二手车市场路1号")});

  using namespace desk;
  SessionState state;
  state.taxpayer.UserInfoLoaded = state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
  state.taxpayer.CurTradeType = 7;
  state.invoice.CurInvCode = "001000000123";
  state.invoice.CurInvNo = "00000007";
  state.taxpayer.CurrUserMacTime.MacNo = "000012345678901234";
  state.taxpayer.CurrUserMacTime.TaxNo = "110101000000001";
  state.taxpayer.CurrUserMacTime.CompName = Gbk("北河二手车交易市场");
  base::time::EncodeDate(2026, 12, 15, state.taxpayer.CurrUserMacTime.MacTime);
  state.window.MainFormWidth = 1040;
  state.window.MainFormHeight = 860;

  FormServices deps;
  deps.Dm = &dm;
  deps.State = &state;
  deps.DataRoot = dir;
  // Has to agree with CurTradeType set above; both say 7.
  deps.ReadTradeType = [](uint8_t& t) {
    t = 7;
    return 0;
  };
  deps.LoadUserMacInfo = [] { return true; };
  auto form = std::make_unique<TFrm_ServInvZMESC>(deps);
  form->show();
  auto combo = [&](const char* name, const char* text) { form->findChild<QComboBox*>(name)->setEditText(U(text)); };
  auto edit = [&](const char* name, const char* text) { form->findChild<QLineEdit*>(name)->setText(U(text)); };
  combo("CBMFMC1", "张三");
  form->CBMFMC1Exit();
  // No row was seeded for this seller and no exit is called, so the ID, address and telephone are
  // typed one by one.
  combo("CBMFMC2", "李四");
  edit("cbSFZH2", "110101198001011234");
  edit("cbMFDZ2", "北河市西城区二号");
  edit("cbMFDH2", "010-87654321");
  edit("edCPZH", "北A12345");
  edit("edDJZH", "110000123456");
  combo("cbCLLX", "轿车");
  edit("edCJHM", "LFV2A21K0A3000001");
  combo("cbCPXH", "大众牌FV7160");
  combo("cbCGS", "北河市车管所");
  edit("edmoney1", "56800");
  form->edmoney1Exit();
  combo("cbPMDW", "北河拍卖行");
  // Called by hand because setEditText moves no focus; the name is the one seeded in JYDW.
  form->cbPMDWExit();
  edit("edRemark", "车况良好");
  edit("edUserName", "王五");
  return ShootWindow(*form, QString::fromLocal8Bit(argv[2]));
}
