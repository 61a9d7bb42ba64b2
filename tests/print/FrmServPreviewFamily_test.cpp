/*
 * Drives the preview windows and the text builders of four invoice families through three stages:
 * confirming an invoice about to be issued, voiding a staged one and printing it. The kFamilies
 * table pairs each family's input with the labels, staged columns and page text expected from it,
 * and the parameterized tests take one entry at a time through the stages, which two flags in the
 * session state select. Staged invoices live in TempInvoice, so a row has to be staged before a
 * void or print form is shown. Later tests call ConfirmTexts and StagedInvoiceTexts on records
 * built in memory, or measure a preview laid out on a screen. Expected Chinese texts are written
 * in UTF-8 and converted for the comparison: to GBK for records and columns, to QString for labels
 * on a form.
 */
#include "print/ui/FrmServPreviewFamily.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QFontMetrics>
#include <QScrollArea>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PdfText.h"
#include "StagedInvoice.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/ScreenFit.h"
#include "core/ui/UiSeam.h"
#include "data/Database.h"
#include "data/StagedFamilyRows.h"
#include "entry/FamilyPreview.h"
#include "entry/vehicle/VehiclePreview.h"
#include "entry/vehicle/VehicleRules.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

using base::text::Gbk;
using desk::ui::ScriptedUi;

using desk::ui::U;

// Builds one detail line the way records hold it, with numbers as text. The quantity is an integer
// plus its count of decimals, so "21250" with "4" means 2.125; money and price are in fen, so
// "470" means 4.70. Name and unit are passed in UTF-8 and converted here, so a text already in GBK
// must be assigned to the field afterwards instead.
TInvoiceDTL Line(const char* name, const char* num, const char* dec, const char* moneyFen, const char* priceFen,
                 const char* unit) {
  TInvoiceDTL line;
  line.ItemName = Gbk(name);
  line.ItemNum = num;
  line.NumDec = dec;
  line.ItemMoney = moneyFen;
  line.ItemPrice = priceFen;
  line.ItemUnit = Gbk(unit);
  return line;
}

// Fills a text with blanks to a fixed width counted in GBK bytes, not characters: four Chinese
// characters padded to 80 are 8 bytes and 72 blanks. A text longer than the width would be cut at
// that byte.
std::string Padded(const char* utf8, size_t width) {
  std::string s = Gbk(utf8);
  s.resize(width, ' ');
  return s;
}

using Texts = std::vector<std::pair<const char*, const char*>>;

// One family: how its entry form leaves the record to be issued, what the
// confirm stage shows of it, the family's columns of a staged invoice, what
// the print stage shows and writes of them and what the printed page says.
struct FamilyCase {
  // Becomes the suffix of the generated test names, so it has to be unique in the table and made
  // of letters, digits or underscores.
  const char* name;
  desk::InvoiceFamily family;
  // Has to belong to the family above: the first form is made from this number and the later ones
  // from the family, and the test checks that both lead to the same form. The stageSql of the
  // entry writes the same number to Trade_Type.
  int tradeType;
  // Fills the session as well as the invoice; the void and print stages go on using that session.
  std::function<void(desk::SessionState&, desk::IssuedInvoice&)> fillRecord;
  Texts confirm;
  // Runs after the common head and line are staged and overrides columns of that row. It has no
  // WHERE clause, so it relies on the staged invoice being the one in the table.
  std::string stageSql;
  // Bound to the question marks of stageSql in order; empty where the statement has none.
  std::vector<desk::db::Value> stageParams;
  // Used for the head and for its one line alike, so that the two agree: 12550 is shown as 125.50.
  int64_t stagedMoneyFen;
  Texts staged;
  // Columns of TempInvoice, not labels; they are read back after the void form has been shown and
  // confirmed.
  Texts written;
  // Fragments looked for anywhere in the text of the printed page, without regard to their order
  // or place.
  std::vector<const char*> printed;
};

// The invoice the confirm stage is handed, and the session values beside it.
void CommonRecord(desk::SessionState& s, desk::IssuedInvoice& v) {
  // Clears what an earlier use left, the record included, so this has to run before a family fills
  // its own fields.
  v = desk::IssuedInvoice{};
  // The chained assignments here and below give the session and the invoice the same value, so a
  // form agrees with the table whichever of the two it reads.
  // ConfirmShowsTheInvoiceHandedNotTheSessionsSale is the test that tells them apart.
  v.InvNo = s.invoice.CurInvNo = "00000501";
  v.InvCode = s.invoice.CurInvCode = "144001000123";
  s.invoice.RegionTitle = Gbk("Zelmaro省北河市");
  v.AmountInWords = Gbk("壹拾元整");
  v.TotalFen = s.invoice.InvTotalMoney = 1000;
  v.DrawerName = Gbk("李四");
  v.PayeeName = Gbk("张三");
  v.RemarkLines = {Gbk("备注一"), Gbk("备注二"), ""};
  s.taxpayer.TaxNo = "110101000000001";
  // Eighteen digits, of which the preview shows the last twelve: the purchase entry expects
  // 345678901234 in lbMacNo.
  s.taxpayer.MachineNo = "000012345678901234";
  s.taxpayer.TaxpayerName = Gbk("北河市测试商贸有限公司");
  // Read by the vehicle form, where it appears as 17% in lbZSL.
  s.taxpayer.LevyRate = desk::Decimal{17, 0};
  base::time::EncodeDateTime(2026, 12, 5, 9, 30, 0, s.taxpayer.CurrUserMacTime.MacTime);
}

