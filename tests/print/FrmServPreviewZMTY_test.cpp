#include "print/ui/FrmServPreviewZMTY.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>

#include <filesystem>
#include <map>

#include <atomic>
#include <thread>
#include <utility>

#include "PreviewLabels.h"
#include "PtySink.h"
#include "RollPaper.h"
#include "StagedInvoice.h"
#include "TempDir.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "core/ui/QtGbk.h"
#include "port/PortMap.h"
#include "print/MicroPrinterPort.h"
#include "print/PrinterFunc.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;
using desk::ui::ScriptedUi;

using desk::ui::U;

// A data root of its own with a staged invoice, and a fresh session for the
// values every stage reads.
class PreviewTest : public k7test::StagedInvoiceTest {
 protected:
  void SetUp() override {
    StagedInvoiceTest::SetUp();
    desk::ui::SetCurrentPagePrinter(QString());
    // The PDF printer is offered only when the settings ask for it.
    base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kPdfPrinter, 1);
  }
  void TearDown() override { desk::ui::SetCurrentPagePrinter(QString()); }

  // The invoice the confirm stage is handed, and the session values beside it.
  void FillRecord() {
    m_invoice = desk::IssuedInvoice{};
    TrecordIn& r = m_invoice.Record;
    r.Customer = Gbk("北京某某有限公司") + std::string(180, ' ');
    r.CustomerID = Gbk("餐饮 ");
    r.String9 = Gbk(" 服务");
    r.LineCount = "1";
    r.Lines = {Line("咨询服务", "15", "1", "1234", "823", "h"), TInvoiceDTL{}};
    m_invoice.InvNo = m_state.invoice.CurInvNo = "00000501";
    m_invoice.TotalFen = m_state.invoice.InvTotalMoney = 1234;
    m_state.invoice.RegionTitle = Gbk("Zelmaro省北河市");
    m_state.taxpayer.TaxNo = "110101000000001";
    m_state.taxpayer.MachineNo = "000012345678901234";
    m_invoice.DrawerName = Gbk("李四");
    m_invoice.PayeeName = Gbk("张三");
    m_invoice.AmountInWords = Gbk("壹拾贰元叁角肆分");
    m_invoice.RemarkLines = {Gbk("备注一"), Gbk("备注二"), Gbk("备注三")};
    m_state.taxpayer.TaxpayerName = Gbk("北河市测试商贸有限公司");
    base::time::EncodeDateTime(2026, 12, 5, 9, 30, 0, m_state.taxpayer.CurrUserMacTime.MacTime);
  }

  static TInvoiceDTL Line(const char* name, const char* num, const char* dec, const char* moneyFen,
                          const char* priceFen, const char* unit) {
    TInvoiceDTL line;
    line.ItemName = Gbk(name);
    line.ItemNum = num;
    line.NumDec = dec;
    line.ItemMoney = moneyFen;
    line.ItemPrice = priceFen;
    line.ItemUnit = unit;
    return line;
  }

  void PrintStage() {
    m_state.invoice.PreviewPrintStage = true;
    m_state.invoice.VoidPreviewMode = false;
  }

  void SetNumPrice(int value) {
    ASSERT_TRUE(base::config::Settings(m_dir.Path().string() + "/").Write(base::config::settings::kNumPrice, value));
  }

  std::string StagedText(const char* column) {
    EXPECT_EQ(m_dm.OpenSQL(std::string("SELECT ") + column + " FROM TempInvoice"), 1);
    return desk::db::AsText(m_dm.Run_Query.At(0, size_t{0}));
  }

  static void PressEnter(QDialog& form) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
  }

  k7test::DataRoot m_root{m_dir.Path()};
  desk::SessionState m_state;
  desk::IssuedInvoice m_invoice;
};

