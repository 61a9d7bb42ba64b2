// The batch form over the workstation's own parts: prepared invoices
// imported from a file, issued one after another on the collector
// simulator, stored in both databases and printed by the PDF printer, every
// box answered through the seam.

#include <gtest/gtest.h>

#include "BoxRecorder.h"
#include "GridFit.h"
#include "TestPicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QFile>
#include <QSpinBox>
#include <QTableWidget>

#include <fstream>
#include <initializer_list>
#include <utility>

#include <xlsxwriter.h>
#include <set>

#include "PdfText.h"
#include "SimSessionFixture.h"
#include "StagedInvoice.h"
#include "core/CardTaxIndex.h"
#include "core/Money.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "data/BatchInvStore.h"
#include "data/InvoiceStore.h"
#include "batch/BatchIssue.h"
#include "issue/CollectorIssuer.h"
#include "batch/ui/FrmBatchInv.h"
#include "print/ui/PrinterChoice.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "session/ui/SeamSessionUi.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::Answer;
using desk::ui::ScriptedUi;

constexpr uint8_t kWriteRecordCmd = 0x80;
constexpr uint8_t kGetInvByNoCmd = 0x42;

class NoUpload : public desk::InvoiceUploader {
 public:
  int UploadInvoices() override {
    ++uploads;
    return 0;
  }
  int uploads = 0;
};

class BatchOnFormTest : public k7test::SimSessionTest<desk::ui::SeamSessionUi> {
 protected:
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    ASSERT_NO_FATAL_FAILURE(OpenSession(m_timeOutMs));
    m_state.taxpayer.ProductNoWidth = 6;
    m_state.taxpayer.InvLineCount = 6;
    ui::SetCurrentPagePrinter(ui::kPdfPrinterName);
    Settings(m_dataRoot).Write(settings::kPdfPrinter, 1);
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    m_session->LoadCurInvNo();
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex, ItemCName From Tax_Item"), 2);
    m_taxItem = db::AsText(m_dm->Run_Query.At(0, 0));
    m_otherTaxItem = db::AsText(m_dm->Run_Query.At(1, 0));
    m_otherTaxName = db::AsText(m_dm->Run_Query.At(1, 1));
    ASSERT_GE(m_dm->ExeSQL("INSERT INTO Product_Item (Product_NO, Product_Name, Prod_Unit, TaxItemIndex) "
                           "VALUES ('000001', ?, ?, ?)",
                           {Gbk("餐费"), Gbk("份"), m_taxItem}),
              0);
  }

  // `count` invoices: every third one has a second line under the other
  // tax item's own name, and the payer names the invoice's place.
  std::string BatchFile(int count) {
    std::string file;
    for (int i = 1; i <= count; ++i) {
      file +=
          Gbk("餐饮业\t付款单位" + std::to_string(i) + "\t张三\t李四\t\t餐费\t" + std::to_string(10 + i) + "\t2\t份");
      if (i % 3 == 0) file += "\t\t" + m_otherTaxName + "\t1.5\t3\t" + Gbk("次");
      file += "\r\n";
    }
    const std::string path = m_dataRoot + "batch.txt";
    std::ofstream(path, std::ios::binary) << file;
    return path;
  }

  // The same invoices in the first worksheet of a workbook.
  std::string BatchWorkbook(int count) {
    const std::string path = m_dataRoot + "batch.xlsx";
    lxw_workbook* workbook = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
    for (int i = 0; i < count; ++i) {
      const auto r = static_cast<lxw_row_t>(i);
      const std::string payer = "付款单位" + std::to_string(i + 1);
      for (const auto& [col, text] : std::initializer_list<std::pair<lxw_col_t, const char*>>{
               {0, "餐饮业"}, {1, payer.c_str()}, {2, "张三"}, {3, "李四"}, {5, "餐费"}, {8, "份"}})
        worksheet_write_string(sheet, r, col, text, nullptr);
      worksheet_write_number(sheet, r, 6, 11 + i, nullptr);
      worksheet_write_number(sheet, r, 7, 2, nullptr);
    }
    EXPECT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    return path;
  }

  std::unique_ptr<desk::TFrm_BatchInv> Show(const std::string& file = {}) {
    desk::FormServices services;
    services.Dm = m_dm.get();
    services.State = &m_state;
    services.DataRoot = m_dataRoot;
    services.Session = m_session.get();
    services.Store = m_store.get();
    services.SessionBoxes = &m_boxes;
    services.Uploader = &m_uploader;
    auto form = std::make_unique<desk::TFrm_BatchInv>(services);
    form->SetWriteTimeOut(m_writeTimeOutMs);
    form->SetPauses(0, 0);
    form->SetChooseFile([file](const QString&, const QString&) { return QString::fromStdString(file); });
    form->show();
    return form;
  }

  // Imports `count` invoices and marks them all.
  std::unique_ptr<desk::TFrm_BatchInv> ShowImported(ScriptedUi& script, int count) {
    auto form = Show(BatchFile(count));
    script.QueueAnswer(Answer::Yes);  // "确认要导入新的发票数据文件吗？？？"
    script.QueueAnswer(Answer::Ok);   // "数据保存成功！共导出…条数据。"
    form->BtnLoadRecordClick();
    EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "数据保存成功！共导出" + std::to_string(count) + "条数据。");
    form->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
    form->CheckBox1Click();
    return form;
  }

  void Run(desk::TFrm_BatchInv& form, ScriptedUi& script) {
    script.QueueAnswer(Answer::Yes);  // the run's confirmation
    script.QueueAnswer(Answer::Ok);   // its end
    form.BtnPrintClick();
  }

  std::vector<desk::BatchRow> BatchRows() {
    std::vector<desk::BatchRow> rows;
    desk::BatchInvStore(*m_dm).List(rows);
    return rows;
  }
  int IssuedRows() {
    int n = 0;
    for (const auto& row : BatchRows()) n += row.Isprint ? 1 : 0;
    return n;
  }
  std::string CurrentNo() {
    std::string no, code;
    EXPECT_EQ(m_issuer.CurrentNo(no, code), 0);
    return no;
  }
  // Every stored invoice once, in both databases, with its payer.
  void ExpectStoredOnce(int count, int firstNo) {
    ASSERT_EQ(m_dm->OpenSQL("Select Invoice_NO, Customer From Invoice Order By Invoice_NO"), count);
    std::set<std::string> numbers;
    for (int r = 0; r < count; ++r) {
      numbers.insert(desk::db::AsText(m_dm->Run_Query.At(static_cast<size_t>(r), 0)));
      EXPECT_EQ(base::text::TrimBlanks(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(static_cast<size_t>(r), 1)))),
                "付款单位" + std::to_string(r + 1))
          << "invoice " << r + firstNo << " belongs to row " << r + 1;
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(count));
    EXPECT_EQ(m_dm->BkOpenSQL("Select Invoice_NO From Invoice"), count);
  }

  int m_timeOutMs = 5000;
  int m_writeTimeOutMs = 0;
  desk::CollectorIssuer m_issuer;
  NoUpload m_uploader;
  std::string m_taxItem, m_otherTaxItem, m_otherTaxName;
};