// Purchase has to stay the first entry, because PurchasePreviewOnScreenTest takes its record from
// kFamilies[0].
const FamilyCase kFamilies[] = {
    {"Purchase",
     desk::InvoiceFamily::Purchase,
     5,
     [](desk::SessionState& s, desk::IssuedInvoice& v) {
       CommonRecord(s, v);
       TrecordIn& r = v.Record;
       r.Customer = Gbk("某村农户王五");
       r.CustomerID = Gbk("农户");
       // Selects the purchase category: "1" gives 农产品收购 in lbSGLB, while the "2" set by the
       // staging statement gives 废旧物资收购.
       r.UserDTLNO = "1";
       r.String10 = "ID123";
       r.LineCount = "1";
       // 21250 with four decimals is expected as 2.125 on this form, its trailing zero dropped;
       // the export entry uses the same quantity and expects 2.1250.
       r.Lines = {Line("小麦", "21250", "4", "1000", "470", "公斤")};
     },
     {{"lbItem1", "小麦"},
      {"labNum1", "2.125"},
      {"labPrice1", "4.70"},
      {"lbMoney1", "10.00"},
      {"LBUNIT1", "公斤"},
      {"lbSGLB", "农产品收购"},
      {"lbNo", "ID123"},
      {"lbPayUser1", "某村农户王五"},
      {"lbTradeName", "农户"},
      {"lbCompname1", "北河市测试商贸有限公司"},
      {"lbTitle", "Zelmaro省北河市国家税务局通用机打发票"},
      {"lbInvDate", "2026/12/05"},
      {"lbPrtInvNo", "00000501"},
      {"lbMacNo", "345678901234"},
      {"lbMark1", "备注一"},
      {"lbmark2", "备注二"},
      {"lbNumber", "数量"}},
     "UPDATE TempInvoice SET UserDTLNO = '2', String10 = 'ID9', Trade_Type = 5",
     {},
     12550,
     {{"lbSGLB", "废旧物资收购"},
      {"lbNo", "ID9"},
      {"lbPayUser1", "北京某某商贸有限公司"},
      {"lbCompname1", "上海示例餐饮有限公司"},
      {"lbItem1", "餐费"},
      {"lbTotalMoney", "125.50"},
      {"lbMark1", "午餐"},
      {"lbCheckCode", "12345678901234567890"}},
     {{"String13", "废旧物资收购"}, {"String1", "北京某某商贸有限公司"}, {"String11", "午餐"}, {"String8", "数量"}},
     {"废旧物资收购", "北京某某商贸有限公司", "00001234"}},
    {"ExportGoods",
     desk::InvoiceFamily::ExportGoods,
     4,
     [](desk::SessionState& s, desk::IssuedInvoice& v) {
       CommonRecord(s, v);
       TrecordIn& r = v.Record;
       r.Customer = Gbk("Hamburg Trading GmbH");
       // The blank at the end is deliberate: lbFrom is expected without it.
       r.FromAddr = Gbk("天津 ");
       r.ToAddr = Gbk("汉堡");
       r.BZ = "USD";
       r.HTNo = "HT2026";
       // In fen, like the other amounts of the record: 1250 is shown as 12.50.
       r.YBF = "1250";
       r.RQ = "2026/12/01";
       r.MYFS = "FOB";
       r.LineCount = "1";
       r.Lines = {Line("茶叶", "21250", "4", "1000", "470", "kg")};
       r.Lines[0].ProductNo = "MK-01";
     },
     {{"lbItem1", "茶叶"},
      {"labNum1", "2.1250"},
      {"LBPRODNO1", "MK-01"},
      {"lbPayUser1", "Hamburg Trading GmbH"},
      {"lbFrom", "天津"},
      {"lbTO", "汉堡"},
      {"lbBZ", "USD"},
      {"lbHTNO", "HT2026"},
      {"lbYBF", "12.50"},
      {"lbRQ", "2026/12/01"},
      {"lbMYFS", "FOB"},
      {"LbNumber", "数量"},
      {"LbNumber1", "Quantity"},
      {"lbCompname1", "北河市测试商贸有限公司"}},
     "UPDATE TempInvoice SET FromAddr = ?, ToAddr = ?, BZ = 'EUR', MYFS = 'CIF', RQ = '2024-05-01', Trade_Type = 4",
     {Gbk("上海港"), Gbk("鹿特丹")},
     12550,
     {{"lbFrom", "上海港"},
      {"lbTO", "鹿特丹"},
      {"lbBZ", "EUR"},
      {"lbMYFS", "CIF"},
      {"lbRQ", "2024/05/01"},
      {"lbPayUser1", "北京某某商贸有限公司"},
      {"lbMark1", "午餐"}},
     {{"String3", "单价Price"}, {"String8", "数量Qty"}, {"String11", "午餐"}},
     {"上海港", "鹿特丹", "午餐"}},
    {"MotorVehicle",
     desk::InvoiceFamily::MotorVehicle,
     6,
     [](desk::SessionState& s, desk::IssuedInvoice& v) {
       CommonRecord(s, v);
       TrecordIn& r = v.Record;
       r.Customer = Gbk("赵六");
       r.CustomerID = "110101199001011234";
       r.ToAddr = Gbk("轿车");
       r.FromAddr = Gbk("某牌ABC");
       r.HTNo = Gbk("北河");
       r.MYFS = "HG789";
       r.String9 = "SJ1";
       r.String10 = "JK2";
       r.LineCount = "1";
       // The vehicle form reuses the goods line: the unit carries the 1.5 shown in lbDW, and the
       // fields set below carry the engine, chassis and seat values. The amount shown also comes
       // from this line, 11700000 fen giving 117000.00; the TotalFen of 1000 from CommonRecord
       // would have given 10.00.
       r.Lines = {Line("轿车", "1", "0", "11700000", "11700000", "1.5")};
       r.Lines[0].ProductNo = "ENG123";
       r.Lines[0].DtlString2 = "VIN456";
       r.Lines[0].ItemCode = "5";
       // Price and tax are handed over as finished texts and shown as they are. They fit the line:
       // 117000.00 divided by 1.17 is 100000.00, which leaves 17000.00.
       v.PreviewTexts.PriceExclTax = "100000.00";
       v.PreviewTexts.VatAmount = "17000.00";
     },
     {{"lbMoney", "117000.00"},
      {"lbInvNo", "144001000123"},
      {"lbPrtInvNo", "00000501"},
      {"lbFDJH", "ENG123"},
      {"lbCJH", "VIN456"},
      {"lbDW", "1.5"},
      {"lbXCRS", "5"},
      {"lbCLLX", "轿车"},
      {"lbCPXH", "某牌ABC"},
      {"lbCDXX", "北河"},
      {"lbHGZH", "HG789"},
      {"lbSJDH", "SJ1"},
      {"lbJKZM", "JK2"},
      {"lbZSL", "17%"},
      {"lbBHSJ", "100000.00"},
      {"lbZZS", "17000.00"},
      {"lbPayUser", "赵六"},
      {"lbPayUserID", "110101199001011234"},
      {"lbCompname", "北河市测试商贸有限公司"}},
     "UPDATE TempInvoice SET ToAddr = ?, Trade_Type = 6",
     {Gbk("越野车")},
     1170000,
     {{"lbMoney", "11700.00"},
      {"lbBHSJ", "10000.00"},
      {"lbZZS", "1700.00"},
      {"lbCLLX", "越野车"},
      {"lbInvNo", "012345678901"},
      {"lbCompname", "上海示例餐饮有限公司"}},
     {{"String1", "17%"}, {"String2", "10000.00元"}, {"String4", "1700.00元"}},
     {"10000.00元", "1700.00元", "17%"}},
    {"UsedCar",
     desk::InvoiceFamily::UsedCar,
     7,
     [](desk::SessionState& s, desk::IssuedInvoice& v) {
       CommonRecord(s, v);
       TrecordIn& r = v.Record;
       r.CustomerID = "110101199001011234";
       // Shown in lbMFMC2 without its trailing blank. The other party, in lbMFMC1, comes from
       // PreviewTexts.BuyerName below and not from the record.
       r.ToAddr = Gbk("孙八 ");
       r.HTNo = Gbk("某牌XYZ");
       r.String9 = Gbk("北河车管所");
       r.LineCount = "1";
       r.Lines = {Line("二手车", "1", "0", "5000000", "5000000", "小型轿车")};
       // The plate number travels in the full item name, again with a blank that must not reach
       // lbCPZH. In the staged row it comes from String14, and the remark, market, address and tax
       // number come from the 80, 80, 40 and 20 byte slices of Memo1.
       r.Lines[0].ItemNameFull = Gbk("冀A12345 ");
       r.Lines[0].ProductNo = "DJ001";
       r.Lines[0].DtlString2 = "VIN789";
       v.PreviewTexts.BuyerName = Gbk("钱七");
       v.PreviewTexts.MarketName = Gbk("北河二手车市场");
     },
     {{"lbMoney", "50000.00"},
      {"lbMFMC1", "钱七"},
      {"lbSFZH1", "110101199001011234"},
      {"lbMFMC2", "孙八"},
      {"lbCPZH", "冀A12345"},
      {"lbDJZH", "DJ001"},
      {"lbCJH", "VIN789"},
      {"lbCLLX", "小型轿车"},
      {"lbCPXH", "某牌XYZ"},
      {"lbCGS", "北河车管所"},
      {"lbPMDW", "北河二手车市场"},
      {"lbRemark", "备注一"},
      {"lbCompname1", "北河市测试商贸有限公司"}},
     "UPDATE TempInvoice SET Memo1 = ?, String1 = ?, String14 = ?, Trade_Type = 7",
     {Padded("车况良好", 80) + Padded("北河二手车市场", 80) + Padded("北河市东路1号", 40) + Padded("110101999", 20),
      Gbk("钱七 "), Gbk("冀B54321")},
     5000000,
     {{"lbRemark", "车况良好"},
      {"lbPMDW", "北河二手车市场"},
      {"lbAddr2", "北河市东路1号"},
      {"lbTaxNo2", "110101999"},
      {"lbBankInfo2", ""},
      {"lbMFMC1", "钱七"},
      {"lbCPZH", "冀B54321"},
      {"lbCompname1", "上海示例餐饮有限公司"}},
     {{"String21", "上海示例餐饮有限公司"},
      {"String18", "北河二手车市场                                                                  "}},
     {"北河二手车市场", "上海示例餐饮有限公司"}},
};