TEST_F(PreviewTest, ConfirmStageShowsTheRecordToBeIssued) {
  FillRecord();
  m_invoice.TestMode = true;
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  const struct {
    const char* label;
    QString text;
  } expected[] = {
      {"lbItem1", U("咨询服务")},
      {"labNum1", "1.50"},
      {"labPrice1", "8.23"},
      {"LBUNIT1", "h"},
      {"lbMoney1", "12.34"},
      {"lbItem2", ""},
      {"lbTotalMoney", "12.34"},
      {"lbTransMoney", U("壹拾贰元叁角肆分")},
      {"lbPrtInvNo", "00000501"},
      {"lbPayUser1", U("北京某某有限公司")},
      {"lbPayUser2", ""},
      {"lbTradeName", U("餐饮服务")},
      {"lbTitle", U("Zelmaro省北河市国家税务局通用机打发票")},
      {"lbSTitle", U("Zelmaro北河市")},
      {"lbInvDate", "2026/12/05"},
      {"lbTaxNo", "110101000000001"},
      {"lbMacNo", "345678901234"},
      {"lbUserName", U("李四")},
      {"LbPayee", U("张三")},
      {"lbMark1", U("备注一")},
      {"lbmark2", U("备注二")},
      {"lbmark3", U("备注三")},
      {"lbCompname1", U("北河市测试商贸有限公司")},
      {"lbCompname2", ""},
      {"lbPrtTest1", U("测试票，不可报销！")},
      {"lbCheckCode", ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.label);
    ASSERT_NE(form.Label(e.label), nullptr);
    EXPECT_EQ(form.Label(e.label)->text(), e.text);
  }
  EXPECT_FALSE(form.BtnOk()->isHidden());
  EXPECT_TRUE(form.BtnPrt()->isHidden());
  EXPECT_FALSE(form.ComboBox1()->isHidden());
  EXPECT_NE(form.ComboBox1()->findText(desk::ui::kPdfPrinterName), -1);
}

// The confirm stage shows the invoice it is handed, even while the session
// still holds the values of another sale: its record, number, total, kind,
// drawer, payee, remarks and test mark are the invoice's.
TEST_F(PreviewTest, ConfirmStageShowsTheInvoiceHandedNotTheSessionsSale) {
  FillRecord();
  m_state.invoice.CurRecordIn = TrecordIn{};
  m_state.invoice.CurRecordIn.Customer = Gbk("另一家公司");
  m_state.invoice.CurRecordIn.LineCount = "1";
  m_state.invoice.CurRecordIn.Lines = {Line("别的商品", "2", "0", "99900", "49950", "t")};
  m_state.invoice.CurInvNo = "00000999";
  m_state.invoice.InvTotalMoney = 99900;
  m_state.invoice.RedInvoiceMode = true;
  m_state.invoice.TestInvoiceMode = true;
  m_state.invoice.DrawerName = Gbk("王五");
  m_state.invoice.PayeeName = Gbk("赵六");
  m_state.invoice.RemarkLines = {Gbk("别的备注"), "", ""};
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  const struct {
    const char* label;
    QString text;
  } expected[] = {
      {"lbItem1", U("咨询服务")}, {"lbMoney1", "12.34"},
      {"lbTotalMoney", "12.34"},  {"lbTransMoney", U("壹拾贰元叁角肆分")},
      {"lbPrtInvNo", "00000501"}, {"lbPayUser1", U("北京某某有限公司")},
      {"lbUserName", U("李四")},  {"LbPayee", U("张三")},
      {"lbMark1", U("备注一")},   {"lbPrtTest1", ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.label);
    EXPECT_EQ(form.Label(e.label)->text(), e.text);
  }
}

TEST_F(PreviewTest, QuantityTextsInTheConfirmStage) {
  const struct {
    const char* num;
    const char* dec;
    const char* text;
  } cases[] = {{"1", "0", "1.00"}, {"25", "1", "2.50"}, {"2125", "3", "2.125"}, {"1", "6", "0.00000100"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FillRecord();
    m_invoice.Record.Lines[0] = Line("纸", c.num, c.dec, "100", "100", "");
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    EXPECT_EQ(form.Label("labNum1")->text(), c.text);
  }
}

TEST_F(PreviewTest, QuantityTextsInThePrintStage) {
  const struct {
    double quantity;
    const char* text;
  } cases[] = {{1, "1.00"}, {2.5, "2.50"}, {2.125, "2.125"}, {0.000001, "0.00000100"}};
  PrintStage();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    StageHead(100);
    StageLines({{"纸", "张", c.quantity, 1, 100}});
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    EXPECT_EQ(form.Label("labNum1")->text(), c.text);
  }
}