TEST_P(BatchOnFormTest, TwentyPreparedInvoicesAreIssuedStoredOnceAndPrintedAsPdf) {
  ScriptedUi script;
  auto form = ShowImported(script, 20);
  const int first = std::stoi(CurrentNo());
  Run(*form, script);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(script.UnexpectedCount(), 0);
  for (const auto& m : script.Messages()) SCOPED_TRACE(GbkToUtf8(m.text));

  EXPECT_EQ(std::stoi(CurrentNo()), first + 20) << "twenty numbers used";
  ExpectStoredOnce(20, first);
  EXPECT_EQ(IssuedRows(), 20);
  EXPECT_EQ(m_uploader.uploads, 0) << "batch invoices are not uploaded";

  // Each line under its own item's tax item, not the first for everything.
  EXPECT_EQ(m_dm->OpenSQL("Select Distinct ItemTaxIndex From Invoice_Dtl Where Invoice_NO = ?",
                          {base::text::PadStr(std::to_string(first + 2), "0", "L", 8)}),
            2);
  // Stored as every other path stores a line's index: the records' decimal
  // of the card's item, two digits at least.
  const int spellings = m_dm->OpenSQL("Select Distinct ItemTaxIndex From Invoice_Dtl Where ItemTaxIndex <> ''");
  for (int r = 0; r < spellings; ++r) {
    const std::string stored = desk::db::AsText(m_dm->Run_Query.At(static_cast<size_t>(r), 0));
    EXPECT_TRUE(stored == desk::NumberTextOfCard(m_taxItem) || stored == desk::NumberTextOfCard(m_otherTaxItem))
        << stored;
  }

  ASSERT_EQ(form->PdfPaths().size(), 20u);
  for (const QString& pdf : form->PdfPaths()) EXPECT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
  // Invoice 3: 13 x 2 + 1.5 x 3 = 30.50, in figures and in words.
  const std::string third = k7test::PdfText(PDFTOTEXT_PATH, form->PdfPaths()[2]);
  EXPECT_NE(third.find("30.50"), std::string::npos) << third;
  std::string words;
  desk::MoneyToChinese(words, 3050, false);
  EXPECT_NE(third.find(GbkToUtf8(words)), std::string::npos) << third;
}

