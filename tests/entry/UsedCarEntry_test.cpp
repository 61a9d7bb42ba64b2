// The used-car entry form's rules: the party look-ups, the checks before an
// issue, the values its preview and print read and the red-letter copy.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "entry/usedcar/UsedCarEntry.h"
#include "text/Gbk.h"

namespace {

using namespace desk;
using base::text::Gbk;

// Tests the used-car entry rules as plain functions, with no form or database. Filled gives a
// complete invoice, which the tests of the checks, the record and the red-letter copy then alter.
// FillUsedCarRecord turns the fields into the record, from which session values and print columns
// are built; the red-letter test goes the whole way round, from fields to a stored row, back to
// fields and on to a second record. Sample text is held in GBK, where a Chinese character takes
// two bytes, so the widths and cuts below are in bytes.
UsedCarFields Filled() {
  UsedCarFields f;
  f.Buyer = Gbk("张三");
  f.BuyerId = "110101199001011234";
  f.BuyerAddress = Gbk("北京市东城区一号");
  f.BuyerTelephone = "010-12345678";
  f.Seller = Gbk("李四");
  f.SellerId = "110101198001011234";
  f.SellerAddress = Gbk("北京市西城区二号");
  f.SellerTelephone = "010-87654321";
  f.Plate = Gbk("京A12345");
  f.Registration = "110000123456";
  f.VehicleType = Gbk("轿车");
  f.Frame = "LFV2A21K0A3000001";
  f.Model = Gbk("大众牌FV7160");
  f.Office = Gbk("北京市车管所");
  f.Memo = {Gbk("备注"), Gbk("北河拍卖行"), Gbk("北河路8号"), "91110000X", Gbk("工行") + " 6222", "010-1234"};
  f.Drawer = Gbk("王五");
  f.Price = "9.99";
  f.TaxItemIndex = "01";
  f.Year = 2026;
  f.Month = 12;
  f.Day = 16;
  return f;
}

// The first check that fails, as the issue meets it.
const UsedCarCheck* FirstFailing(const std::vector<UsedCarCheck>& checks) {
  // The pointer returned points into the caller's vector, so the vector has to outlive its use;
  // null means that all checks passed.
  for (const UsedCarCheck& c : checks)
    if (!c.passes) return &c;
  return nullptr;
}

TEST(UsedCarEntry, ChecksStopAtTheFirstMissingFieldInPaperOrder) {
  // With "registration" as the case, registration and market are blank and the six before them
  // stay filled, so its message must win over the market's. With "buyer" all eight are blank.
  const struct {
    const char* blanked;
    const char* message;
    const char* focus;
  } cases[] = {
      {"buyer", "买方单位（人）不能为空！", "CBMFMC1"},
      {"seller", "卖方单位（人）不能为空！", "CBMFMC2"},
      {"type", "车辆类型不能为空！", "cbCLLX"},
      {"model", "厂牌型号不能为空！", "cbCPXH"},
      {"frame", "车架号码不能为空！", "edCJHM"},
      {"plate", "车牌照号不能为空！", "edCPZH"},
      {"registration", "等级证号号不能为空！", "edDJZH"},
      {"market", "二手车市场地址不能为空，请先维护二手车市场资料！", "edAddr"},
  };
  const std::string market = Gbk("二手车市场路1号");
  ASSERT_EQ(FirstFailing(UsedCarChecks(Filled(), market)), nullptr);
  // Each case blanks its field and every field after it in the table, so the
  // named check must come before all the later ones.
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].blanked);
    UsedCarFields f = Filled();
    std::string addr = market;
    for (size_t k = n; k < std::size(cases); ++k) {
      const std::string which = cases[k].blanked;
      std::string* field = which == "buyer"          ? &f.Buyer
                           : which == "seller"       ? &f.Seller
                           : which == "type"         ? &f.VehicleType
                           : which == "model"        ? &f.Model
                           : which == "frame"        ? &f.Frame
                           : which == "plate"        ? &f.Plate
                           : which == "registration" ? &f.Registration
                                                     : &addr;
      *field = "   ";  // blanks count as empty
    }
    // Kept in a named vector because failing points into it and is read after the call.
    const std::vector<UsedCarCheck> checks = UsedCarChecks(f, addr);
    const UsedCarCheck* failing = FirstFailing(checks);
    ASSERT_NE(failing, nullptr);
    EXPECT_EQ(failing->message, cases[n].message);
    EXPECT_EQ(failing->focusControl, cases[n].focus);
  }
}

