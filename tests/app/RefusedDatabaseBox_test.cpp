// The box that tells a damaged main database at the start, as the clerk
// sees it: the damage, the advice, the question and the buttons within a
// 1024x768 screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "TempDir.h"
#include "UpdateKit.h"
#include "app/DataUi.h"
#include "app/Program.h"
#include "backup/BackupFlow.h"
#include "config/Settings.h"
#include "core/ui/SeamOperatorUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

// Shows every box as the program would, measures the height its whole
// content asks for, and answers No.
class MeasuringUi : public ui::UiScript {
 public:
  MeasuringUi() : m_previous(ui::InstallUiScript(this)) {}
  ~MeasuringUi() override { ui::InstallUiScript(m_previous); }
  ui::Answer AnswerMessage(const ui::MessageRequest& request) override {
    QMessageBox box(QMessageBox::Warning, ui::GbkToQString(request.caption), ui::GbkToQString(request.text),
                    QMessageBox::Yes | QMessageBox::No);
    box.show();
    QApplication::processEvents();
    heights.push_back(box.sizeHint().height());
    texts.push_back(base::text::GbkToUtf8(request.text));
    box.hide();
    return ui::Answer::No;
  }
  int RunForm(QDialog&) override { return QDialog::Rejected; }
  std::vector<int> heights;
  std::vector<std::string> texts;

 private:
  ui::UiScript* m_previous;
};

// The box listed the whole check (some eighty lines of "Page 36:
// btreeInitPage() returns error code 11"): the question and its buttons
// lay below a 1024x768 screen.
TEST(RefusedDatabaseBox, DamagedDatabaseBoxFitsA768PixelScreenWithItsQuestion) {
  k7test::TempDir dir;
  const std::string root = dir.Path().string() + "/";
  ui::UiDataPrompts prompts;
  {
    TDm_Tax dm(root, prompts);
    ASSERT_EQ(dm.DataModuleCreate(), db::kDbOk) << dm.ErrorText();
    db::Transaction tx(dm.ADOConnect());
    for (int i = 0; i < 4000; ++i) {
      dm.ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Customer) VALUES (?, ?, 1, ?)",
                {std::string("144001135001"), std::to_string(10000000 + i), std::string(200, 'c')});
    }
    ASSERT_EQ(tx.Commit(), db::kDbOk);
  }
  const std::string path = root + "DB/Tax_DB.db";
  std::string bytes = k7test::ReadFile(path);
  const size_t pages = bytes.size() / 4096;
  for (size_t page = pages / 3; page < pages; page += 2) {
    for (size_t i = 200; i < 400; ++i) bytes[page * 4096 + i] ^= 0x5A;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  {
    // A damage of many findings.
    db::Database check;
    ASSERT_EQ(check.Open(path, base::config::Settings(root).Read(base::config::settings::kDatabasePassword), false),
              db::kDbOk);
    db::RowSet rows;
    ASSERT_GE(check.Query("PRAGMA quick_check", {}, rows), 1);
    std::string all;
    for (size_t r = 0; r < rows.RowCount(); ++r) all += db::AsText(rows.At(r, size_t{0})) + "\n";
    ASSERT_GT(std::count(all.begin(), all.end(), '\n'), 40) << all;
  }
  TDm_Tax dm(root, prompts);
  ASSERT_NE(dm.DataModuleCreate(), db::kDbOk);
  ASSERT_TRUE(dm.IsMainDamaged());
  MeasuringUi measured;
  TellRefusedMainDatabase(dm);
  ASSERT_EQ(measured.heights.size(), 1u);
  EXPECT_LE(measured.heights[0], 768) << measured.texts[0];
  EXPECT_NE(measured.texts[0].find("是否现在选择备份文件恢复数据库？"), std::string::npos) << measured.texts[0];
  EXPECT_NE(measured.texts[0].find("主数据库已损坏"), std::string::npos) << measured.texts[0];
}

// The boxes of a backup made by hand, through the seam.
class SeamBackupUi : public ui::SeamOperatorUi<BackupUi> {
 public:
  void Progress(int) override {}
  void EndProgram() override {}
};

// The restore the start offers for a main database whose first page does not
// decrypt failed on that very file ("数据恢复失败：主数据库无法打开：… file is
// encrypted or is not a database"), and the workstation stayed down: taken
// at the start, it now puts the archive's database in place.
TEST(RefusedDatabaseBox, RestoreOfferedAtTheStartOverAGarbageFirstPageRestoresTheArchive) {
  k7test::TempDir dir;
  const std::string root = dir.Path().string() + "/";
  k7test::DataRoot dataRoot(dir.Path());
  // The program holds the data root's lock from its first moment.
  base::kit::DeskLock lock;
  ASSERT_TRUE(lock.Acquire(root));
  ui::UiDataPrompts prompts;
  const std::string folder = root + "usb-stick";
  std::filesystem::create_directories(folder);
  {
    ui::ScriptedUi script;
    script.QueueAnswer(ui::Answer::Ok);
    TDm_Tax dm(root, prompts);
    ASSERT_EQ(dm.DataModuleCreate(), db::kDbOk) << dm.ErrorText();
    ASSERT_GE(dm.ExeSQL("INSERT INTO Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date) VALUES "
                        "('144001135001', '00000501', 1, '2013-05-01 10:00:00')"),
              0);
    SeamBackupUi backupUi;
    ASSERT_TRUE(BackupFlow(dm, backupUi, {}).Backup(folder, "Backup1"));
  }
  const std::string path = root + "DB/Tax_DB.db";
  std::string bytes = k7test::ReadFile(path);
  ASSERT_GT(bytes.size(), 4096u);
  for (size_t i = 0; i < 4096; ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

  TDm_Tax started(root, prompts);
  ASSERT_NE(started.StartDataModule(), db::kDbOk);
  ASSERT_TRUE(started.IsMainDamaged());
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Yes);  // 是否现在选择备份文件恢复数据库？
  const std::string archive = folder + "/Backup1.ZIP";
  script.QueueForm([&](QDialog& form) {
    auto& chooser = static_cast<QFileDialog&>(form);
    chooser.selectFile(QString::fromStdString(archive));
    static_cast<QDialog&>(chooser).accept();  // the chooser's own accept, as its Open button
    return chooser.result();
  });
  script.QueueAnswer(ui::Answer::Yes);  // 是否真的执行数据库恢复操作？
  script.QueueAnswer(ui::Answer::Ok);   // the refused file kept aside
  script.QueueAnswer(ui::Answer::Ok);   // 数据恢复已经完成
  TellRefusedMainDatabase(started);
  std::vector<std::string> texts;
  for (const ui::MessageRequest& m : script.Messages()) texts.push_back(base::text::GbkToUtf8(m.text));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "数据恢复已经完成。\r系统将自动关闭，请重新登录！");
  EXPECT_EQ(script.UnexpectedCount(), 0);

  TDm_Tax restarted(root, prompts);
  ASSERT_EQ(restarted.DataModuleCreate(), db::kDbOk) << base::text::GbkToUtf8(restarted.ErrorText());
  EXPECT_EQ(restarted.OpenSQL("SELECT * FROM Invoice WHERE Invoice_NO = '00000501'"), 1);
}

}  // namespace