// The payer column cut a payer's name after a few characters.
TEST_P(BatchOnFormTest, GridShowsEachPayerAndHeadingWhole) {
  ScriptedUi script;
  const std::string path = m_dataRoot + "payers.txt";
  std::ofstream(path, std::ios::binary) << Gbk(
      "餐饮业\t北河市某某餐饮有限公司第一分公司\t张三\t李四\t\t餐费\t10\t2\t份\r\n"
      "餐饮业\t付款单位\t张三\t李四\t\t餐费\t12\t1\t份\r\n");
  auto form = Show(path);
  script.QueueAnswer(Answer::Yes);  // "确认要导入新的发票数据文件吗？？？"
  script.QueueAnswer(Answer::Ok);   // "数据保存成功！共导出…条数据。"
  form->BtnLoadRecordClick();
  auto* grid = form->findChild<QTableWidget*>("dxDBGrid2");
  ASSERT_NE(grid, nullptr);
  ASSERT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(k7test::CutColumns(*grid), std::vector<std::string>{});
  form->resize(1024, 700);
  QApplication::processEvents();
  k7test::LeavePicture(*form, "FrmBatchInv1024.png");
}

TEST_P(BatchOnFormTest, OperatorsCountIsHonoured) {
  ScriptedUi script;
  auto form = ShowImported(script, 5);
  form->findChild<QSpinBox*>("SpinEdit1")->setValue(3);
  Run(*form, script);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(IssuedRows(), 3);
  EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice"), 3);
  EXPECT_EQ(form->findChild<QSpinBox*>("SpinEdit1")->maximum(), 2);
}

// The answer to the seventh write is lost: the collector is asked, the
// invoice read back and kept once, and the run goes on with the eighth.
TEST_P(BatchOnFormTest, LostAnswerOnTheSeventhIsReadBackAndTheBatchGoesOn) {
  const auto lost = k7test::LostIssueAnswers(kWriteRecordCmd)[0];
  Connect(lost.timeOutMs);
  m_writeTimeOutMs = lost.timeOutMs;
  ScriptedUi script;
  auto form = ShowImported(script, 20);
  const int first = std::stoi(CurrentNo());
  for (int i = 0; i < 6; ++i) m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd});
  m_sim->Push(lost.script);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // the read-back note
  script.QueueAnswer(Answer::Ok);  // "发票打印成功"
  form->BtnPrintClick();
  EXPECT_EQ(script.UnexpectedCount(), 0);
  bool isTold = false;
  for (const auto& m : script.Messages()) isTold |= GbkToUtf8(m.text).find("读回") != std::string::npos;
  EXPECT_TRUE(isTold) << "the operator is told the answer was lost";
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(std::stoi(CurrentNo()), first + 20) << "no invoice issued twice";
  ExpectStoredOnce(20, first);
  EXPECT_EQ(IssuedRows(), 20);
}