// A line without an amount (the "(以下空白)" filler) shows its name alone.
TEST_F(PreviewTest, LineWithoutAmountShowsItsNameOnly) {
  for (bool isPrintStage : {false, true}) {
    SCOPED_TRACE(isPrintStage);
    m_state.invoice.PreviewPrintStage = isPrintStage;
    FillRecord();
    m_invoice.Record.LineCount = "2";
    m_invoice.Record.Lines[1] = Line("(以下空白)", "1", "0", "0", "100", "h");
    StageDefault();
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    const int line = isPrintStage ? 3 : 2;
    const QString n = QString::number(line);
    EXPECT_EQ(form.Label("lbItem" + n)->text(), U("(以下空白)"));
    for (const char* name : {"labNum", "labPrice", "LBUNIT", "lbMoney"}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(form.Label(name + n)->text().isEmpty());
    }
  }
}

TEST_F(PreviewTest, DiscountShownOnTheSecondLine) {
  const struct {
    bool isRed;
    const char* amount;
    const char* money1;
  } cases[] = {{false, "-10", "100.00"}, {true, "10", "-100.00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.isRed);
    FillRecord();
    m_invoice.RedLetter = c.isRed;
    m_invoice.Record.Lines[0] = Line("会议服务", "1", "0", "10000", "10000", "");
    m_invoice.Record.Lines[0].Discount = "1000";
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    EXPECT_EQ(form.Label("lbMoney1")->text(), c.money1);
    EXPECT_EQ(form.Label("lbItem2")->text(), U("折扣"));
    EXPECT_EQ(form.Label("labNum2")->text(), "0.90");
    EXPECT_EQ(form.Label("labPrice2")->text(), c.amount);
    EXPECT_EQ(form.Label("lbMoney2")->text(), c.amount);
  }
}

// [Login] NumPrice swaps the two column captions; the print stage leaves them
// in the staged row for the page layout.
TEST_F(PreviewTest, NumPriceSwapsTheColumnCaptions) {
  const struct {
    int numPrice;
    const char* number;
    const char* price;
  } cases[] = {{0, "数量", "单价"}, {1, "单价", "数量"}};
  for (const auto& c : cases) {
    for (bool isPrintStage : {false, true}) {
      SCOPED_TRACE(std::to_string(c.numPrice) + (isPrintStage ? " print" : " confirm"));
      SetNumPrice(c.numPrice);
      FillRecord();
      StageDefault();
      m_state.invoice.PreviewPrintStage = isPrintStage;
      desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
      form.SetInvoiceToConfirm(m_invoice);
      form.FormShow();
      EXPECT_EQ(form.Label("lbNumber")->text(), U(c.number));
      EXPECT_EQ(form.Label("lbPrice")->text(), U(c.price));
      if (isPrintStage) {
        EXPECT_EQ(StagedText("String8"), Gbk(c.number));
        EXPECT_EQ(StagedText("String3"), Gbk(c.price));
      }
    }
  }
}

// The preview shows the payer, the taxpayer and a line's name as the page
// prints them, in both stages: whole, in the page's lines (a 200-byte payer,
// an 80-byte name); the staged row keeps the two name lines of 40 and 55
// bytes that the layouts printing those columns take.
TEST_F(PreviewTest, NamesShowWholeInThePagesLines) {
  const std::string zh = Gbk("中");
  std::string payer = std::string(39, 'A');
  while (payer.size() + zh.size() <= 200) payer += zh;
  std::string name;
  for (int i = 0; i < 40; ++i) name += Gbk(i % 2 == 0 ? "甲" : "乙");
  const std::string compName = std::string(30, 'C') + Gbk("北河市测试商贸有限公司");
  for (const int tradeType : {3, 13}) {
    for (bool isPrintStage : {false, true}) {
      SCOPED_TRACE(std::to_string(tradeType) + (isPrintStage ? " print" : " confirm"));
      ScriptedUi script;
      FillRecord();
      m_invoice.Record.Customer = payer;
      m_invoice.Record.Lines[0].ItemName = name;
      m_state.taxpayer.TaxpayerName = compName;
      m_state.taxpayer.CurTradeType = static_cast<uint8_t>(tradeType);
      StageDefault();
      Exec("UPDATE TempInvoice SET Customer = ?, Comp_Name = ?", {payer, compName});
      Exec("UPDATE TempInvoice_Dtl SET ItemCName = ? WHERE Item_NO = 0", {name});
      m_state.invoice.PreviewPrintStage = isPrintStage;
      desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
      form.SetInvoiceToConfirm(m_invoice);
      form.FormShow();
      for (const auto& m : script.Messages()) ADD_FAILURE() << base::text::GbkToUtf8(m.text);
      // What the page prints of each, line by line.
      std::map<std::string, std::string> printed;
      desk::PageLayout layout;
      ASSERT_EQ(desk::LayoutInvoiceItems(m_dm, tradeType, {.curTradeType = tradeType}, layout), desk::PrintResult::Ok);
      for (const auto& t : layout.texts) {
        std::string& lines = printed[t.field];
        if (t.field == "ItemCName" && lines.size() >= name.size()) continue;  // the second line's name
        lines += (lines.empty() ? "" : "\n") + t.text;
      }
      ASSERT_EQ(printed["Customer"].find('\n') != std::string::npos, tradeType == 13) << "the 13 page wraps it";
      EXPECT_EQ(form.Label("lbPayUser1")->text(), desk::ui::GbkToQString(printed["Customer"]));
      EXPECT_EQ(form.Label("lbPayUser2")->text(), "");
      EXPECT_EQ(form.Label("lbCompname1")->text(), desk::ui::GbkToQString(printed["Comp_Name"]));
      EXPECT_EQ(form.Label("lbItem1")->text(), desk::ui::GbkToQString(printed["ItemCName"]));
      EXPECT_LT(form.Label("lbPayUser1")->font().pointSizeF(), form.Label("lbPrtInvNo")->font().pointSizeF())
          << "set smaller as on paper";
      if (isPrintStage) {
        EXPECT_EQ(StagedText("String1"), payer.substr(0, 41));
        EXPECT_EQ(StagedText("String2"), payer.substr(41, 56)) << "55 bytes and the rest of a character";
      }
    }
  }
}

// A value the print setup's narrowed item cannot hold even at the smallest
// size is told at the preview, naming the item and what it leaves off, in the
// confirm stage before anything is issued; the preview shows what prints.
TEST_F(PreviewTest, ValueTheNarrowedItemCannotHoldIsToldAtThePreview) {
  std::string payer;
  for (int i = 0; i < 100; ++i) payer += Gbk(i < 50 ? "北" : "南");
  FillRecord();
  m_invoice.Record.Customer = payer;
  m_state.taxpayer.CurTradeType = 3;
  Exec("UPDATE PrintItemInfo SET FieldWidth = 20 WHERE TradeType = 3 AND FieldName = 'Customer'");
  ScriptedUi script;
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  ASSERT_EQ(script.Messages().size(), 1u);
  const std::string told = base::text::GbkToUtf8(script.Messages()[0].text);
  EXPECT_NE(told.find("付款单位"), std::string::npos) << told;
  EXPECT_NE(told.find("南南南"), std::string::npos) << "what is left off: " << told;
  EXPECT_EQ(script.Messages()[0].icon, desk::ui::Icon::Warning);
  std::string shown = desk::ui::QStringToGbk(form.Label("lbPayUser1")->text());
  std::erase(shown, '\n');
  EXPECT_EQ(payer.rfind(shown, 0), 0u) << "the head that prints";
  EXPECT_LT(shown.size(), payer.size());
}

TEST_F(PreviewTest, PrintStageShowsAndPreparesTheStagedInvoice) {
  PrintStage();
  StageDefault();
  Exec("UPDATE TempInvoice SET payee = ?, CustomerID = ?, String9 = ?, Memo1 = ?",
       {Gbk("王五"), Gbk("餐饮"), Gbk("服务"), std::string(80, 'm') + Gbk("午餐")});
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  const struct {
    const char* label;
    QString text;
  } expected[] = {
      {"lbItem1", U("餐费")},
      {"labNum1", "2.50"},
      {"labPrice1", "40.00"},
      {"LBUNIT1", U("份")},
      {"lbMoney1", "100.00"},
      {"lbItem2", U("饮料")},
      {"labNum2", "3.00"},
      {"lbMoney2", "25.50"},
      {"lbInvDate", "2024/05/06"},
      {"lbCheckCode", "12345678901234567890"},
      {"lbTransMoney", U("壹佰贰拾伍元伍角")},
      {"lbTotalMoney", "125.50"},
      {"lbPrtInvNo", "00001234"},
      {"lbMacNo", "112233445566"},
      {"lbUserName", U("张三")},
      {"LbPayee", U("王五")},
      {"lbTradeName", U("餐饮服务")},
      {"lbPayUser1", U("北京某某商贸有限公司")},
      {"lbCompname1", U("上海示例餐饮有限公司")},
      {"lbTaxNo", "310101123456789"},
      {"lbMark1", QString(80, 'm')},
      {"lbmark2", U("午餐")},
      {"lbmark3", ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.label);
    EXPECT_EQ(form.Label(e.label)->text(), e.text);
  }
  EXPECT_EQ(StagedText("String11"), std::string(80, 'm'));
  EXPECT_EQ(StagedText("String12"), Gbk("午餐"));
  EXPECT_EQ(StagedText("String4"), Gbk("上海示例餐饮有限公司"));
  EXPECT_FALSE(form.BtnPrt()->isHidden());
  EXPECT_FALSE(form.BtnClose()->isHidden());
  EXPECT_TRUE(form.BtnOk()->isHidden());
}

TEST_F(PreviewTest, VoidStageAcceptsWithoutPaperConfirmation) {
  StageDefault();
  m_state.invoice.PreviewPrintStage = true;
  m_state.invoice.VoidPreviewMode = true;
  ScriptedUi ui;
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  EXPECT_FALSE(form.Label("lbFeipiao")->isHidden());
  EXPECT_TRUE(form.ComboBox1()->isHidden());
  EXPECT_TRUE(form.Label("Label4")->isHidden());
  EXPECT_TRUE(form.BtnPrt()->isHidden());
  EXPECT_EQ(form.Label("lbPrtInvNo")->text(), "00001234");
  form.btnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(ui.FormsShown().empty());
  EXPECT_TRUE(ui.Messages().empty());
}

// The invoice's title is the same whether it is about to be issued, voided
// or printed again, and names the region's bureau once.
TEST_F(PreviewTest, TitlesAreTheSameInEveryStageAndNameTheBureauOnce) {
  FillRecord();
  StageDefault();
  // As the current roll's code sets it: the region's office.
  m_state.invoice.RegionTitle = Gbk("Zelmaro省澜川市税务局");
  for (const char* stage : {"confirm", "void", "print"}) {
    SCOPED_TRACE(stage);
    m_state.invoice.PreviewPrintStage = std::string(stage) != "confirm";
    m_state.invoice.VoidPreviewMode = std::string(stage) == "void";
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    EXPECT_EQ(form.Label("lbTitle")->text(), U("Zelmaro省澜川市国家税务局通用机打发票"));
    EXPECT_EQ(form.Label("lbSTitle")->text(), U("Zelmaro澜川市税务局"));
  }
}

TEST_F(PreviewTest, RollPrinterOffersNoPrinterList) {
  FillRecord();
  m_state.printer.UseRollPrinter = 1;
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  EXPECT_TRUE(form.ComboBox1()->isHidden());
  EXPECT_EQ(form.Label("Label4")->text(), U("您将要往微型票据打印机发送数据！"));
}

// With a roll printer the preview shows the roll's own lines, where the
// payer, the taxpayer and the item's name read whole, and the roll prints
// each of them whole too, for the longest values their boxes take, on the
// 76 mm roll of trade types 0, 1, 2 and 12 and the 57 mm roll of 11 and 14.
// The roll used to cut the payer after its second line and the taxpayer
// after theirs.
TEST_F(PreviewTest, RollPrintsThePayerAndTaxpayerWholeAsThePreviewShowsThem) {
  // An odd lead so that the roll's cuts fall inside a character.
  std::string payer = "A";
  while (payer.size() + 2 <= 200) payer += Gbk(payer.size() % 4 == 1 ? "付" : "款");
  payer += "Z";
  std::string compName = "B";
  while (compName.size() + 2 <= 200) compName += Gbk(compName.size() % 4 == 1 ? "纳" : "税");
  compName += "Y";
  std::string name;
  for (int i = 0; i < 40; ++i) name += Gbk(i % 2 == 0 ? "甲" : "乙");
  ASSERT_EQ(payer.size(), 200u);
  ASSERT_EQ(compName.size(), 200u);
  const struct {
    int tradeType;
    int kind;
    bool isNarrow;
  } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {12, 4, false}, {11, 3, true}, {14, 5, true}};
  // A text as the clerk reads it off the paper: the lines joined, the blanks
  // taken out.
  const auto read = [](const std::string& gbk) {
    std::string text = base::text::GbkToUtf8(gbk);
    std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\r' || ch == '\n' || ch == '\t'; });
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tradeType);
    ScriptedUi script;
    FillRecord();
    m_invoice.TradeType = c.tradeType;
    m_invoice.Record.Customer = payer + std::string(20, ' ');
    m_invoice.Record.Lines[0].ItemName = name;
    m_state.taxpayer.TaxpayerName = compName;
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.tradeType);
    m_state.printer.UseRollPrinter = 1;
    m_state.printer.RollPaperKind = c.kind;
    StageDefault();
    // The staged row as the store leaves it: the payer filled to its width.
    Exec("UPDATE TempInvoice SET Customer = ?, Comp_Name = ?", {payer + std::string(20, ' '), compName});
    Exec("UPDATE TempInvoice_Dtl SET ItemCName = ? WHERE Item_NO = 0", {name});
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    EXPECT_TRUE(script.Messages().empty());
    std::string shownGbk;
    for (const std::string& line : k7test::PreviewRollPaper(form)) shownGbk += line + "\n";
    ASSERT_FALSE(shownGbk.empty()) << "the roll's paper is shown";
    const std::string shown = read(shownGbk);

    desk::RollPrinterValues roll;
    roll.RollPaperKind = c.kind;
    roll.PrintPortSetting = "COM3";
    k7test::PtySink sink;
    base::port::SetPortDevice(3, sink.SlavePath());
    desk::PrintResult result = desk::PrintResult::Ok;
    std::atomic<bool> isDone = false;
    std::thread printer([&] {
      result = desk::PrintRollInvoice(m_dm, roll, c.isNarrow);
      isDone = true;
    });
    // Everything the printer is sent, however slowly it comes.
    std::string bytes;
    for (;;) {
      const bool wasDone = isDone;
      const std::string more = sink.Read(1, 100);
      bytes += more;
      if (more.empty() && wasDone) break;
    }
    printer.join();
    base::port::SetPortDevice(3, "");
    ASSERT_EQ(result, desk::PrintResult::Ok);
    const std::string paper = read(bytes);
    for (const std::string& value : {payer, compName, name}) {
      EXPECT_NE(shown.find(read(value)), std::string::npos) << "the preview shows it whole: " << read(value);
      EXPECT_NE(paper.find(read(value)), std::string::npos) << "the roll prints it whole: " << read(value);
    }
  }
}

