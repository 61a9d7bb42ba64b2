// Shows the preview of one invoice family in its confirm stage with a filled
// invoice on the X display named by DISPLAY and photographs its window.
// Usage: family_preview_screenshot <data dir> <out.png> <trade type 4-7>.
// Exit 0 when the picture was written; 2 when the display's fonts cannot
// show the Chinese captions.
#include <QApplication>

#include <stdlib.h>

#include <memory>
#include <string>

#include "ShootWindow.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "text/Gbk.h"

namespace {

// Answers false to every question and drops every warning, so the data module can start with
// nobody there to close a box.
class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Fills the invoice and the session together, since the preview is handed both. Type 4 gets tea
// for a foreign customer, type 5 wheat, and types 6 and 7 a car. Values common to the four types
// come first; type 7 then overwrites some of them.
void FillRecord(desk::SessionState& s, desk::IssuedInvoice& v, int tradeType) {
  using base::text::Gbk;
  TrecordIn& r = v.Record;
  // Starts from a fresh record, so a field that is not set below holds its default and nothing
  // from an earlier fill.
  r = TrecordIn{};
  TInvoiceDTL line;
  line.ItemName = Gbk(tradeType == 5 ? "小麦" : tradeType == 4 ? "茶叶" : "轿车");
  line.NumDec = "0";
  line.ItemNum = "2";
  line.ItemPrice = "235000";
  // 2 pieces at 235000 make 470000, the same number as the total in fen set below, which the
  // amount in words gives as 4700 yuan.
  line.ItemMoney = "470000";
  line.ItemUnit = Gbk(tradeType == 5 ? "公斤" : "台");
  line.ProductNo = tradeType == 4 ? "MK-01" : "ENG123";
  line.DtlString2 = "LVSHCAMB1CE012345";
  line.ItemNameFull = Gbk("冀A12345");
  r.Lines = {line};
  r.LineCount = "1";
  r.UserDTLNO = "1";
  r.Customer = Gbk(tradeType == 4 ? "Hamburg Trading GmbH" : "北河市东岸贸易有限公司");
  r.CustomerID = "110101199001011234";
  r.FromAddr = Gbk(tradeType == 4 ? "天津" : "某牌ABC");
  r.ToAddr = Gbk(tradeType == 4 ? "汉堡" : "轿车");
  r.BZ = "USD";
  r.HTNo = "HT2026";
  r.YBF = "1250";
  r.RQ = "2026/12/01";
  r.MYFS = "FOB";
  r.String9 = Gbk("北河车管所");
  s.invoice.RegionTitle = Gbk("Zelmaro省北河市");
  // The session's current code and number must name the same invoice as the record, so one
  // assignment sets both.
  v.InvCode = s.invoice.CurInvCode = "144001000123";
  v.InvNo = s.invoice.CurInvNo = "00000007";
  v.TotalFen = s.invoice.InvTotalMoney = 470000;
  v.AmountInWords = Gbk("肆仟柒佰元整");
  v.DrawerName = Gbk("李四");
  v.PayeeName = Gbk("张三");
  v.RemarkLines = {Gbk("现货"), "", ""};
  // At the 17 percent rate set below, 4700 / 1.17 gives 4017.09, and the tax of 682.91 brings it
  // back to 4700.00.
  v.PreviewTexts.PriceExclTax = "4017.09";
  v.PreviewTexts.VatAmount = "682.91";
  v.PreviewTexts.BuyerName = Gbk("钱七");
  v.PreviewTexts.MarketName = Gbk("北河二手车市场");
  s.taxpayer.TaxNo = "110101000000001";
  s.taxpayer.MachineNo = "000012345678901234";
  s.taxpayer.TaxpayerName = Gbk("北河市测试商贸有限公司");
  s.taxpayer.LevyRate = desk::Decimal{17, 0};
  base::time::EncodeDate(2026, 12, 15, s.taxpayer.CurrUserMacTime.MacTime);
  // Has to stay after the common values, because it replaces several of them, among them both
  // addresses, the market and the taxpayer's name.
  if (tradeType == 7) {
    // The used-car paper names the seller, the car and the dealer in fields
    // of their own.
    TInvoiceDTL& car = r.Lines[0];
    car.ItemUnit = Gbk("轿车");
    car.ProductNo = "110000123456";
    r.ToAddr = Gbk("李四");
    r.FromAddr = Gbk("北河市西城区二号");
    r.String10 = "010-87654321";
    r.MYFS = "110101198001011234";
    r.HTNo = Gbk("大众牌FV7160");
    v.PreviewTexts.BuyerAddr = Gbk("北河市东城区一号");
    v.PreviewTexts.BuyerTel = "010-12345678";
    v.PreviewTexts.MarketName = Gbk("北河拍卖行");
    v.PreviewTexts.MarketTaxNo = "91110000X";
    v.PreviewTexts.MarketAccount = Gbk("工行 6222");
    v.PreviewTexts.MarketAddr = Gbk("北河路8号");
    v.PreviewTexts.MarketTel = "010-1234";
    s.taxpayer.CompBank = Gbk("工商银行 6222001");
    s.taxpayer.CompAddr = Gbk("二手车市场路1号");
    s.taxpayer.CompTel = "010-9";
    s.taxpayer.TaxpayerName = Gbk("北河二手车交易市场");
    v.DrawerName = Gbk("王五");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 1;
  const std::string dir = argv[1];
  const int tradeType = std::atoi(argv[3]);
  ::setenv("K7_DATA_ROOT", dir.c_str(), 1);
  // Qt needs the application object before the first widget is built.
  QApplication app(argc, argv);
  NoPrompts prompts;
  desk::TDm_Tax dm(dir + "/", prompts);
  if (dm.DataModuleCreate() != 0) return 1;
  // Both are declared before the form, so they are destroyed after it and outlive what the form
  // was given.
  desk::SessionState state;
  desk::IssuedInvoice invoice;
  FillRecord(state, invoice, tradeType);
  std::unique_ptr<QDialog> form = desk::MakeInvoicePreview(tradeType, dm, state, &invoice);
  // No preview for this trade type ends the run with 1, the same code as missing arguments or a
  // data module that did not start.
  if (!form) return 1;
  form->show();
  return ShootWindow(*form, QString::fromLocal8Bit(argv[2]));
}