// The answer to the third write is lost and the collector cannot be asked
// for it: the run stops with the invoice in doubt, nothing more is written,
// and the next run settles it from the collector before it goes on.
TEST_P(BatchOnFormTest, InvoiceInDoubtStopsTheRunAndTheNextRunSettlesItFirst) {
  const auto lost = k7test::LostIssueAnswers(kWriteRecordCmd)[0];
  Connect(lost.timeOutMs);
  m_writeTimeOutMs = lost.timeOutMs;
  ScriptedUi script;
  auto form = ShowImported(script, 5);
  const int first = std::stoi(CurrentNo());
  for (int i = 0; i < 2; ++i) m_sim->Push(k7sim::Script{.cmd = kWriteRecordCmd});
  m_sim->Push(lost.script);
  m_sim->Push(k7sim::Script{.cmd = kGetInvByNoCmd, .reply = k7sim::Reply::Er(0x00010000)});  // its read-back fails
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // "无法确认发票是否已开具…"
  form->BtnPrintClick();
  EXPECT_NE(GbkToUtf8(script.Messages().back().text).find("无法确认发票是否已开具"), std::string::npos)
      << GbkToUtf8(script.Messages().back().text);
  EXPECT_EQ(IssuedRows(), 2);
  EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice"), 2);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 3) << "the collector did issue the third";

  // The form is closed and opened again: the pending record names its row,
  // so no import replaces the rows until it is settled.
  form = Show(BatchFile(2));
  script.QueueAnswer(Answer::Ok);
  form->BtnLoadRecordClick();
  EXPECT_NE(GbkToUtf8(script.Messages().back().text).find("上次开具的发票尚未确认"), std::string::npos);
  EXPECT_EQ(BatchRows().size(), 5u);
  Connect(lost.timeOutMs);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // the read-back note
  script.QueueAnswer(Answer::Ok);  // "发票打印成功"
  form->BtnPrintClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 5) << "the third was not issued again";
  ExpectStoredOnce(5, first);
  EXPECT_EQ(IssuedRows(), 5);
}

// The only marked row's invoice was left in doubt; the next run finds it
// issued and has nothing more to issue. It ends as a run that printed, not
// with the box that nothing was marked.
TEST_P(BatchOnFormTest, RunThatSettledTheOnlyMarkedRowDoesNotSayNothingWasMarked) {
  const auto lost = k7test::LostIssueAnswers(kWriteRecordCmd)[0];
  Connect(lost.timeOutMs);
  m_writeTimeOutMs = lost.timeOutMs;
  ScriptedUi script;
  auto form = ShowImported(script, 1);
  const int first = std::stoi(CurrentNo());
  m_sim->Push(lost.script);
  m_sim->Push(k7sim::Script{.cmd = kGetInvByNoCmd, .reply = k7sim::Reply::Er(0x00010000)});  // its read-back fails
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // "无法确认发票是否已开具…"
  form->BtnPrintClick();
  ASSERT_EQ(IssuedRows(), 0);

  Connect(lost.timeOutMs);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // the read-back note
  script.QueueAnswer(Answer::Ok);  // the run's end
  const size_t before = script.Messages().size();
  form->BtnPrintClick();
  ASSERT_EQ(script.Messages().size(), before + 3);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(IssuedRows(), 1);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 1) << "the row was not issued again";
  ExpectStoredOnce(1, first);
}

// Stopping after the tenth: ten rows issued, ten to go; the next run starts
// after them.
TEST_P(BatchOnFormTest, StopAfterTheTenthLeavesTenIssuedAndTheNextRunGoesOn) {
  ScriptedUi script;
  auto form = ShowImported(script, 20);
  const int first = std::stoi(CurrentNo());
  int issued = 0;
  form->AfterInvoice = [&](int64_t) {
    if (++issued == 10) form->BtnStopClick();
  };
  Run(*form, script);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "批量打印已停止，本次已开具10张发票。");
  EXPECT_EQ(IssuedRows(), 10);
  const auto rows = BatchRows();
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].Isprint, i < 10) << i;
  EXPECT_EQ(std::stoi(CurrentNo()), first + 10);
  EXPECT_EQ(form->findChild<QSpinBox*>("SpinEdit1")->maximum(), 10);

  form->AfterInvoice = nullptr;
  form->findChild<QSpinBox*>("SpinEdit1")->setValue(10);
  Run(*form, script);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(std::stoi(CurrentNo()), first + 20);
  ExpectStoredOnce(20, first);
}

// A row the sequence cannot issue stops the run before it; the rows before
// stay issued and the row itself is not.
TEST_P(BatchOnFormTest, RowThatCannotBeIssuedStopsTheRunBeforeIt) {
  ScriptedUi script;
  auto form = ShowImported(script, 6);
  std::vector<desk::BatchRow> rows = BatchRows();
  rows[4].Lines[0].ItemName = Gbk("无此项目");
  ASSERT_EQ(desk::BatchInvStore(*m_dm).Update(rows[4]), 1);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);
  form->BtnPrintClick();
  // The run names the row it stopped at, and why.
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "第5行：经营项目1“无此项目”既不是商品也不是税目，不能开票！");
  EXPECT_EQ(IssuedRows(), 4);
  EXPECT_FALSE(BatchRows()[4].Isprint);
  EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice"), 4);
}