// GoogleTest finds this overload through the type's namespace and prints the family's name in its
// messages; without it a FamilyCase would be shown as raw bytes.
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class FamilyPreviewTest : public k7test::StagedInvoiceTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  // The base set-up goes first. The page printer chosen earlier is cleared because it is held
  // outside the fixture and would carry over from another test, and the PDF printer is switched on
  // so that the print stage can pick it by name.
  void SetUp() override {
    StagedInvoiceTest::SetUp();
    desk::ui::SetCurrentPagePrinter(QString());
    base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kPdfPrinter, 1);
  }
  void TearDown() override { desk::ui::SetCurrentPagePrinter(QString()); }

  // The order matters: the UPDATE in stageSql changes a row that StageHead has put there, and
  // would change nothing if it ran first. The void stage writes family columns into the row, so
  // the test stages again before it prints.
  void Stage(const FamilyCase& c) {
    StageHead(c.stagedMoneyFen);
    StageLines({{"餐费", "份", 2.5, 40, c.stagedMoneyFen}});
    Exec(c.stageSql, c.stageParams);
  }

  // Reads one column of the staged row from the database itself. The column name is pasted into
  // the statement, so pass plain literals. A wrong count is reported, but the read below still
  // takes place.
  std::string StagedText(const char* column) {
    EXPECT_EQ(m_dm.OpenSQL(std::string("SELECT ") + column + " FROM TempInvoice"), 1);
    return desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  }

  // Compares labels with the expected texts. An ASSERT leaves this function and not the test, so a
  // missing label ends the comparison of this list while the calling test goes on.
  static void ExpectTexts(const desk::TFrm_ServPreviewFamily& form, const Texts& texts) {
    for (const auto& [label, text] : texts) {
      SCOPED_TRACE(label);
      ASSERT_NE(form.Label(label), nullptr);
      EXPECT_EQ(form.Label(label)->text(), U(text));
    }
  }

  // Initialized from m_dir, which exists by then because base classes are constructed before
  // members.
  k7test::DataRoot m_root{m_dir.Path()};
  desk::SessionState m_state;
};