// The drawer, price, tax item and date stay filled, so the test says nothing about leaving those
// out.
TEST(UsedCarEntry, TheOptionalFieldsMayAllBeEmpty) {
  UsedCarFields f = Filled();
  f.BuyerId = f.BuyerAddress = f.BuyerTelephone = "";
  f.SellerId = f.SellerAddress = f.SellerTelephone = "";
  f.Office = "";
  f.Memo = {};
  EXPECT_EQ(FirstFailing(UsedCarChecks(f, "addr")), nullptr);
}

TEST(UsedCarEntry, ABlankBuyerBecomesAnIndividualAndANamedOneStays) {
  EXPECT_EQ(UsedCarBuyerOnExit(""), Gbk("个人"));
  EXPECT_EQ(UsedCarBuyerOnExit("   "), Gbk("个人"));
  // The leading blank stays: the name is tested for being blank but is not trimmed.
  EXPECT_EQ(UsedCarBuyerOnExit(Gbk(" 张三")), Gbk(" 张三"));
}

TEST(UsedCarEntry, MarketBankAndAccountAreTrimmedAndJoinedByOneBlank) {
  const UsedCarMarket m = UsedCarMarketFrom(Gbk("  工行 "), " 6222 ", Gbk("市场路"), "010");
  EXPECT_EQ(m.BankInfo, Gbk("工行") + " 6222");
  EXPECT_EQ(m.Addr, Gbk("市场路"));
  EXPECT_EQ(m.Tel, "010");
}

// Of two columns with the same name the later one wins. A missing name reads as an empty string
// through operator[], which fails against the non-empty values expected.
std::map<std::string, std::string> AsMap(const StagedColumns& columns) {
  std::map<std::string, std::string> m;
  for (const auto& [c, v] : columns) m[c] = v;
  return m;
}

