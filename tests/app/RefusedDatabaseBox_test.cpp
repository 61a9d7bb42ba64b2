// The box that tells a damaged main database at the start, as the clerk
// sees it: the damage, the advice, the question and the buttons within a
// 1024x768 screen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "TempDir.h"
#include "app/DataUi.h"
#include "app/Program.h"
#include "config/Settings.h"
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

}  // namespace