// The roll sets its text a byte a column, a double-byte character in two;
// the preview shows its lines so, whatever widths the screen's faces give
// the glyphs: the captions' line ends a column after the amounts' line of one
// byte less, as on the roll. The preview used to set the lines as the faces
// draw them, its ideographs narrower than two columns of figures, so that
// "金额" stood left of the amounts it heads.
TEST_F(PreviewTest, RollPreviewSetsEachByteInAColumnAsTheRollDoes) {
  FillRecord();
  m_invoice.TradeType = 0;
  m_state.taxpayer.CurTradeType = 0;
  m_state.printer.UseRollPrinter = 1;
  m_state.printer.RollPaperKind = 0;
  StageDefault();
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  auto* paper = form.findChild<QLabel*>("RollPaper");
  ASSERT_NE(paper, nullptr);
  const QStringList lines = paper->text().split('\n');
  // The captions' line and the amounts' line below it.
  qsizetype captions = -1;
  for (qsizetype i = 0; i < lines.size() && captions < 0; ++i) {
    if (lines[i].contains(U("金额"))) captions = i;
  }
  ASSERT_GE(captions, 0) << paper->text().toStdString();
  qsizetype amounts = -1;
  for (qsizetype i = captions + 1; i < lines.size() && amounts < 0; ++i) {
    if (lines[i].trimmed().endsWith(U(".34"))) amounts = i;
  }
  ASSERT_GE(amounts, 0) << paper->text().toStdString();
  const auto bytes = [](const QString& line) { return desk::ui::QStringToGbk(line).size(); };
  ASSERT_EQ(bytes(lines[captions]), bytes(lines[amounts]) + 1) << "the roll's own lines";

  paper->resize(paper->sizeHint());
  const QImage image = paper->grab().toImage();
  const QFontMetrics metrics(paper->font());
  const int top = paper->contentsRect().top() + paper->margin();
  // The right end of the ink of paper line `index`.
  const auto inkEnd = [&](qsizetype index) {
    int end = -1;
    const int from = top + static_cast<int>(index) * metrics.lineSpacing();
    for (int y = from; y < from + metrics.lineSpacing() && y < image.height(); ++y) {
      for (int x = 0; x < image.width() - 2; ++x) {
        if (qGray(image.pixel(x, y)) < 128) end = std::max(end, x);
      }
    }
    return end;
  };
  // A column is as wide as the widest glyph of the paper needs within the
  // columns its character takes; each character stands in its own columns.
  int cell = std::max(1, metrics.horizontalAdvance('0'));
  for (const QChar ch : paper->text()) {
    if (ch == '\n') continue;
    const int columns = ch.unicode() < 0x80 ? 1 : 2;
    cell = std::max(cell, (metrics.horizontalAdvance(ch) + columns - 1) / columns);
  }
  const int left = paper->contentsRect().left() + paper->margin();
  // The ink of a line ends inside the columns of its last character, the
  // captions' one column to the right of the amounts' as on the roll.
  for (const qsizetype index : {captions, amounts}) {
    QString line = lines[index];
    while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
    const int columns = static_cast<int>(bytes(line));
    const int last = line.back().unicode() < 0x80 ? 1 : 2;
    const int end = inkEnd(index);
    EXPECT_GE(end, left + (columns - last) * cell - 1)
        << "line " << index << " ends left of its last column; a column is " << cell;
    EXPECT_LE(end, left + columns * cell + 1)
        << "line " << index << " ends right of its last column; a column is " << cell;
  }
}