TEST_P(BatchOnFormTest, BadLineOfANewImportLeavesTheOldRows) {
  ScriptedUi script;
  auto form = ShowImported(script, 3);
  std::ofstream(m_dataRoot + "bad.txt", std::ios::binary)
      << Gbk("业\t甲\t\t\t\t餐费\t1\t1\r\n业\t乙\t\t\t\t餐费\t1\t1\r\n业\t丙\t\t\t\t餐费\t一元\t1\r\n");
  auto other = Show(m_dataRoot + "bad.txt");
  script.QueueAnswer(Answer::Yes);  // "还有未打印成功的数据,确认删除旧数据并导入新的数据么！"
  script.QueueAnswer(Answer::Ok);
  const size_t before = script.Messages().size();
  other->BtnLoadRecordClick();
  ASSERT_EQ(script.Messages().size(), before + 2);
  EXPECT_EQ(GbkToUtf8(script.Messages()[before].text), "还有未打印成功的数据,确认删除旧数据并导入新的数据么！");
  EXPECT_EQ(GbkToUtf8(script.Messages()[before + 1].text),
            "第3行第7个字段（单价1）\r数据保存出错，请确认导入文件格式无误！");
  const auto rows = BatchRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(GbkToUtf8(rows[0].Customer), "付款单位1") << "the old rows stay";
  EXPECT_TRUE(rows[0].Canprint);
}

// After an import no row is marked: the batch print says so before it asks
// for a run, and neither issues nothing nor calls that a success.
TEST_P(BatchOnFormTest, BatchPrintWithNothingMarkedSaysSoInsteadOfSucceedingForNothing) {
  const struct {
    const char* name;
    bool isWorkbook;
  } cases[] = {{"workbook", true}, {"text file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUi script;
    std::unique_ptr<desk::TFrm_BatchInv> form;
    script.QueueAnswer(Answer::Yes);  // "确认要导入新的发票数据文件吗？？？" or the old rows' question
    script.QueueAnswer(Answer::Ok);   // "数据保存成功！共导出5条数据。"
    if (c.isWorkbook) {
      form = Show(BatchWorkbook(5));
      form->FlatButton2Click();
    } else {
      form = Show(BatchFile(5));
      form->BtnLoadRecordClick();
    }
    ASSERT_EQ(GbkToUtf8(script.Messages().back().text), "数据保存成功！共导出5条数据。");
    const std::string before = CurrentNo();
    const size_t messages = script.Messages().size();
    script.QueueAnswer(Answer::Ok);
    form->BtnPrintClick();
    ASSERT_EQ(script.Messages().size(), messages + 1) << "one message, no question of a run";
    EXPECT_EQ(GbkToUtf8(script.Messages().back().text),
              "没有勾选要打印的发票，请先在“是否打印”一栏中勾选要打印的发票！");
    EXPECT_EQ(script.UnexpectedCount(), 0);
    EXPECT_EQ(CurrentNo(), before);
    EXPECT_EQ(IssuedRows(), 0);
    EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice"), 0);
  }
}

TEST_P(BatchOnFormTest, PrintCurrentIssuesOnlyThatRowAndNothingForAnIssuedOne) {
  ScriptedUi script;
  auto form = Show(BatchFile(3));
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);
  form->BtnLoadRecordClick();
  const int first = std::stoi(CurrentNo());
  ASSERT_TRUE(form->SelectRow(2));
  script.QueueAnswer(Answer::Ok);
  form->FlatButton3Click();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  const auto rows = BatchRows();
  EXPECT_FALSE(rows[0].Isprint);
  EXPECT_TRUE(rows[1].Isprint) << "the current row, though not marked";
  EXPECT_FALSE(rows[2].Isprint);
  ASSERT_EQ(m_dm->OpenSQL("Select Customer From Invoice"), 1);
  EXPECT_EQ(base::text::TrimBlanks(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 0)))), "付款单位2");

  const size_t messages = script.Messages().size();
  ASSERT_TRUE(form->SelectRow(2));
  form->FlatButton3Click();
  EXPECT_EQ(script.Messages().size(), messages) << "no message for an issued row";
  EXPECT_EQ(std::stoi(CurrentNo()), first + 1);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