TEST(UsedCarEntry, PrintAndPreviewCarryTheMemoColumnsAsStoredWhenValuesOverrunThem) {
  UsedCarFields f = Filled();
  // A dealer name of 90 bytes, and a remark whose character at byte 80 would
  // be split: both are cut, and the columns after them stay where they are.
  f.Memo[0] = std::string(79, 'r') + Gbk("注");
  // Two bytes plus 88 make 90, so the cut at 80 keeps the character and 78 of the d's. In the
  // remark above, 79 plus 2 make 81, and the cut falls back to 79 rather than keep half a
  // character.
  f.Memo[1] = Gbk("拍") + std::string(88, 'd');
  TrecordIn rec;
  ASSERT_EQ(FillUsedCarRecord(f, false, rec), "");
  SessionState state;
  state.taxpayer.CompAccount = "6222";
  IssuedInvoice invoice;
  SetUsedCarSessionValues(rec, f, UsedCarMarketFrom(Gbk("工行"), "6222", Gbk("市场路1号"), "010-5"), state, invoice);
  EXPECT_EQ(state.invoice.RemarkLines[0], std::string(79, 'r'));
  EXPECT_EQ(invoice.PreviewTexts.MarketName, Gbk("拍") + std::string(78, 'd'));
  EXPECT_EQ(invoice.PreviewTexts.MarketAddr, Gbk("北河路8号"));
  EXPECT_EQ(invoice.PreviewTexts.MarketTaxNo, "91110000X");
  EXPECT_EQ(invoice.PreviewTexts.MarketAccount, Gbk("工行") + " 6222");
  EXPECT_EQ(invoice.PreviewTexts.MarketTel, "010-1234");
  EXPECT_EQ(invoice.PreviewTexts.BuyerName, Gbk("张三"));
  EXPECT_EQ(invoice.PreviewTexts.BuyerAddr, Gbk("北京市东城区一号"));
  EXPECT_EQ(state.taxpayer.CompBank, Gbk("工行") + " 6222");
  EXPECT_EQ(invoice.LineItemNames[0], Gbk("京A12345"));
  EXPECT_EQ(invoice.RemarkLines[0], std::string(79, 'r'));
  EXPECT_EQ(invoice.PreviewTexts.BuyerTel, "010-12345678");

  // A market name whose 30th byte starts a character: the first line takes
  // the whole character (31 bytes), the second the next 30.
  const std::string comp = std::string(29, 'm') + Gbk("市") + std::string(40, 'n');
  // comp is 29 + 2 + 40 = 71 bytes. The two lines take 31 and 30, so the last ten n's are in
  // neither. This call has to follow SetUsedCarSessionValues, since the market's 010-5 expected in
  // String5 was given only there.
  auto c = AsMap(UsedCarPrintColumns(rec, comp, state.taxpayer));
  EXPECT_EQ(c["String21"], std::string(29, 'm') + Gbk("市"));
  EXPECT_EQ(c["String22"], std::string(30, 'n'));
  EXPECT_EQ(c["String11"], std::string(79, 'r'));
  EXPECT_EQ(c["String18"], Gbk("拍") + std::string(78, 'd'));
  EXPECT_EQ(c["String20"], Gbk("北河路8号"));
  EXPECT_EQ(c["String19"], "91110000X");
  EXPECT_EQ(c["String4"], Gbk("工行") + " 6222");
  EXPECT_EQ(c["String17"], "010-1234");
  EXPECT_EQ(c["String1"], Gbk("张三"));
  EXPECT_EQ(c["String2"], Gbk("北京市东城区一号"));
  EXPECT_EQ(c["String3"], "010-12345678");
  EXPECT_EQ(c["String5"], "010-5");
  EXPECT_EQ(c["String6"], "6222");
  EXPECT_EQ(c["String7"], Gbk("工行") + " 6222");
  EXPECT_EQ(c["String8"], Gbk("市场路1号"));
  EXPECT_EQ(c["String12"], "LFV2A21K0A3000001");
  EXPECT_EQ(c["String13"], "110000123456");
  EXPECT_EQ(c["String14"], Gbk("京A12345"));
  EXPECT_EQ(c["String15"], Gbk("轿车"));
}