// Enter never accepts in the stages that lead to an issue or a void.
TEST_F(PreviewTest, EnterDoesNothingInConfirmAndVoidStages) {
  for (bool voidStage : {false, true}) {
    SCOPED_TRACE(voidStage);
    FillRecord();
    StageDefault();
    m_state.invoice.PreviewPrintStage = voidStage;
    m_state.invoice.VoidPreviewMode = voidStage;
    m_state.taxpayer.CurTradeType = 13;
    ScriptedUi ui;
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    form.setResult(-1);
    PressEnter(form);
    EXPECT_EQ(form.result(), -1);
    EXPECT_TRUE(ui.FormsShown().empty());
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "PDF"));
  }
}

TEST_F(PreviewTest, OkNeedsThePaperConfirmation) {
  const struct {
    int paperAnswer;
    int expected;
    QString current;
  } cases[] = {{QDialog::Rejected, -1, ""}, {QDialog::Accepted, QDialog::Accepted, "PDF"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paperAnswer);
    FillRecord();
    desk::ui::SetCurrentPagePrinter(QString());
    ScriptedUi ui;
    ui.QueueForm([&](QDialog&) { return c.paperAnswer; });
    desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
    form.SetInvoiceToConfirm(m_invoice);
    form.FormShow();
    form.ComboBox1()->setCurrentIndex(form.ComboBox1()->findText("PDF"));
    form.setResult(-1);
    form.btnOKClick();
    EXPECT_EQ(form.result(), c.expected);
    EXPECT_EQ(ui.FormsShown().size(), 1u);
    if (c.expected == QDialog::Accepted) {
      EXPECT_EQ(desk::ui::CurrentPagePrinter(m_dir.Path().string()), c.current);
    }
  }
}