TEST_P(BatchOnFormTest, DeletingARowAsksFirst) {
  ScriptedUi script;
  auto form = ShowImported(script, 3);
  ASSERT_TRUE(form->SelectRow(2));
  script.QueueAnswer(Answer::Cancel);
  form->DeleteCurrentRow();
  EXPECT_EQ(BatchRows().size(), 3u);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "确认删除当前记录吗？");
  ASSERT_TRUE(form->SelectRow(2));
  script.QueueAnswer(Answer::Ok);
  form->DeleteCurrentRow();
  const auto rows = BatchRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].ListNO, 1);
  EXPECT_EQ(rows[1].ListNO, 3);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// A grid edit is saved under the table's rules; a refused one is told and
// leaves the row as stored.
TEST_P(BatchOnFormTest, GridEditsKeepTheTablesRules) {
  struct Case {
    int column;  // Customer 4, Price1 6
    const char* text;
    const char* warning;  // nullptr: saved
  };
  const Case cases[] = {
      {6, "2.5", nullptr},
      {4, " ", "顾客名称必须输入！"},
      {6, "abc", "单价1不是有效的数字！"},
      {6, "0", "单价1必须输入！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedUi script;
    auto form = ShowImported(script, 1);
    auto* grid = form->findChild<QTableWidget*>("dxDBGrid2");
    ASSERT_NE(grid, nullptr);
    const size_t before = script.Messages().size();
    if (c.warning) script.QueueAnswer(Answer::Ok);
    grid->item(0, c.column)->setText(QString::fromUtf8(c.text));
    const desk::BatchRow row = BatchRows().at(0);
    if (c.warning == nullptr) {
      EXPECT_EQ(script.Messages().size(), before);
      EXPECT_EQ(row.Lines[0].Price, 2.5);
    } else {
      ASSERT_EQ(script.Messages().size(), before + 1);
      EXPECT_EQ(GbkToUtf8(script.Messages().back().text), c.warning);
      EXPECT_EQ(row.Lines[0].Price, 11.0);
      EXPECT_EQ(GbkToUtf8(row.Customer), "付款单位1");
      EXPECT_EQ(grid->item(0, c.column)->text(), c.column == 6 ? "11" : QString::fromUtf8("付款单位1"));
    }
  }
}

// During a run's pause every command but the stop button is disabled, and a
// press that reaches a handler anyway starts nothing: no row is issued twice
// and the imported rows are not swapped under the run.
TEST_P(BatchOnFormTest, CommandsDuringAPauseIssueNothingMoreAndEachRowOnce) {
  ScriptedUi script;
  auto form = ShowImported(script, 5);
  const int first = std::stoi(CurrentNo());
  std::ofstream(m_dataRoot + "other.txt", std::ios::binary) << Gbk("业\t别人\t\t\t\t餐费\t1\t1\r\n");
  int pauses = 0;
  form->AfterInvoice = [&](int64_t listNo) {
    ++pauses;
    for (const char* name : {"BtnPrint", "FlatButton3", "BtnLoadRecord", "FlatButton2", "FlatButton1", "BtnClose"}) {
      auto* button = form->findChild<QPushButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_FALSE(button->isEnabled()) << name << " during the pause after row " << listNo;
      button->click();
    }
    EXPECT_TRUE(form->findChild<QPushButton*>("BtnStop")->isEnabled());
    // The handlers themselves, as a queued key press would reach them.
    ASSERT_TRUE(form->SelectRow(listNo));
    form->FlatButton3Click();
    form->BtnPrintClick();
    form->BtnLoadRecordClick();
    form->FlatButton2Click();
    form->DeleteCurrentRow();
    form->reject();
    EXPECT_TRUE(form->isVisible());
  };
  Run(*form, script);
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(pauses, 5);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 5);
  ExpectStoredOnce(5, first);
  EXPECT_EQ(IssuedRows(), 5);
  EXPECT_TRUE(form->findChild<QPushButton*>("BtnPrint")->isEnabled()) << "free again after the run";
  EXPECT_FALSE(form->findChild<QPushButton*>("BtnStop")->isEnabled());
}