TEST_P(FamilyPreviewTest, ShowsTheFamilysFieldsInEveryStage) {
  const FamilyCase& c = GetParam();
  // Made through the trade type, the way that also has to choose the right family; the cast below
  // proves that the dialog is the common family form before it is used.
  std::unique_ptr<QDialog> made = desk::MakeInvoicePreview(c.tradeType, m_dm, m_state);
  auto* form = dynamic_cast<desk::TFrm_ServPreviewFamily*>(made.get());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Family(), c.family);
  EXPECT_EQ(form->objectName().toStdString(), desk::FamilyDesc(c.family).objectName);

  // Confirm: the record about to be issued.
  desk::IssuedInvoice invoice;
  c.fillRecord(m_state, invoice);
  // The invoice has to be handed over before FormShow, which fills the labels from it.
  form->SetInvoiceToConfirm(invoice);
  form->FormShow();
  ExpectTexts(*form, c.confirm);
  // isHidden reports a widget's own state. isVisible would also depend on the window being on the
  // screen, which this test does not ask for.
  EXPECT_FALSE(form->BtnOk()->isHidden());
  EXPECT_TRUE(form->BtnPrt()->isHidden());
  EXPECT_FALSE(form->ComboBox1()->isHidden());
  EXPECT_TRUE(form->Label("lbFeipiao")->isHidden());

  // Void: the staged invoice, the question, and OK without the paper check.
  Stage(c);
  // Both flags together mean the void stage, PreviewPrintStage alone means print, and neither
  // means confirm. They are set before the form for that stage is made.
  m_state.invoice.PreviewPrintStage = m_state.invoice.VoidPreviewMode = true;
  desk::TFrm_ServPreviewFamily voidForm(c.family, m_dm, m_state);
  voidForm.FormShow();
  ExpectTexts(voidForm, c.staged);
  EXPECT_FALSE(voidForm.Label("lbFeipiao")->isHidden());
  EXPECT_TRUE(voidForm.ComboBox1()->isHidden());
  EXPECT_FALSE(voidForm.BtnOk()->isHidden());
  {
    // Lives for this block only, so it is gone before the print stage installs its own.
    ScriptedUi nothingElse;
    voidForm.btnOKClick();
    EXPECT_EQ(voidForm.result(), QDialog::Accepted);
  }
  for (const auto& [column, text] : c.written) {
    SCOPED_TRACE(column);
    // Columns hold GBK bytes, so the expected text is converted to GBK here and not to a QString
    // as for labels.
    EXPECT_EQ(StagedText(column), Gbk(text));
  }

  // Print: the staged invoice on the PDF printer, its family fields on the page.
  Stage(c);
  // PreviewPrintStage is still set from the void stage, so clearing this one flag turns the
  // session to printing.
  m_state.invoice.VoidPreviewMode = false;
  m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.tradeType);
  desk::TFrm_ServPreviewFamily printForm(c.family, m_dm, m_state);
  printForm.FormShow();
  ExpectTexts(printForm, c.staged);
  EXPECT_FALSE(printForm.BtnPrt()->isHidden());
  EXPECT_TRUE(printForm.BtnOk()->isHidden());
  // findText returns -1 when there is no such entry, which would leave the box without a
  // selection; the entry is there because SetUp switched the PDF printer on.
  printForm.ComboBox1()->setCurrentIndex(printForm.ComboBox1()->findText("PDF"));
  printForm.setResult(-1);
  ScriptedUi ui;
  printForm.BtnPrtClick();
  // Success is reported in lbInfo on the form and must not raise a message as well.
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(printForm.Label("lbInfo")->text(), U("发票打印成功！"));
  // Stops here if nothing was written, since the text extraction below needs the file.
  ASSERT_TRUE(QFileInfo::exists(printForm.LastPdfPath())) << printForm.LastPdfPath().toStdString();
  const QString text = QString::fromStdString(k7test::PdfText(PDFTOTEXT_PATH, printForm.LastPdfPath()));
  for (const char* expected : c.printed) {
    SCOPED_TRACE(expected);
    EXPECT_TRUE(text.contains(U(expected))) << text.toStdString();
  }
}

// The paper's title is the same whether the invoice is about to be issued,
// voided or printed again, and names the region's bureau once.
TEST_P(FamilyPreviewTest, TitlesAreTheSameInEveryStageAndNameTheBureauOnce) {
  const FamilyCase& c = GetParam();
  desk::IssuedInvoice invoice;
  // Runs before the region title is set because CommonRecord sets one too. The title set next
  // already ends in 税务局, so putting 国家税务局 straight after it would name the bureau twice; the full
  // title has to replace that ending, and the short title keeps it but drops 省.
  c.fillRecord(m_state, invoice);
  // As the current roll's code sets it: the region's office.
  m_state.invoice.RegionTitle = Gbk("Zelmaro省澜川市税务局");
  m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.tradeType);
  // Holds copies of the texts, because each form is destroyed at the end of its pass and the
  // comparison comes after the loop.
  struct Shown {
    const char* stage;
    QString title, shortTitle;
  };
  std::vector<Shown> shown;
  for (const char* stage : {"confirm", "void", "print"}) {
    const bool isConfirm = std::string(stage) == "confirm";
    // The confirm stage takes its invoice from memory, so only the other two need a staged row.
    if (!isConfirm) Stage(c);
    m_state.invoice.PreviewPrintStage = !isConfirm;
    m_state.invoice.VoidPreviewMode = std::string(stage) == "void";
    desk::TFrm_ServPreviewFamily form(c.family, m_dm, m_state);
    if (isConfirm) form.SetInvoiceToConfirm(invoice);
    form.FormShow();
    if (form.Label("lbTitle") == nullptr) {
      // The two titles belong together: a form without the long one must not have the short one
      // either. The return then ends the test without comparing anything.
      EXPECT_EQ(form.Label("lbSTitle"), nullptr);
      return;  // a paper without titles
    }
    shown.push_back({stage, form.Label("lbTitle")->text(), form.Label("lbSTitle")->text()});
  }
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.stage);
    EXPECT_EQ(s.title, U("Zelmaro省澜川市国家税务局通用机打发票"));
    EXPECT_EQ(s.shortTitle, U("Zelmaro澜川市税务局"));
  }
}

// Creates one instance of both parameterized tests for each table entry and names it after the
// family.
INSTANTIATE_TEST_SUITE_P(Families, FamilyPreviewTest, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

// The family columns go into the staged row even when the data module's
// copy of the staging table was closed since the invoice was staged.
class StageFamilyTextsTest : public k7test::StagedInvoiceTest {};

TEST_F(StageFamilyTextsTest, WritesTheColumnsWhenTheStagingCopyIsClosed) {
  StageHead(12550);
  StageLines({{"餐费", "份", 2.5, 40, 12550}});
  Exec("UPDATE TempInvoice SET UserDTLNO = '2', Trade_Type = 5");
  // Fetched only to be closed, which sets up the situation under test: StageFamilyTexts has to
  // reach the row without an open copy.
  desk::db::Dataset* copy = m_dm.Table("TempInvoice");
  ASSERT_NE(copy, nullptr);
  copy->Close();
  desk::SessionState state;
  desk::LabelTexts labels;
  ASSERT_EQ(desk::StageFamilyTexts(m_dm, desk::InvoiceFamily::Purchase, state, false, labels), desk::db::kDbOk);
  EXPECT_EQ(labels.at("lbSGLB"), Gbk("废旧物资收购"));
  // Asks the database again, not the closed copy or the returned labels, so it proves that the
  // columns were really written.
  ASSERT_EQ(m_dm.OpenSQL("SELECT String13, String1 FROM TempInvoice"), 1);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, size_t{0})), Gbk("废旧物资收购"));
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, size_t{1})), Gbk("北京某某商贸有限公司"));
}

