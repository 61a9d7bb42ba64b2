#include "declare/ui/DeclareForms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

#include <filesystem>
#include <memory>

#include "PdfText.h"
#include "ScriptedDeclare.h"
#include "TempDir.h"
#include "core/ui/UiSeam.h"
#include "declare/DeclarationReport.h"
#include "print/ui/ReportPainter.h"

namespace {

using namespace desk;
using namespace k7test::declare;

void Save(QWidget& form, const char* name) {
  form.show();
  QApplication::processEvents();
  form.grab().save(QString::fromUtf8(SCREENSHOT_DIR) + "/" + name, "PNG");
}

void Fire(QWidget& form, const char* keys) {
  for (QShortcut* s : form.findChildren<QShortcut*>()) {
    if (s->key() == QKeySequence(QString::fromUtf8(keys))) {
      emit s->activated();
      return;
    }
  }
  ADD_FAILURE() << "no shortcut " << keys;
}

class DeclareFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dm = std::make_unique<TDm_Tax>(dir.Path().string() + "/", prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), db::kDbOk);
    state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
    state.taxpayer.CurrUserMacTime.CardNo = "1234567890ABCDEF";
    state.taxpayer.CurrUserMacTime.TaxNo = "91440300TEST";
    state.taxpayer.CurrUserMacTime.CompName = k7text::Gbk("测试商户");
    collector.clock = ToDateTime({2024, 3, 15});
    state.taxpayer.CurrUserMacTime.MacTime = collector.clock;
    deps.dm = m_dm.get();
    deps.state = &state;
    deps.business = &server;
    deps.uploader = &uploader;
    deps.loadUserMacInfo = [] { return true; };
    deps.openForm = [this](const std::string& name) {
      opened.push_back(name);
      return true;
    };
    deps.dataRoot = dir.Path().string();
    deps.collector = &collector;
    DeclareStore store(*m_dm);
    ASSERT_EQ(store.ReplacePeriodReport({"2024-02-01", "2024-03-14", 3, 1, 1, 12345, 500, 0,
                                         {{"01", k7text::Gbk("商业"), 12000, 500}}}),
              db::kDbOk);
  }

  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  SilentPrompts prompts;
  std::unique_ptr<TDm_Tax> m_dm;
  SessionState state;
  ScriptedCollector collector;
  ScriptedServer server{state.server};
  ScriptedUploader uploader;
  DeclareFormDeps deps;
  std::vector<std::string> opened;
};

TEST_F(DeclareFormsTest, HubShowsItsPeriodsAndTheHiddenCommandsFire) {
  ui::ScriptedUi script;
  TFrm_ReportTax form(deps);
  form.FormShow();
  auto* grid = form.findChild<QTableWidget*>("dxDBGrid1");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 3)->text(), "123.45");
  EXPECT_EQ(form.Flow().EndDate(), (Day{2024, 3, 14})) << "the collector's day minus one";
  Save(form, "FrmReportTax.png");
  Fire(form, "Alt+R");
  EXPECT_EQ(opened.back(), "TFrm_ControlOver");
  Fire(form, "Alt+F");  // no sub-accounts: its box
  ASSERT_FALSE(script.Messages().empty());
  EXPECT_EQ(script.Messages().back().text, k7text::Gbk("无分户数据可申报！"));
  form.findChild<QPushButton*>("BtnReportTax")->click();
  EXPECT_EQ(opened.back(), "TFrm_ReportAll");
  EXPECT_FALSE(DeclareHubFlow::CurrentModes().month);
  form.findChild<QPushButton*>("BtnReprotMonth")->click();
  EXPECT_TRUE(DeclareHubFlow::CurrentModes().month);
  form.findChild<QPushButton*>("BtnYanjiu")->click();
  EXPECT_EQ(opened.back(), "TFrm_InvInfo");
}

TEST_F(DeclareFormsTest, OtherFormsOpen) {
  ui::ScriptedUi script;
  DeclareHubFlow::CurrentModes() = {true, false};
  {
    TFrm_ReportAll form(deps);
    form.FormShow();
    Save(form, "FrmReportAll.png");
  }
  Settings(dir.Path().string()).Write(settings::kWXSys, 1);
  {
    TFrm_ReportDtl form(deps);
    Save(form, "FrmReportDtl.png");
    EXPECT_TRUE(form.findChild<QWidget*>("rdPC")->isVisible());
  }
  {
    TFrm_CheckCard form(deps);
    Save(form, "FrmCheckCard.png");
  }
  {
    TFrm_ControlOver form(deps);
    Save(form, "FrmControlOver.png");
  }
}

TEST_F(DeclareFormsTest, ReportPdfReadsBack) {
  DeclarationReportHead head{"91440300TEST", k7text::Gbk("测试商户"), "2024-02-01", "2024/03/14", "2024-03-15"};
  DeclareStore store(*m_dm);
  std::vector<PeriodReportRow> rows;
  ASSERT_EQ(store.PeriodReportsEndingOn("2024-03-14", rows), 1);
  const print::ReportLayout layout = print::LayoutReport(BuildDeclarationReport(head, rows));
  const QString pdf = QString::fromStdString((dir.Path() / "report.pdf").string());
  ASSERT_EQ(print::ui::WriteReportPdf(layout, pdf), PrintResult::Ok);
  QImage page(1169, 827, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    QPainter painter(&page);
    print::ui::PaintReportPage(painter, layout.pages[0], 100, 100, 0, 0);
  }
  page.save(QString::fromUtf8(SCREENSHOT_DIR) + "/PrtRepData.png", "PNG");
  if (std::string(PDFTOTEXT_PATH).empty() || std::string(PDFTOTEXT_PATH).find("NOTFOUND") != std::string::npos)
    GTEST_SKIP() << "no pdftotext";
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  for (const char* want : {"申报数据报表", "合计：1", "第1页", "123.45", "商业"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
}

}  // namespace