// Enter in the print stage prints (the PDF printer writes the file), and the
// file carries the invoice.
TEST_F(PreviewTest, PrintStageWritesThePdf) {
  PrintStage();
  StageDefault();
  m_state.taxpayer.CurTradeType = 13;
  ScriptedUi ui;
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  form.ComboBox1()->setCurrentIndex(form.ComboBox1()->findText("PDF"));
  form.setResult(-1);
  PressEnter(form);
  EXPECT_TRUE(ui.Messages().empty());
  EXPECT_EQ(form.Label("lbInfo")->text(), U("发票打印成功！"));
  EXPECT_EQ(form.result(), QDialog::Rejected);
  const QString pdf = QString::fromStdString((m_dir.Path() / "PDF" / "012345678901-00001234.pdf").string());
  EXPECT_EQ(form.LastPdfPath(), pdf);
  ASSERT_TRUE(QFileInfo::exists(pdf));
  EXPECT_EQ(desk::ui::CurrentPagePrinter(m_dir.Path().string()), "PDF");

  QProcess toText;
  toText.start(PDFTOTEXT_PATH, {"-enc", "UTF-8", pdf, "-"});
  ASSERT_TRUE(toText.waitForFinished(30000));
  ASSERT_EQ(toText.exitCode(), 0);
  const QString text = QString::fromUtf8(toText.readAllStandardOutput());
  for (const char* expected : {"00001234", "北京某某商贸有限公司", "餐费"}) {
    SCOPED_TRACE(expected);
    EXPECT_TRUE(text.contains(U(expected))) << text.toStdString();
  }
}

