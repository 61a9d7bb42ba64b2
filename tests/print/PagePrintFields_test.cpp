// Every page family's default layout against its print-stage preview: each
// text the preview shows is printed, the page is the family's paper, and the
// printed fields never run into each other.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>

#include <memory>
#include <string>
#include <vector>

#include "StagedInvoice.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "print/PrinterFunc.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

using base::text::Gbk;

using desk::ui::U;

// One family: the staged invoice's own columns and the paper it prints on.
struct PageCase {
  const char* name;
  int tradeType;
  const char* headSql;  // an UPDATE of the staged row, parameters in UTF-8
  std::vector<const char*> headParams;
  const char* lineSql;  // an UPDATE of the first staged line, or nullptr
  std::vector<const char*> lineParams;
  double widthMm;
  double lengthMm;
};

const PageCase kPages[] = {
    {"General",
     3,
     "UPDATE TempInvoice SET CustomerID = ?, String9 = ?, payee = ?, Memo1 = ?, Trade_Type = 3",
     {"餐饮", "服务业", "王收款", "午餐费用请于月底结清"},
     nullptr,
     {},
     210,
     139.7},
    // The small page used to leave out the trade name and the payee its
    // preview shows.
    {"SmallPage",
     13,
     "UPDATE TempInvoice SET CustomerID = ?, String9 = ?, payee = ?, Memo1 = ?, Trade_Type = 13",
     {"餐饮", "服务业", "王收款", "午餐费用请于月底结清"},
     nullptr,
     {},
     191,
     112},
    {"Purchase",
     5,
     "UPDATE TempInvoice SET UserDTLNO = '2', String10 = 'ID900001', CustomerID = ?, String9 = ?, payee = ?, "
     "Memo1 = ?, Trade_Type = 5",
     {"农户", "个人", "王收款", "收购小麦"},
     nullptr,
     {},
     210,
     139.7},
    {"ExportGoods",
     4,
     "UPDATE TempInvoice SET FromAddr = ?, ToAddr = ?, BZ = 'EUR', HTNo = 'HT2026', MYFS = 'CIF', "
     "RQ = '2024-05-01', YBF = 1250, CustomerID = ?, String9 = ?, payee = ?, Memo1 = ?, Trade_Type = 4",
     {"上海港", "鹿特丹", "外贸", "茶叶出口", "王收款", "整柜发运"},
     "UPDATE TempInvoice_Dtl SET Product_NO = 'MK-01' WHERE Item_NO = 0",
     {},
     241,
     177.8},
    {"MotorVehicle",
     6,
     "UPDATE TempInvoice SET Customer = ?, CustomerID = '110101199001011234', ToAddr = ?, FromAddr = ?, "
     "HTNo = ?, MYFS = 'HG789', String9 = 'SJ000001', String10 = 'JK000002', StationNO = '11010100', "
     "Trade_Type = 6",
     {"赵六", "越野车", "某牌ABC", "北河"},
     "UPDATE TempInvoice_Dtl SET DtlString1 = 'ENG123', DtlString2 = 'VIN456', DtlString3 = '1.5', "
     "DtlString4 = '5' WHERE Item_NO = 0",
     {},
     241,
     177.8},
    {"UsedCar",
     7,
     "UPDATE TempInvoice SET Memo1 = ?, String1 = ?, String2 = ?, String3 = '13800000001', "
     "CustomerID = '110101199001011234', ToAddr = ?, FromAddr = ?, String10 = '13900000002', "
     "MYFS = '110101198001011111', String14 = ?, String13 = 'DJ001', String12 = 'VIN789', String15 = ?, "
     "HTNo = ?, String9 = ?, Trade_Type = 7",
     {nullptr, "钱七", "北河市西路2号", "孙八", "北河市南路3号", "冀B54321", "小型轿车", "某牌XYZ", "北河车管所"},
     nullptr,
     {},
     241,
     177.8},
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

// The used car's memo packs the remark and the dealer's data in fixed widths.
std::string UsedCarMemo() {
  auto padded = [](const char* utf8, size_t width) {
    std::string s = Gbk(utf8);
    s.resize(width, ' ');
    return s;
  };
  return padded("车况良好", 80) + padded("北河拍卖行", 80) + padded("北河市东路1号", 40) + padded("110101999", 20) +
         padded("工行北河支行 6222", 50) + padded("010-5555", 20);
}

// Texts compared without blanks, dates in one spelling.
QString Normal(QString s) {
  s.remove(QRegularExpression("\\s"));
  s.replace(U("年"), "/").replace(U("月"), "/").remove(U("日")).replace('-', '/');
  return s;
}

struct PdfLine {
  QRectF box;
  QString text;
};

// The line boxes pdftotext finds on the first page, and the page's size in
// points.
std::vector<PdfLine> PdfLines(const QString& pdf, QSizeF& page) {
  QProcess p;
  p.start(PDFTOTEXT_PATH, {"-bbox-layout", "-enc", "UTF-8", pdf, "-"});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
  const QString xml = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpression pageRe("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
  const auto pm = pageRe.match(xml);
  if (pm.hasMatch()) page = {pm.captured(1).toDouble(), pm.captured(2).toDouble()};
  const QRegularExpression lineRe(
      "<line xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">(.*?)</line>",
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression wordRe("<word[^>]*>(.*?)</word>");
  std::vector<PdfLine> lines;
  for (auto it = lineRe.globalMatch(xml); it.hasNext();) {
    const auto m = it.next();
    PdfLine line;
    line.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
    const QString words = m.captured(5);
    for (auto w = wordRe.globalMatch(words); w.hasNext();) line.text += w.next().captured(1);
    lines.push_back(line);
  }
  return lines;
}

class PagePrintFieldsTest : public k7test::StagedInvoiceTest, public ::testing::WithParamInterface<PageCase> {
 protected:
  void SetUp() override {
    StagedInvoiceTest::SetUp();
    desk::ui::SetCurrentPagePrinter(QString());
    base::config::Settings(m_dir.Path().string()).Write(base::config::settings::kPdfPrinter, 1);
  }
  void TearDown() override { desk::ui::SetCurrentPagePrinter(QString()); }

  void Stage(const PageCase& c) {
    StageHead(1170000);
    StageLines({{"越野车配件", "套", 2.5, 4680, 1170000}, {"(以下空白)", "", 0, 0, 0}});
    desk::db::Params params;
    for (const char* p : c.headParams) params.emplace_back(p ? Gbk(p) : UsedCarMemo());
    Exec(c.headSql, params);
    if (c.lineSql) Exec(c.lineSql);
    m_state.taxpayer.CurTradeType = static_cast<uint8_t>(c.tradeType);
    m_state.taxpayer.LevyRate = desk::Decimal{17, 0};
    m_state.taxpayer.CompBank = Gbk("建行北河支行");
    m_state.taxpayer.CompAccount = "6227000011112222";
    m_state.taxpayer.CompAddr = Gbk("北河市北路4号");
    m_state.taxpayer.CompTel = "0311-6666";
    m_state.taxpayer.StationNo = "11010100";
    m_state.taxpayer.TaxStationName = Gbk("北河市国税局");
    m_state.invoice.TestInvoiceMode = true;
    m_state.invoice.PreviewPrintStage = true;
    m_state.invoice.VoidPreviewMode = false;
  }

  k7test::DataRoot m_root{m_dir.Path()};
  desk::SessionState m_state;
};

TEST_P(PagePrintFieldsTest, PrintsEveryFieldThePreviewShowsEachInALineOfItsOwn) {
  const PageCase& c = GetParam();
  Stage(c);
  std::unique_ptr<QDialog> preview;
  if (c.tradeType == 3 || c.tradeType == 13) {
    auto form = std::make_unique<desk::TFrm_ServPreviewZMTY>(m_dm, m_state);
    form->FormShow();
    preview = std::move(form);
  } else {
    preview = desk::MakeInvoicePreview(c.tradeType, m_dm, m_state);
    ASSERT_NE(preview, nullptr);
    static_cast<desk::TFrm_ServPreviewFamily*>(preview.get())->FormShow();
  }

  // What the preview shows on its paper: the data labels that hold a text.
  std::vector<QLabel*> shown;
  for (QLabel* label : preview->findChildren<QLabel*>()) {
    if (label->property("tag").toInt() == 255 || label->objectName() == "lbInfo") continue;
    if (!Normal(label->text()).isEmpty()) shown.push_back(label);
  }
  ASSERT_GT(shown.size(), 10u);

  desk::PageLayout layout;
  ASSERT_EQ(
      desk::LayoutInvoiceItems(m_dm, c.tradeType, {.curTradeType = c.tradeType, .isTestInvoiceMode = true}, layout),
      desk::PrintResult::Ok);
  EXPECT_DOUBLE_EQ(layout.pageWidthMm, c.widthMm);
  EXPECT_DOUBLE_EQ(layout.pageLengthMm, c.lengthMm);
  std::vector<QString> printed;
  for (const auto& t : layout.texts) printed.push_back(Normal(QString::fromStdString(base::text::GbkToUtf8(t.text))));
  for (QLabel* label : shown) {
    SCOPED_TRACE(label->objectName().toStdString() + " " + label->text().toStdString());
    // A label may join two neighbouring items (the trade name's two parts).
    bool found = false;
    for (size_t i = 0; i < printed.size() && !found; ++i) {
      found = printed[i].contains(Normal(label->text())) ||
              (i + 1 < printed.size() && (printed[i] + printed[i + 1]).contains(Normal(label->text())));
    }
    EXPECT_TRUE(found);
  }

  // The page as the print button sends it to the PDF printer.
  auto* combo = preview->findChild<QComboBox*>("ComboBox1");
  ASSERT_NE(combo, nullptr);
  combo->setCurrentIndex(combo->findText("PDF"));
  desk::ui::ScriptedUi ui;
  QString pdf;
  if (auto* general = dynamic_cast<desk::TFrm_ServPreviewZMTY*>(preview.get())) {
    general->BtnPrtClick();
    pdf = general->LastPdfPath();
  } else {
    auto* family = static_cast<desk::TFrm_ServPreviewFamily*>(preview.get());
    family->BtnPrtClick();
    pdf = family->LastPdfPath();
  }
  EXPECT_TRUE(ui.Messages().empty());
  ASSERT_TRUE(QFileInfo::exists(pdf));
  QSizeF page;
  const std::vector<PdfLine> lines = PdfLines(pdf, page);
  EXPECT_NEAR(page.width(), c.widthMm * 72 / 25.4, 1.5);
  EXPECT_NEAR(page.height(), c.lengthMm * 72 / 25.4, 1.5);

  // Every line box holds exactly one printed item, and every item that has
  // a text is a line of its own; no two line boxes touch.
  for (const auto& line : lines) {
    SCOPED_TRACE(line.text.toStdString());
    EXPECT_TRUE(std::find(printed.begin(), printed.end(), Normal(line.text)) != printed.end());
    EXPECT_TRUE(QRectF(QPointF(0, 0), page).contains(line.box));
  }
  for (const QString& text : printed) {
    if (text.isEmpty()) continue;
    SCOPED_TRACE(text.toStdString());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const PdfLine& l) { return Normal(l.text) == text; }));
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    for (size_t k = i + 1; k < lines.size(); ++k) {
      EXPECT_FALSE(lines[i].box.intersects(lines[k].box))
          << lines[i].text.toStdString() << " / " << lines[k].text.toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Families, PagePrintFieldsTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<PageCase>& info) { return info.param.name; });

// A line whose marks box was left empty holds the catalogue's product number;
// the marks cell prints and shows nothing for it, and typed marks as typed.
TEST_F(PagePrintFieldsTest, EmptyMarksCellPrintsEmpty) {
  Stage(kPages[3]);
  Exec("UPDATE TempInvoice_Dtl SET Product_NO = '00000000000000000002' WHERE Item_NO = 0");
  Exec("UPDATE TempInvoice_Dtl SET Product_NO = 'N/M' WHERE Item_NO = 1");
  desk::PageLayout layout;
  ASSERT_EQ(desk::LayoutInvoiceItems(m_dm, 4, {.curTradeType = 4}, layout), desk::PrintResult::Ok);
  std::vector<std::string> marks;
  for (const auto& t : layout.texts)
    if (t.field == "Product_NO") marks.push_back(t.text);
  EXPECT_EQ(marks, (std::vector<std::string>{"", "N/M"}));

  std::unique_ptr<QDialog> preview = desk::MakeInvoicePreview(4, m_dm, m_state);
  auto* form = static_cast<desk::TFrm_ServPreviewFamily*>(preview.get());
  form->FormShow();
  EXPECT_EQ(form->Label("LBPRODNO1")->text(), QString());
  EXPECT_EQ(form->Label("LBPRODNO2")->text(), "N/M");
}

}  // namespace