// A red-letter vehicle invoice shows its price and VAT negative in shortest
// text, and the two always add up to the total in whole fen.
TEST(FamilyPreviewTexts, RedLetterVehicleAmountsAreNegativeAndAddUp) {
  // Prices are rounded to the nearest fen. 100 fen at 17% is 85.47, so 85 and a tax of 15; 1 fen
  // at 3% is 0.97, so 1 and a tax of 0; 999999 at 13% is 884954.87, so 884955 and 115044. Cutting
  // the fraction off would fail the last two.
  const struct {
    int64_t totalFen;
    desk::Decimal rate;
    int64_t priceFen;
  } cases[] = {{1170000, {17, 0}, 1000000}, {100, {17, 0}, 85}, {1, {3, 0}, 1}, {999999, {13, 0}, 884955}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.totalFen);
    const auto [price, vat] = desk::SplitLevy(c.totalFen, c.rate);
    EXPECT_EQ(price, c.priceFen);
    EXPECT_EQ(price + vat, c.totalFen);
  }
  desk::SessionState state;
  state.taxpayer.LevyRate = desk::Decimal{17, 0};
  desk::db::RowSet head, lines;
  // Cells fill the row in the order of these columns. No price or rate is given, so the total is
  // split at the session's 17%: -1170000 fen becomes -1000000 and -170000, shown as -10000 and
  // -1700, while lbMoney keeps its two decimals.
  head.SetColumns({"Invoice_Money", "Invoice_Type"});
  head.AddCell(int64_t{-1170000});
  head.AddCell(int64_t{2});
  const desk::StagedTexts t = desk::StagedInvoiceTexts(desk::InvoiceFamily::MotorVehicle,
                                                       desk::StagedFamilyRowsOf(head, lines), state, {}, false);
  EXPECT_EQ(t.labels.at("lbBHSJ"), "-10000");
  EXPECT_EQ(t.labels.at("lbZZS"), "-1700");
  EXPECT_EQ(t.labels.at("lbMoney"), "-11700.00");
}

// A stored vehicle invoice carries its price without tax and its rate: its
// staged preview and print columns show those, not a split at today's rate.
TEST(FamilyPreviewTexts, StagedVehicleInvoiceShowsItsOwnPriceAndRate) {
  desk::SessionState state;
  // Differs from the stored rate on purpose. A split at 3% would give a price of 97087.38 and be
  // noticed at once.
  state.taxpayer.LevyRate = desk::Decimal{3, 0};
  desk::db::RowSet head, lines;
  head.SetColumns({"Invoice_Money", "Invoice_Type", "YBF", "BZ"});
  head.AddCell(int64_t{10000000});
  head.AddCell(int64_t{1});
  // The stored price in fen, shown as 85470.09. The tax is what remains of the total: 10000000
  // less 8547009 is 1452991, shown as 14529.91.
  head.AddCell(int64_t{8547009});
  // Blank-padded as in a fixed-width column; the blanks must not come between the number and the
  // percent sign.
  head.AddCell(std::string("17      "));
  const desk::StagedTexts t = desk::StagedInvoiceTexts(desk::InvoiceFamily::MotorVehicle,
                                                       desk::StagedFamilyRowsOf(head, lines), state, {}, false);
  EXPECT_EQ(t.labels.at("lbZSL"), "17%");
  EXPECT_EQ(t.labels.at("lbBHSJ"), "85470.09");
  EXPECT_EQ(t.labels.at("lbZZS"), "14529.91");
}

// The purchase paper prints the seller and the taxpayer whole, each in its
// one item, and so does its preview in both stages; the staged row keeps the
// two name lines (40 bytes, then 55, one more where a character would be
// cut) for the layouts that print those columns.
TEST(FamilyPreviewTexts, PurchaseNamesShowWholeAndTheStagedRowKeepsTheirTwoLines) {
  desk::SessionState state;
  desk::IssuedInvoice invoice;
  // 中 takes bytes 40 and 41, so a cut after 40 bytes would split it. The first line therefore
  // grows to 41 bytes and the second takes the next 55, which leaves 25 of the 80 letters b out of
  // both columns.
  const std::string seller = std::string(39, 'a') + Gbk("中") + std::string(80, 'b');
  // Sixty letters and 22 bytes of Chinese. The first line is exactly 40 bytes with no character to
  // protect, and the remaining 42 bytes fit in the second.
  const std::string taxpayer = std::string(60, 'c') + Gbk("北河市测试商贸有限公司");
  invoice.Record.Customer = seller;
  state.taxpayer.TaxpayerName = taxpayer;
  const desk::LabelTexts confirm = desk::ConfirmTexts(desk::InvoiceFamily::Purchase, state, invoice, false);
  EXPECT_EQ(confirm.at("lbPayUser1"), seller);
  EXPECT_EQ(confirm.at("lbCompname1"), taxpayer);
  // A second name line may be missing or empty; either way the whole name stands in the first
  // label.
  EXPECT_TRUE(!confirm.contains("lbPayUser2") || confirm.at("lbPayUser2").empty());

  desk::db::RowSet head, lines;
  head.SetColumns({"Customer", "Comp_Name"});
  head.AddCell(seller);
  head.AddCell(taxpayer);
  const desk::StagedTexts staged =
      desk::StagedInvoiceTexts(desk::InvoiceFamily::Purchase, desk::StagedFamilyRowsOf(head, lines), state, {}, false);
  EXPECT_EQ(staged.labels.at("lbPayUser1"), seller);
  EXPECT_EQ(staged.labels.at("lbCompname1"), taxpayer);
  // Turned into a map so that columns can be looked up by name, whatever order the builder lists
  // them in.
  const std::map<std::string, std::string> columns(staged.columns.begin(), staged.columns.end());
  EXPECT_EQ(columns.at("String1"), std::string(39, 'a') + Gbk("中"));
  EXPECT_EQ(columns.at("String2"), std::string(55, 'b'));
  EXPECT_EQ(columns.at("String4"), std::string(40, 'c'));
  EXPECT_EQ(columns.at("String5"), std::string(20, 'c') + Gbk("北河市测试商贸有限公司"));
}

