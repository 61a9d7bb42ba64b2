// Shows the general-invoice preview in its confirm stage with a filled
// invoice on the X display named by DISPLAY and photographs its window with
// ImageMagick's import.
// Usage: preview_screenshot <data dir> <out.png>. Exit 0 when the picture was
// written; 2 when the display's fonts cannot show the Chinese captions.
#include <QApplication>

#include <stdlib.h>

#include <string>

#include "ShootWindow.h"
#include "time/DateTime.h"
#include "core/Common.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "text/Gbk.h"

namespace {

// Stands in for the user while the data module runs: a question is answered with cancel and a
// warning is dropped, so neither opens a dialog that would wait for a click.
class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Builds one invoice line from UTF-8 captions, which are converted to GBK here, and from numbers
// kept as digit strings. Prices and amounts are in fen, and dec says how many trailing digits of
// num are decimals: "15" with "1" is 1.5, and 1.5 x 2380 gives the 3570 passed as money.
TInvoiceDTL Line(const char* name, const char* num, const char* dec, const char* priceFen, const char* moneyFen,
                 const char* unit) {
  TInvoiceDTL line;
  line.ItemName = base::text::Gbk(name);
  line.ItemNum = num;
  line.NumDec = dec;
  line.ItemPrice = priceFen;
  line.ItemMoney = moneyFen;
  line.ItemUnit = base::text::Gbk(unit);
  return line;
}

void FillRecord(desk::SessionState& state, desk::IssuedInvoice& invoice) {
  using namespace desk;
  using base::text::Gbk;
  invoice.Record = TrecordIn{};
  invoice.Record.Customer = Gbk("北河市东岸贸易有限公司");
  invoice.Record.CustomerID = Gbk("餐饮");
  invoice.Record.String9 = Gbk("服务业");
  // Counts the entries of Lines, the closing zero-amount line included.
  invoice.Record.LineCount = "4";
  invoice.Record.Lines = {Line("餐费", "2", "0", "12550", "25100", "份"), Line("饮料", "6", "0", "800", "4800", "瓶"),
                          Line("打印纸", "15", "1", "2380", "3570", "包"), Line("(以下空白)", "0", "0", "0", "0", "")};
  state.invoice.RegionTitle = Gbk("Zelmaro省北河市");
  // Code, number and total go into both the invoice and the session, so the two agree.
  invoice.InvCode = state.invoice.CurInvCode = "001000000123";
  invoice.InvNo = state.invoice.CurInvNo = "00000007";
  // The sum of the line amounts: 25100 + 4800 + 3570 + 0 = 33470 fen. It must be set before
  // MoneyToChinese below, which reads it.
  invoice.TotalFen = state.invoice.InvTotalMoney = 33470;
  MoneyToChinese(invoice.AmountInWords, invoice.TotalFen, invoice.RedLetter);
  state.taxpayer.TaxNo = "110101000000001";
  state.taxpayer.MachineNo = "000012345678901234";
  state.taxpayer.TaxpayerName = Gbk("北河市测试商贸有限公司");
  invoice.DrawerName = Gbk("李四");
  invoice.PayeeName = Gbk("张三");
  invoice.RemarkLines = {Gbk("三月份会议餐费"), "", ""};
  base::time::EncodeDate(2026, 12, 15, state.taxpayer.CurrUserMacTime.MacTime);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string dir = argv[1];
  ::setenv("K7_DATA_ROOT", dir.c_str(), 1);
  QApplication app(argc, argv);
  NoPrompts prompts;
  desk::TDm_Tax dm(dir + "/", prompts);
  // A data module that fails to start ends the run with 1, before a window exists.
  if (dm.DataModuleCreate() != 0) return 1;
  desk::SessionState state;
  desk::IssuedInvoice invoice;
  FillRecord(state, invoice);
  desk::TFrm_ServPreviewZMTY form(dm, state);
  form.SetInvoiceToConfirm(invoice);
  form.show();

  return ShootWindow(form, QString::fromLocal8Bit(argv[2]));
}