// A batch invoice prints the payer and the taxpayer in lines of 30 and 42
// bytes, and quantity before price.
TEST_P(BatchOnFormTest, BatchPrintFieldsCutThePayerAndTheTaxpayerAtThirtyAndFortyTwoBytes) {
  const std::string payer = Gbk("北河市某某餐饮有限公司第一分公司驻东城区办事处采购部门联络组甲乙丙丁戊己庚辛壬癸");
  const std::string taxpayer = Gbk("北河市东城区示范商贸有限公司第二分公司驻西城区办事处销售部门联络组");
  ASSERT_EQ(payer.size(), 80u);
  const std::string path = m_dataRoot + "long.txt";
  std::ofstream(path, std::ios::binary) << Gbk("餐饮业\t") + payer + Gbk("\t张三\t李四\t\t餐费\t11\t2\t份\r\n");
  ScriptedUi script;
  auto form = Show(path);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);
  form->BtnLoadRecordClick();
  form->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
  form->CheckBox1Click();
  // The taxpayer's name as the collector gives it at the run's start.
  m_sim->State()->compNameGbk = taxpayer;
  m_state.taxpayer.TaxpayerName = taxpayer;
  Run(*form, script);
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  ASSERT_EQ(m_dm->OpenSQL("Select Comp_Name, String1, String2, String4, String5, String8, String3 From TempInvoice"),
            1);
  const auto at = [this](size_t c) { return desk::db::AsText(m_dm->Run_Query.At(0, c)); };
  ASSERT_EQ(at(0), taxpayer);
  EXPECT_EQ(at(1), payer.substr(0, 30));
  EXPECT_EQ(at(2), payer.substr(30, 42));
  EXPECT_EQ(at(3), taxpayer.substr(0, 30));
  EXPECT_EQ(at(4), taxpayer.substr(30, 42));
  EXPECT_EQ(GbkToUtf8(at(5)), "数量");
  EXPECT_EQ(GbkToUtf8(at(6)), "单价");
}

// The collector issued the third row's invoice but the store cannot mark the
// row: the run stops there, naming the row, and issues nothing after it.
TEST_P(BatchOnFormTest, RowWhoseIssuedMarkFailsStopsTheRunNamingIt) {
  ScriptedUi script;
  auto form = ShowImported(script, 5);
  const int first = std::stoi(CurrentNo());
  ASSERT_GE(m_dm->ExeSQL("Create Trigger third_row_unmarkable Before Update Of Isprint On TmpBatchInv "
                         "When New.ListNO = 3 Begin Select Raise(Abort, 'disk full'); End"),
            0);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);
  script.QueueAnswer(Answer::Ok);
  form->BtnPrintClick();
  bool isNamed = false;
  for (const auto& m : script.Messages())
    isNamed |= GbkToUtf8(m.text).find("未能标记批量开票第 3 行为已打印，已停止开票") != std::string::npos;
  EXPECT_TRUE(isNamed);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 3) << "nothing issued after the third";
  EXPECT_EQ(IssuedRows(), 2);
  EXPECT_FALSE(BatchRows()[3].Isprint);
  EXPECT_TRUE(form->findChild<QPushButton*>("BtnPrint")->isEnabled()) << "the run is over";
}

// The third row's mark fails in the run that issued it and again in the run
// after, which finds the invoice on the collector: neither leaves the row to
// be issued again. Once the mark can be written, the next run marks the row
// from the invoice's kept record, stores nothing twice and goes on.
TEST_P(BatchOnFormTest, RowWhoseIssuedMarkFailedIsMarkedByTheNextRunNotIssuedAgain) {
  ScriptedUi script;
  auto form = ShowImported(script, 5);
  const int first = std::stoi(CurrentNo());
  ASSERT_GE(m_dm->ExeSQL("Create Trigger third_row_unmarkable Before Update Of Isprint On TmpBatchInv "
                         "When New.ListNO = 3 Begin Select Raise(Abort, 'disk full'); End"),
            0);
  for (int run = 0; run < 2; ++run) {
    script.QueueAnswer(Answer::Yes);
    script.QueueAnswer(Answer::Ok);  // the row's mark failed
    form->BtnPrintClick();
    EXPECT_NE(GbkToUtf8(script.Messages().back().text).find("未能标记批量开票第 3 行为已打印"), std::string::npos)
        << "run " << run << ": " << GbkToUtf8(script.Messages().back().text);
    EXPECT_EQ(std::stoi(CurrentNo()), first + 3) << "run " << run << ": the third is not issued again";
    EXPECT_EQ(IssuedRows(), 2) << "run " << run;
    EXPECT_EQ(m_dm->OpenSQL("Select * From Invoice"), 3) << "run " << run;
  }
  ASSERT_GE(m_dm->ExeSQL("Drop Trigger third_row_unmarkable"), 0);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // "发票打印成功"
  form->BtnPrintClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 5) << "the collector issued each row's invoice once";
  ExpectStoredOnce(5, first);
  EXPECT_EQ(IssuedRows(), 5);
}