// Each family's confirm texts are those of the invoice handed, never of the
// sale the session still holds: number, words, total, drawer, payee, remarks,
// the record and the family's own preview texts.
TEST(FamilyPreviewTexts, ConfirmShowsTheInvoiceHandedNotTheSessionsSale) {
  // The session is given a second sale whose values differ from the invoice's throughout, so a
  // text taken from the wrong source cannot match by chance.
  desk::SessionState state;
  state.invoice.CurRecordIn.Customer = Gbk("另一位买方");
  state.invoice.CurRecordIn.Lines = {Line("别的商品", "1", "0", "99900", "99900", "t")};
  state.invoice.CurRecordIn.LineCount = "1";
  state.invoice.CurInvNo = "00000999";
  state.invoice.CurInvCode = "144001000999";
  state.invoice.InvTotalMoney = 99900;
  // The invoice handed over is an ordinary one, so its amounts must stay positive even with the
  // session in red-letter mode: lbTotalMoney is still expected as 10.00.
  state.invoice.RedInvoiceMode = true;
  state.invoice.DrawerName = Gbk("王五");
  state.invoice.PayeeName = Gbk("赵六");
  state.invoice.RemarkLines = {Gbk("别的备注"), Gbk("别的备注"), ""};
  desk::IssuedInvoice invoice;
  invoice.InvNo = "00000501";
  invoice.InvCode = "144001000123";
  invoice.TotalFen = 1000;
  invoice.AmountInWords = Gbk("壹拾元整");
  invoice.DrawerName = Gbk("李四");
  invoice.PayeeName = Gbk("张三");
  invoice.RemarkLines = {Gbk("备注一"), Gbk("备注二"), ""};
  invoice.Record.Customer = Gbk("某村农户");
  invoice.Record.LineCount = "1";
  invoice.Record.Lines = {Line("小麦", "1", "0", "1000", "1000", "公斤")};
  invoice.PreviewTexts.BuyerName = Gbk("钱七");
  invoice.PreviewTexts.MarketName = Gbk("北河二手车市场");
  invoice.PreviewTexts.PriceExclTax = "8.55";
  invoice.PreviewTexts.VatAmount = "1.45";
  using desk::InvoiceFamily;
  const struct {
    InvoiceFamily family;
    const char* label;
    const char* text;
  } cases[] = {
      {InvoiceFamily::Purchase, "lbPrtInvNo", "00000501"},     {InvoiceFamily::Purchase, "lbTransMoney", "壹拾元整"},
      {InvoiceFamily::Purchase, "lbTotalMoney", "10.00"},      {InvoiceFamily::Purchase, "lbMoney1", "10.00"},
      {InvoiceFamily::Purchase, "lbUserName", "李四"},         {InvoiceFamily::Purchase, "LbPayee", "张三"},
      {InvoiceFamily::Purchase, "lbmark2", "备注二"},          {InvoiceFamily::Purchase, "lbPayUser1", "某村农户"},
      {InvoiceFamily::ExportGoods, "lbPrtInvNo", "00000501"},  {InvoiceFamily::ExportGoods, "lbMark1", "备注一"},
      {InvoiceFamily::ExportGoods, "lbItem1", "小麦"},         {InvoiceFamily::MotorVehicle, "lbInvNo", "144001000123"},
      {InvoiceFamily::MotorVehicle, "lbPrtInvNo", "00000501"}, {InvoiceFamily::MotorVehicle, "lbMoney", "10.00"},
      {InvoiceFamily::MotorVehicle, "lbBHSJ", "8.55"},         {InvoiceFamily::MotorVehicle, "lbZZS", "1.45"},
      {InvoiceFamily::MotorVehicle, "lbUserName", "李四"},     {InvoiceFamily::UsedCar, "lbMFMC1", "钱七"},
      {InvoiceFamily::UsedCar, "lbPMDW", "北河二手车市场"},    {InvoiceFamily::UsedCar, "lbRemark", "备注一"},
      {InvoiceFamily::UsedCar, "lbTransMoney", "壹拾元整"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(desk::FamilyDesc(c.family).formClass) + " " + c.label);
    const desk::LabelTexts t = desk::ConfirmTexts(c.family, state, invoice, false);
    // Checked first because at() would throw on a missing label, and the trace names the family
    // and label concerned.
    ASSERT_EQ(t.count(c.label), 1u);
    EXPECT_EQ(t.at(c.label), Gbk(c.text));
  }
}

// A category beyond the three the purchase form knows leaves the label empty.
TEST(FamilyPreviewTexts, PurchaseCategoryBeyondTheKnownIsEmpty) {
  // "3" is the first number past the known ones and "" is a record with no category. Both must
  // give an empty text under lbSGLB, not a missing entry, since at() throws when the label is
  // absent.
  const struct {
    const char* dtlNo;
    const char* text;
  } cases[] = {{"0", "粮食收购"}, {"1", "农产品收购"}, {"2", "废旧物资收购"}, {"3", ""}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dtlNo);
    desk::SessionState state;
    desk::IssuedInvoice invoice;
    invoice.Record.UserDTLNO = c.dtlNo;
    EXPECT_EQ(desk::ConfirmTexts(desk::InvoiceFamily::Purchase, state, invoice, false).at("lbSGLB"), Gbk(c.text));
  }
}

// The motor-vehicle invoice as its entry form builds it: every text in the
// record is padded with blanks to its field's width.
desk::IssuedInvoice FormVehicleInvoice(desk::SessionState& s, const std::string& buyer) {
  desk::VehicleFields f;
  f.Buyer = buyer;
  f.BuyerId = "110105198505051234";
  f.VehicleType = Gbk("轿车");
  f.Model = "ZX7160A";
  f.Origin = Gbk("北河");
  f.Conformity = "WAC123456789";
  f.Engine = "E12345678";
  f.Chassis = "LZX1234567890ABCD";
  f.Seats = "5";
  f.Drawer = Gbk("张三");
  // Typed in yuan as on the entry form, while TotalFen below holds the same amount in fen:
  // 11700000.
  f.Price = "117000";
  f.Rate = "17";
  f.Year = 2026;
  f.Month = 12;
  f.Day = 17;
  desk::IssuedInvoice v;
  // An empty text means that the fields were accepted. EXPECT is used because an ASSERT cannot
  // return from a function that returns a value.
  EXPECT_EQ(desk::FillVehicleRecord(f, false, v.Record), "");
  v.InvNo = s.invoice.CurInvNo = "00000501";
  v.InvCode = s.invoice.CurInvCode = "144001002123";
  v.TotalFen = s.invoice.InvTotalMoney = 11700000;
  v.AmountInWords = Gbk("壹拾壹万柒仟元整");
  v.DrawerName = Gbk("张三");
  v.PreviewTexts.PriceExclTax = "100000.00";
  v.PreviewTexts.VatAmount = "17000.00";
  s.taxpayer.TaxNo = "110105600000001";
  s.taxpayer.MachineNo = "000020260001";
  s.taxpayer.TaxpayerName = Gbk("示范商贸有限公司");
  s.taxpayer.LevyRate = desk::Decimal{17, 0};
  // EveryValueStandsOnTheRowOfItsCaption looks for this number in lbStationNo.
  s.taxpayer.StationNo = "285279488";
  s.taxpayer.TaxStationName = Gbk("北河市税务局");
  base::time::EncodeDate(2026, 12, 17, s.taxpayer.CurrUserMacTime.MacTime);
  return v;
}