// Mends the used-car line sending the card's tax-item index as it is spelt
// in Tax_Item: "0A" is no number for the collector and "10" names 0x0A.
TEST(UsedCarEntry, LineSendsTheCardsTaxItemIndexAsItsNumber) {
  // The card's index is read as base 16 and sent in decimal, with 03 keeping its leading zero: 0A
  // is 10, and 10 is 1 x 16 + 0 = 16.
  const struct {
    const char* card;
    const char* sent;
  } cases[] = {{"03", "03"}, {"0A", "10"}, {"10", "16"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    UsedCarFields f = Filled();
    f.TaxItemIndex = c.card;
    TrecordIn record;
    ASSERT_EQ(FillUsedCarRecord(f, false, record), "");
    ASSERT_EQ(record.Lines.size(), 1u);
    EXPECT_EQ(record.Lines[0].TaxItemIndex, c.sent);
  }
}

TEST(UsedCarEntry, RedLetterCopyPutsEveryStoredValueBackInItsField) {
  UsedCarFields f = Filled();
  f.Memo[1] = std::string(85, 'd');  // cut at 80 on the stored row
  TrecordIn rec;
  ASSERT_EQ(FillUsedCarRecord(f, false, rec), "");
  // The stored row as staging keeps it.
  StoredVehicleFields x;
  // Values that the record carries under other names are taken from rec, so the copy is tested
  // against what FillUsedCarRecord really writes; plate, frame and the like come straight from f.
  x.CustomerID = rec.CustomerID;
  x.UserName = f.Drawer;
  x.Memo1 = rec.Memo;
  x.Invoice_MoneyFen = 999;
  x.Item_MoneyFen = 999;
  x.Tax_No = "110000000000001 ";
  x.Comp_Name = Gbk("二手车市场");
  x.String2 = f.BuyerAddress;
  x.String3 = f.BuyerTelephone;
  x.ToAddr = rec.ToAddr;
  x.FromAddr = rec.FromAddr;
  x.String10 = rec.String10;
  x.MYFS = rec.MYFS;
  x.String14 = f.Plate;
  x.String13 = f.Registration;
  x.String12 = f.Frame;
  x.String15 = f.VehicleType;
  x.HTNO = rec.HTNo;
  x.String9 = rec.String9;

  const UsedCarOriginal o = UsedCarFromOriginal(x, "00144001000123", " 00000007 ");
  // The red-letter buyer is not the original's name but its code and number: the code loses its
  // leading 00, the number its outer blanks, and one blank joins them.
  EXPECT_EQ(o.fields.Buyer, "144001000123 00000007");
  EXPECT_EQ(o.fields.BuyerId, f.BuyerId);
  EXPECT_EQ(o.fields.BuyerAddress, f.BuyerAddress);
  EXPECT_EQ(o.fields.BuyerTelephone, f.BuyerTelephone);
  EXPECT_EQ(o.fields.Seller, f.Seller);
  EXPECT_EQ(o.fields.SellerId, f.SellerId);
  EXPECT_EQ(o.fields.SellerAddress, f.SellerAddress);
  EXPECT_EQ(o.fields.SellerTelephone, f.SellerTelephone);
  EXPECT_EQ(o.fields.Plate, f.Plate);
  EXPECT_EQ(o.fields.Registration, f.Registration);
  EXPECT_EQ(o.fields.Frame, f.Frame);
  EXPECT_EQ(o.fields.VehicleType, f.VehicleType);
  EXPECT_EQ(o.fields.Model, f.Model);
  EXPECT_EQ(o.fields.Office, f.Office);
  EXPECT_EQ(o.TaxNo, "110000000000001");
  EXPECT_EQ(o.CompName, Gbk("二手车市场"));
  EXPECT_EQ(o.fields.Drawer, f.Drawer);
  // The memo's columns untrimmed, each in its own field.
  EXPECT_EQ(o.fields.Memo[1], std::string(80, 'd'));
  // The 9 bytes sit in a column 20 wide and come back with the filler, so just the first 9 are
  // compared by value.
  EXPECT_EQ(o.fields.Memo[3].substr(0, 9), "91110000X");
  EXPECT_EQ(o.fields.Memo[3].size(), 20u);
  EXPECT_EQ(o.fields.Memo[5].substr(0, 8), "010-1234");
  // The copy carries the sign: 999 stored becomes -9.99 as text and -999 as an amount.
  EXPECT_EQ(o.priceText, "-9.99");
  EXPECT_EQ(o.totalFen, -999);

  // Issued again from the copy, the memo is the original's byte for byte.
  UsedCarFields again = o.fields;
  again.Price = o.priceText;
  TrecordIn red;
  ASSERT_EQ(FillUsedCarRecord(again, true, red), "");
  // Holds although the memo texts now carry their filler and the buyer has changed, so neither may
  // alter the memo's bytes.
  EXPECT_EQ(red.Memo, rec.Memo);
  EXPECT_EQ(red.IssueFlag, "2");
  ASSERT_EQ(red.Lines.size(), 1u);
  // Amounts go out without the minus, though Price is -9.99; 100 with two decimals is a quantity
  // of 1.00.
  EXPECT_EQ(red.Lines[0].ItemMoney, "999");
  EXPECT_EQ(red.Lines[0].ItemPrice, "999");
  EXPECT_EQ(red.Lines[0].ItemNum, "100");
  EXPECT_EQ(red.Lines[0].NumDec, "2");
}

}  // namespace