TEST_F(PreviewTest, NoLayoutForTheTradeTypeLeavesOnlyCancel) {
  PrintStage();
  StageDefault();
  m_state.taxpayer.CurTradeType = 13;
  Exec("DELETE FROM PrintInfo WHERE TradeTYpe = 13");
  ScriptedUi ui;
  ui.QueueAnswer(desk::ui::Answer::Ok);
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  form.ComboBox1()->setCurrentIndex(form.ComboBox1()->findText("PDF"));
  form.setResult(-1);
  form.BtnPrtClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, Gbk("未设置该行业的发票打印参数，请设置后再打印！"));
  EXPECT_EQ(ui.Messages()[0].caption, Gbk("温馨提示"));
  EXPECT_EQ(ui.Messages()[0].icon, desk::ui::Icon::Warning);
  EXPECT_FALSE(form.BtnPrt()->isEnabled());
  EXPECT_TRUE(form.BtnClose()->isEnabled());
  EXPECT_EQ(form.result(), -1);
  EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "PDF" / "012345678901-00001234.pdf"));
  // With BtnPrt disabled, Enter now means Cancel.
  PressEnter(form);
  EXPECT_EQ(form.result(), QDialog::Rejected);
}

// A print that fails is shown as failed and never as printed.
TEST_F(PreviewTest, FailedPrintIsShownAndNotReportedAsPrinted) {
  PrintStage();
  StageDefault();
  m_state.taxpayer.CurTradeType = 13;
  ScriptedUi ui;
  ui.QueueAnswer(desk::ui::Answer::Ok);
  desk::TFrm_ServPreviewZMTY form(m_dm, m_state);
  form.SetInvoiceToConfirm(m_invoice);
  form.FormShow();
  form.ComboBox1()->setCurrentIndex(form.ComboBox1()->findText("PDF"));
  // The staged invoice vanishes between showing and printing.
  Exec("DELETE FROM TempInvoice");
  form.setResult(-1);
  form.BtnPrtClick();
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, desk::PrintResultText(desk::PrintResult::NoStagedInvoice));
  EXPECT_NE(form.Label("lbInfo")->text(), U("发票打印成功！"));
  EXPECT_EQ(form.result(), -1);
  EXPECT_TRUE(form.BtnClose()->isEnabled());
}

}  // namespace