// The vehicle preview showed the form's record with the blanks of its fields:
// the buyer "李明" as 200 bytes stretched the paper beyond a 1280 px screen.
TEST(FamilyPreviewTexts, VehicleTextsShowWhatWasTypedNotTheWidthOfItsField) {
  desk::SessionState state;
  const desk::IssuedInvoice invoice = FormVehicleInvoice(state, Gbk("李明"));
  // Guards the premise: if the form stopped padding, the comparisons below would pass without
  // showing that blanks are removed.
  ASSERT_GT(invoice.Record.Customer.size(), Gbk("李明").size()) << "the form's record is padded";
  const desk::LabelTexts t = desk::ConfirmTexts(desk::InvoiceFamily::MotorVehicle, state, invoice, false);
  // lbJKZM and lbSJDH were left untyped, so fields made up wholly of blanks have to come out
  // empty.
  const Texts confirm = {{"lbPayUser", "李明"},   {"lbPayUserID", "110105198505051234"},
                         {"lbCLLX", "轿车"},      {"lbCPXH", "ZX7160A"},
                         {"lbCDXX", "北河"},      {"lbHGZH", "WAC123456789"},
                         {"lbJKZM", ""},          {"lbSJDH", ""},
                         {"lbFDJH", "E12345678"}, {"lbCJH", "LZX1234567890ABCD"},
                         {"lbXCRS", "5"},         {"lbUserName", "张三"}};
  for (const auto& [label, text] : confirm) {
    SCOPED_TRACE(label);
    EXPECT_EQ(t.at(label), Gbk(text));
  }

  // The staged row keeps the identity number and the certificates padded as
  // the collector has them.
  desk::db::RowSet head, lines;
  // Seven columns and one cell for each, in the same order. The number and the two certificates
  // are padded to 20 bytes and the vehicle type to 40; String10 is nothing but blanks and has to
  // show as empty.
  head.SetColumns({"Invoice_Money", "Invoice_Type", "Customer", "CustomerID", "String9", "String10", "ToAddr"});
  head.AddCell(int64_t{11700000});
  head.AddCell(int64_t{1});
  head.AddCell(Gbk("李明"));
  head.AddCell(std::string("110105198505051234  "));
  head.AddCell(std::string("SJ1") + std::string(17, ' '));
  head.AddCell(std::string(20, ' '));
  head.AddCell(Gbk("轿车") + std::string(36, ' '));
  const desk::StagedTexts staged = desk::StagedInvoiceTexts(desk::InvoiceFamily::MotorVehicle,
                                                            desk::StagedFamilyRowsOf(head, lines), state, {}, false);
  EXPECT_EQ(staged.labels.at("lbPayUserID"), "110105198505051234");
  EXPECT_EQ(staged.labels.at("lbSJDH"), "SJ1");
  EXPECT_EQ(staged.labels.at("lbJKZM"), "");
  EXPECT_EQ(staged.labels.at("lbCLLX"), Gbk("轿车"));
}

// The motor-vehicle preview of the form's record on the screen it opens on,
// fitted to it as the program fits every dialog once it is shown.
class VehiclePreviewOnScreenTest : public k7test::StagedInvoiceTest {
 protected:
  void SetUp() override {
    StagedInvoiceTest::SetUp();
    desk::ui::SetCurrentPagePrinter(QString());
    base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kPdfPrinter, 1);
  }
  void TearDown() override { desk::ui::SetCurrentPagePrinter(QString()); }

  // Builds the preview for a buyer and lays it out as on a real screen. It may return null after
  // recording a failure, so callers assert on the result before using it.
  std::unique_ptr<QDialog> Shown(const std::string& buyer) {
    m_state.taxpayer.CurTradeType = 6;
    const desk::IssuedInvoice invoice = FormVehicleInvoice(m_state, buyer);
    std::unique_ptr<QDialog> window = desk::MakeInvoicePreview(6, m_dm, m_state, &invoice);
    EXPECT_NE(window, nullptr);
    if (!window) return window;
    // Shown before it is fitted, with events processed after each step, so that the layout has
    // settled and the sizes measured later are the final ones.
    window->show();
    QApplication::processEvents();
    desk::ui::FitWindowToScreen(*window);
    QApplication::processEvents();
    return window;
  }

  // The caption label on the paper that reads `caption`.
  static QLabel* Caption(const QWidget& paper, const char* caption) {
    // Captions are told from values by having no object name. Two captions with the same text are
    // recorded as a failure and the later one is returned; null means that none was found.
    QLabel* found = nullptr;
    for (QLabel* label : paper.findChildren<QLabel*>()) {
      if (label->objectName().isEmpty() && label->text() == U(caption)) {
        EXPECT_EQ(found, nullptr) << caption << " twice on the paper";
        found = label;
      }
    }
    return found;
  }

  desk::SessionState m_state;
};

// A 1280 px screen showed the preview 367 px high: the paper, as wide as the
// screen, got the scroll bar beneath it inside its own height and its last
// row (开票人) was cut. The paper is cut on a side only where the window
// already takes what the screen has on that side (less the room the preview
// leaves for its buttons and a window frame).
TEST_F(VehiclePreviewOnScreenTest, PaperWiderThanTheScreenIsNotAlsoCutAtItsFoot) {
  desk::ui::ScriptedUi quiet;
  // Each pass adds 13 characters of two bytes, so the loop ends after eight of them at 208 bytes.
  std::string longBuyer;
  while (longBuyer.size() < 200) longBuyer += Gbk("北河市东岸汽车贸易有限公司");
  for (const std::string& buyer : {Gbk("李明"), longBuyer}) {
    SCOPED_TRACE(buyer.size());
    std::unique_ptr<QDialog> window = Shown(buyer);
    ASSERT_NE(window, nullptr);
    auto* scroll = window->findChild<QScrollArea*>("PaperScroll");
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(window->screen(), nullptr);
    // Leaves out what the desktop reserves, such as a taskbar; the whole window, frame included,
    // has to fit inside it.
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << frame.width() << "x" << frame.height() << " on " << available.width() << "x" << available.height();
    const QWidget* paper = scroll->widget();
    const QWidget* view = scroll->viewport();
    if (buyer == longBuyer) {
      // Makes sure that the long name really forces a horizontal scroll bar, the case that used to
      // cost the paper its last row.
      ASSERT_GT(paper->width(), view->width()) << "a hundred characters are wider than the screen";
    }
    // Paper hidden at the foot is accepted only when the window can hardly grow. With 720 px
    // available the frame must be at least 570 px high, so a window of 367 px would fail.
    if (paper->height() > view->height()) {
      EXPECT_GE(frame.height(), available.height() - 150)
          << "paper " << paper->height() << " px high in a view of " << view->height();
    }
    // The same rule sideways with a smaller allowance: on 1280 px the frame must be at least 1230
    // px wide before the paper may be cut.
    if (paper->width() > view->width()) {
      EXPECT_GE(frame.width(), available.width() - 50)
          << "paper " << paper->width() << " px wide in a view of " << view->width();
    }
  }
}