// A row marked issued in the store since the run listed the rows is read
// again just before its turn and not issued a second time.
TEST_P(BatchOnFormTest, RowIssuedSinceTheRunBeganIsNotIssuedAgain) {
  ScriptedUi script;
  auto form = ShowImported(script, 3);
  const int first = std::stoi(CurrentNo());
  form->AfterInvoice = [&](int64_t listNo) {
    if (listNo == 1) {
      ASSERT_EQ(desk::BatchInvStore(*m_dm).MarkIssued(3), 1);
    }
  };
  Run(*form, script);
  EXPECT_EQ(std::stoi(CurrentNo()), first + 2);
  ASSERT_EQ(m_dm->OpenSQL("Select Customer From Invoice Order By Invoice_NO"), 2);
  EXPECT_EQ(base::text::TrimBlanks(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(1, 0)))), "付款单位2");
}

// An entry-form invoice left in doubt, for the same payer and first item as
// a batch row, is settled by the next batch run: it marks no batch row, and
// the row is issued for itself.
TEST_P(BatchOnFormTest, SettledEntryFormInvoiceMarksNoBatchRow) {
  const auto lost = k7test::LostIssueAnswers(kWriteRecordCmd)[0];
  Connect(lost.timeOutMs);
  m_writeTimeOutMs = lost.timeOutMs;
  ScriptedUi script;
  auto form = ShowImported(script, 3);
  const int first = std::stoi(CurrentNo());
  {
    // The entry form's invoice: the second row's payer and item, no row id.
    desk::StoreBatchCatalogue catalogue(*m_dm, 6);
    desk::BatchInvoice invoice;
    std::string message;
    ASSERT_TRUE(desk::BuildBatchInvoice(BatchRows()[1], catalogue, 6, invoice, message)) << message;
    struct EntryEnv : desk::BatchIssueEnv {
      using BatchIssueEnv::BatchIssueEnv;
      bool PrinterPresent() override { return true; }
      desk::OperatorUi& Operator() override { return boxes; }
      void SetInfo(const std::string&) override {}
      int Print(const desk::IssuedInvoice&) override { return 0; }
      k7test::BoxRecorder boxes{[](const std::string&) {}};
    } env(*m_dm, *m_session, *m_store, m_boxes, m_dataRoot);
    env.SetWriteTimeOut(lost.timeOutMs);
    m_sim->Push(lost.script);
    m_sim->Push(k7sim::Script{.cmd = kGetInvByNoCmd, .reply = k7sim::Reply::Er(0x00010000)});
    desk::IssueSequence sequence(m_state, env, m_uploader);
    ASSERT_EQ(sequence.Run(invoice.Input), desk::IssueOutcome::Pending);
  }
  Connect(lost.timeOutMs);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);  // the read-back note
  script.QueueAnswer(Answer::Ok);  // "发票打印成功"
  form->BtnPrintClick();
  EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "发票打印成功");
  EXPECT_EQ(std::stoi(CurrentNo()), first + 4) << "every row issued for itself";
  EXPECT_EQ(IssuedRows(), 3);
  ASSERT_EQ(m_dm->OpenSQL("Select Customer From Invoice Order By Invoice_NO"), 4);
  EXPECT_EQ(base::text::TrimBlanks(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(0, 0)))), "付款单位2");
  EXPECT_EQ(base::text::TrimBlanks(GbkToUtf8(desk::db::AsText(m_dm->Run_Query.At(2, 0)))), "付款单位2");
}

INSTANTIATE_TEST_SUITE_P(BothLinks, BatchOnFormTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         k7test::LinkName);

}  // namespace