// The tax office's code stood two rows below its caption, beside 开票人: on
// the paper every value stands on its caption's row, right of it.
TEST_F(VehiclePreviewOnScreenTest, EveryValueStandsOnTheRowOfItsCaption) {
  desk::ui::ScriptedUi quiet;
  std::unique_ptr<QDialog> window = Shown(Gbk("李明"));
  ASSERT_NE(window, nullptr);
  auto* scroll = window->findChild<QScrollArea*>("PaperScroll");
  ASSERT_NE(scroll, nullptr);
  const QWidget& paper = *scroll->widget();
  // Pairs of caption text and value name. One caption may serve two values, as 主管税务机关及代码 does for
  // the station's name and its code.
  const std::pair<const char*, const char*> values[] = {
      {"开票日期", "lbInvDate"},
      {"发票代码", "lbInvNo"},
      {"发票号码", "lbPrtInvNo"},
      {"机器编号", "lbMacNo"},
      {"税控码", "lbCheckCode"},
      {"购货单位(人)", "lbPayUser"},
      {"身份证号码/组织机构代码", "lbPayUserID"},
      {"车辆类型", "lbCLLX"},
      {"厂牌型号", "lbCPXH"},
      {"产地", "lbCDXX"},
      {"合格证号", "lbHGZH"},
      {"进口证明书号", "lbJKZM"},
      {"商检单号", "lbSJDH"},
      {"发动机号码", "lbFDJH"},
      {"车辆识别代号/车架号码", "lbCJH"},
      {"价税合计", "lbTransMoney"},
      {"小写", "lbMoney"},
      {"销货单位名称", "lbCompname"},
      {"电话", "lbTel"},
      {"纳税人识别号", "lbTaxNo"},
      {"账号", "lbAccount"},
      {"地址", "lbAddr"},
      {"开户银行", "lbBankInfo"},
      {"增值税税率或征收率", "lbZSL"},
      {"增值税税额", "lbZZS"},
      {"主管税务机关及代码", "lbStationName"},
      {"主管税务机关及代码", "lbStationNo"},
      {"不含税价", "lbBHSJ"},
      {"吨位", "lbDW"},
      {"限乘人数", "lbXCRS"},
      {"开票人", "lbUserName"},
  };
  for (const auto& [captionText, name] : values) {
    SCOPED_TRACE(std::string(captionText) + " " + name);
    const QLabel* caption = Caption(paper, captionText);
    const auto* value = paper.findChild<QLabel*>(name);
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(value, nullptr);
    // geometry() is relative to the parent widget, so the comparison below holds only while
    // caption and value sit in the same parent.
    const QRect c = caption->geometry();
    const QRect v = value->geometry();
    // The value's middle has to lie within the caption's height, which allows labels of different
    // heights: a caption at 100 to 119 accepts a value at 95 to 130, whose middle is 112.
    EXPECT_TRUE(c.top() <= v.center().y() && v.center().y() <= c.bottom())
        << "caption at y " << c.top() << "-" << c.bottom() << ", value at y " << v.top() << "-" << v.bottom();
    // Compares left edges, so the value has to start further right than its caption does.
    EXPECT_GT(v.left(), c.left());
  }
  EXPECT_EQ(window->findChild<QLabel*>("lbStationNo")->text(), "285279488");
}

// The purchase preview took the paper's breaks and size for a long name but
// was only as wide as its grid column, which a paper wider than the window
// (a 200-byte payer) narrows: "…润滑密封装置" where the paper prints
// "…润滑密封装置一". Every line of a name ends on the preview where it ends on
// the paper: the label is as wide as the widest line its paper prints.
// The purchase preview on the screen it opens on, fitted to it.
class PurchasePreviewOnScreenTest : public VehiclePreviewOnScreenTest {};

TEST_F(PurchasePreviewOnScreenTest, NameLinesEndAsOnThePaper) {
  desk::ui::ScriptedUi quiet;
  m_state.taxpayer.CurTradeType = 5;
  desk::IssuedInvoice invoice;
  kFamilies[0].fillRecord(m_state, invoice);
  // Set after fillRecord, which starts by replacing the whole invoice.
  invoice.TradeType = 5;
  // Two bytes, then four for each pass, reach 66 after sixteen passes. The seven characters added
  // next bring the name to exactly 80 bytes, which the assertion confirms before the layout is
  // tested.
  std::string name = Gbk("L1");
  while (name.size() < 66) name += Gbk("液压");
  name += Gbk("润滑密封装置一");
  ASSERT_EQ(name.size(), 80u);
  TrecordIn& r = invoice.Record;
  r.Lines = {Line("", "10000", "4", "100", "100", "套"), Line("", "10000", "4", "200", "200", "套")};
  // Assigned directly because name is already GBK, while Line converts its argument from UTF-8.
  r.Lines[0].ItemName = name;
  r.Lines[1].ItemName = name;
  r.LineCount = "2";
  r.Customer.clear();
  while (r.Customer.size() < 200) r.Customer += Gbk("北河商");
  // The loop stops at 204 bytes. Cutting to 200, an even number, leaves whole two-byte characters.
  // The long payer makes the paper wider than the window, which is what narrows the name column.
  r.Customer.resize(200);
  std::unique_ptr<QDialog> window = desk::MakeInvoicePreview(5, m_dm, m_state, &invoice);
  ASSERT_NE(window, nullptr);
  window->show();
  QApplication::processEvents();
  // Fitted into a fixed area and not the real screen, so the column is squeezed alike on every
  // machine.
  desk::ui::FitWindowInto(*window, QRect(0, 0, 1024, 728));
  QApplication::processEvents();
  for (const char* labelName : {"lbItem1", "lbItem2"}) {
    SCOPED_TRACE(labelName);
    const auto* label = window->findChild<QLabel*>(labelName);
    ASSERT_NE(label, nullptr);
    // The label carries the paper's line breaks as newlines, so each part is one printed line and
    // can be measured alone.
    const QStringList lines = label->text().split('\n');
    ASSERT_GE(lines.size(), 2) << "the paper prints the name on its lines";
    // The last character of the name is the one that used to be lost.
    EXPECT_TRUE(lines.back().endsWith(U("一"))) << lines.back().toStdString();
    // Measured in the label's own font, so the widths are those the label draws with. A line wider
    // than the contents area would wrap or be cut where the paper does not.
    const QFontMetrics metrics(label->font());
    for (const QString& line : lines) {
      EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width()) << line.toStdString();
    }
  }
}

}  // namespace
