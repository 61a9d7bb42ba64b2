// Backup and restore as the counter takes them, against the collector and the
// tax-server simulators on either link: invoices issued, the database backed
// up from the menu, more invoices issued, the backup restored, and after the
// restart exactly the backed-up invoices are there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>
#include <functional>

#include "OnlineDesk.h"
#include "UpdateKit.h"
#include "app/FrmLogin.h"
#include "app/FrmMain.h"
#include "backup/ui/FrmBackUp.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "data/MaintenanceStore.h"
#include "entry/general/ui/FrmServInvZMTY.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace {

namespace fs = std::filesystem;
using desk::ui::ScriptedUi;
using k7test::Find;
using k7test::Link;

using desk::ui::U;

class BackupEndToEndTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override {
    // The lock a running workstation holds; the restore needs it.
    ASSERT_TRUE(m_lock.Acquire(m_dir.Path().string()));
    ASSERT_NO_FATAL_FAILURE(StartOnline(3, GetParam()));
  }

  base::kit::DeskLock m_lock;

  // One general invoice through the entry form (the roll form first where
  // the workstation shows it).
  void Issue(ScriptedUi& script, desk::TFrm_Main& frm) {
    std::function<int(QDialog&)> drive = [&](QDialog& dialog) -> int {
      if (dialog.objectName() == "TFrm_Invoice") {
        dialog.show();
        script.QueueForm(drive);
        return QDialog::Accepted;
      }
      auto& form = static_cast<desk::TFrm_ServInvZMTY&>(dialog);
      form.show();
      Find<QLineEdit>(form, "edPayUser")->setText(U("北河市某某餐饮有限公司"));
      Find<QComboBox>(form, "cbItem1")->setEditText(U("咨询服务"));
      form.cbItemExit(1);
      Find<QLineEdit>(form, "ednum1")->setText("2");
      Find<QLineEdit>(form, "edprice1")->setText("150");
      form.NumOrPriceExit(1, desk::LineField::Price);
      Find<QLineEdit>(form, "edUserName")->setText(U("张三"));
      script.QueueForm([](QDialog& preview) {
        preview.show();
        static_cast<desk::TFrm_ServPreviewZMTY&>(preview).btnOKClick();
        return preview.result();
      });
      script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
      form.BtnPrtClick();
      return QDialog::Rejected;
    };
    script.QueueForm(drive);
    frm.MenuItem("N_Invoice")->trigger();
  }

  std::vector<std::string> InvoiceKeys(desk::TDm_Tax& dm) {
    std::vector<std::string> keys;
    const int n = dm.OpenSQL("Select Inv_No, Invoice_NO From Invoice Order By Invoice_NO");
    for (int r = 0; r < n; ++r) {
      keys.push_back(desk::db::AsText(dm.Run_Query.At(r, 0)) + "/" + desk::db::AsText(dm.Run_Query.At(r, 1)));
    }
    return keys;
  }

  // Runs the backup form from its menu item with `drive` pressing its buttons.
  void OnBackupForm(ScriptedUi& script, desk::TFrm_Main& frm, std::function<void(desk::TFrm_BackUp&)> drive) {
    script.QueueForm([drive](QDialog& dialog) {
      auto& form = static_cast<desk::TFrm_BackUp&>(dialog);
      form.show();
      drive(form);
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(frm.MenuItem("N_DataBackup")->isEnabled());
    frm.MenuItem("N_DataBackup")->trigger();
  }
};

// A restore of an archive older than the last invoice left the main database
// without that invoice, which the collector and the card's backup database
// hold, and said nothing: it comes back from the backup database and is named.
TEST_P(BackupEndToEndTest, RestoreOfAnArchiveOlderThanTheLastInvoiceKeepsThatInvoiceAndNamesIt) {
  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  script.QueueForm(k7test::NoticeClosed());
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  int terminations = 0;
  frm.SetTerminate([&] { ++terminations; });
  k7test::ShowForMenus(frm);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  Issue(script, frm);
  Issue(script, frm);
  const std::vector<std::string> backedUp = InvoiceKeys(m_dm);
  ASSERT_EQ(backedUp.size(), 2u);

  const std::string folder = (m_dir.Path() / "usb-stick").string();
  fs::create_directories(folder);
  std::string archive;
  OnBackupForm(script, frm, [&](desk::TFrm_BackUp& form) {
    form.BackupLocationEdit->setText(QString::fromStdString(folder));
    archive = folder + "/" + form.BackupBaseNameEdit->text().toStdString() + ".ZIP";
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.PreviousNextClick();
  });
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages().back().text), "数据备份已经完成。");

  Issue(script, frm);
  const std::vector<std::string> issued = InvoiceKeys(m_dm);
  ASSERT_EQ(issued.size(), 3u);
  // A damaged archive first: nothing changes and the workstation goes on.
  const std::string damaged = folder + "/damaged.ZIP";
  {
    std::string bytes = k7test::ReadFile(archive);
    bytes.resize(bytes.size() / 2);
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  desk::MaintenanceStore(m_dm.ADOConnect()).Checkpoint();
  const std::string before = k7test::ReadFile(m_dm.DbPath());
  OnBackupForm(script, frm, [&](desk::TFrm_BackUp& form) {
    form.MainPage->setCurrentIndex(1);
    form.RestoreSetEdit->setText(QString::fromStdString(damaged));
    script.QueueAnswer(desk::ui::Answer::Yes);
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.PreviousNextClick();
  });
  EXPECT_EQ(terminations, 0);
  EXPECT_NE(base::text::GbkToUtf8(script.Messages().back().text).find("数据库未作任何改动"), std::string::npos);
  EXPECT_TRUE(k7test::ReadFile(m_dm.DbPath()) == before);
  EXPECT_EQ(InvoiceKeys(m_dm).size(), 3u);

  OnBackupForm(script, frm, [&](desk::TFrm_BackUp& form) {
    form.MainPage->setCurrentIndex(1);
    form.RestoreSetEdit->setText(QString::fromStdString(archive));
    script.QueueAnswer(desk::ui::Answer::Yes);
    script.QueueAnswer(desk::ui::Answer::Ok);
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.PreviousNextClick();
  });
  EXPECT_EQ(terminations, 1);
  const auto& messages = script.Messages();
  ASSERT_GE(messages.size(), 2u);
  const std::string cameBack = base::text::GbkToUtf8(messages[messages.size() - 2].text);
  const std::string third = issued.back().substr(issued.back().find('/') + 1);
  EXPECT_NE(cameBack.find("补回主数据库"), std::string::npos) << cameBack;
  EXPECT_NE(cameBack.find("号码 " + third), std::string::npos) << cameBack;
  EXPECT_EQ(base::text::GbkToUtf8(messages.back().text), "数据恢复已经完成。\r系统将自动关闭，请重新登录！");

  // The restart finds the archive's invoices and the one issued since.
  desk::TDm_Tax restarted(base::platform::ProgramDir(), m_prompts);
  ASSERT_EQ(restarted.DataModuleCreate(), desk::db::kDbOk) << restarted.ErrorText();
  EXPECT_EQ(InvoiceKeys(restarted), issued);
  for (const std::string& key : issued) {
    const std::string code = key.substr(0, key.find('/'));
    const std::string no = key.substr(key.find('/') + 1);
    EXPECT_EQ(restarted.OpenSQL("Select * From Invoice Where Inv_No = ? And Invoice_NO = ?", {code, no}), 1) << key;
    // With its lines.
    EXPECT_GT(restarted.OpenSQL("Select * From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ?", {code, no}), 0) << key;
  }
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// A restore from the form while the collector's answer to an issue was
// lost put the archive's database in place and ended the program: the
// record of the invoice in doubt, its one keeper, went with the replaced
// file. The form's restore is refused, naming the invoice, and the
// workstation goes on as it was.
TEST_P(BackupEndToEndTest, RestoreFromTheFormWhileAnInvoiceIsInDoubtIsRefusedNamingIt) {
  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  script.QueueForm(k7test::NoticeClosed());
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  int terminations = 0;
  frm.SetTerminate([&] { ++terminations; });
  k7test::ShowForMenus(frm);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
  Issue(script, frm);
  const std::string folder = (m_dir.Path() / "usb-stick").string();
  fs::create_directories(folder);
  std::string archive;
  OnBackupForm(script, frm, [&](desk::TFrm_BackUp& form) {
    form.BackupLocationEdit->setText(QString::fromStdString(folder));
    archive = folder + "/" + form.BackupBaseNameEdit->text().toStdString() + ".ZIP";
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.PreviousNextClick();
  });
  ASSERT_TRUE(fs::exists(archive));
  const std::vector<std::string> issued = InvoiceKeys(m_dm);
  ASSERT_EQ(issued.size(), 1u);
  const std::string code = issued[0].substr(0, issued[0].find('/'));
  // The next invoice was sent and its answer lost: its record stays.
  ASSERT_EQ(
      m_dm.ExeSQL("Insert Into PendingIssue (Inv_No, Invoice_NO, Record) Values (?, '00000503', 'record')", {code}), 1);
  OnBackupForm(script, frm, [&](desk::TFrm_BackUp& form) {
    form.MainPage->setCurrentIndex(1);
    form.RestoreSetEdit->setText(QString::fromStdString(archive));
    script.QueueAnswer(desk::ui::Answer::Ok);
    form.PreviousNextClick();
  });
  EXPECT_EQ(terminations, 0);
  const std::string told = base::text::GbkToUtf8(script.Messages().back().text);
  EXPECT_NE(told.find("发票代码 " + code + " 号码 00000503"), std::string::npos) << told;
  EXPECT_NE(told.find("请先在开票界面按预览确认后再恢复数据"), std::string::npos) << told;
  EXPECT_EQ(m_dm.OpenSQL("Select * From PendingIssue Where Invoice_NO = '00000503'"), 1);
  EXPECT_EQ(InvoiceKeys(m_dm), issued);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// The settings dialogs from where the counter opens them: the login's
// (hidden) setup button, "关于[&A]", "网络设定[&N]" and "打开串口[&O]".
TEST_P(BackupEndToEndTest, SettingsDialogsOpenFromTheLoginAndTheMenus) {
  ScriptedUi script;
  script.QueueForm([&](QDialog& form) {
    auto& login = static_cast<desk::TFrm_UserLogin&>(form);
    login.show();
    script.QueueForm([](QDialog& dialog) {
      dialog.show();
      EXPECT_EQ(dialog.windowTitle(), U("端口设置/网络测试"));
      return int(QDialog::Rejected);
    });
    login.BtnSetupClick();
    script.QueueForm(k7test::NoticeClosed());
    return k7test::AdminLogin()(form);
  });
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  frm.SetTerminate([] {});
  k7test::ShowForMenus(frm);
  ASSERT_TRUE(m_state.taxpayer.ReaderLinked);

  script.QueueForm([](QDialog& dialog) {
    dialog.show();
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(frm.MenuItem("N_About")->isEnabled());
  frm.MenuItem("N_About")->trigger();

  // The spare network, sent to the collector and stored.
  script.QueueForm([&](QDialog& dialog) {
    dialog.show();
    Find<QRadioButton>(dialog, "rbSpare")->setChecked(true);
    Find<QPushButton>(dialog, "btnOK")->click();
    return dialog.result();
  });
  script.QueueAnswer(desk::ui::Answer::Ok);
  frm.MenuItem("N_SetNet")->trigger();
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages().back().text), "备用网络设置成功！");
  EXPECT_EQ(m_collector.State()->connType, 3);
  EXPECT_EQ(base::config::Settings().Read(base::config::settings::kConnType), 3);

  script.QueueForm([](QDialog& dialog) {
    dialog.show();
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N14")->trigger();
  EXPECT_TRUE(frm.StatusPanel(0)->text().startsWith(U("当前日期：")));
  const std::vector<std::string> forms = {"Frm_UserLogin", "TFrm_CommSet", "Frm_PrtTest",
                                          "TFrm_About",    "TFrm_SetNet",  "TFrm_IniPort"};
  EXPECT_EQ(script.FormsShown(), forms);
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// The backup folder could only be picked: its box took no typing.
TEST(BackupFolderTest, TypedFolderIsTakenAsAPickedOneAndAMissingOneIsSaidSo) {
  k7test::TempDir dir;
  k7test::DataRoot root{dir.Path()};
  desk::ui::UiDataPrompts prompts;
  desk::TDm_Tax dm{base::platform::ProgramDir(), prompts};
  ASSERT_EQ(dm.DataModuleCreate(), desk::db::kDbOk) << dm.ErrorText();
  desk::SessionState state;
  desk::FormServices services;
  services.Dm = &dm;
  services.State = &state;
  desk::TFrm_BackUp form(services);
  ScriptedUi script;
  form.show();
  ASSERT_FALSE(form.BackupLocationEdit->isReadOnly());
  auto enter = [&form] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.BackupLocationEdit, &press);
  };
  const std::string typed = (dir.Path() / "typed").string();
  fs::create_directories(typed);
  form.BackupLocationEdit->setText(QString::fromStdString(typed));
  enter();
  EXPECT_TRUE(script.Messages().empty());
  EXPECT_EQ(base::config::Settings().Read(base::config::settings::kRestoreDir), typed)
      << "stored as a picked folder is";
  EXPECT_EQ(form.RestoreSetEdit->text().toStdString(), typed);

  const std::string missing = (dir.Path() / "no-such-folder").string();
  form.BackupLocationEdit->setText(QString::fromStdString(missing));
  script.QueueAnswer(desk::ui::Answer::Ok);
  enter();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text).rfind("备份路径不存在：" + missing, 0), 0u);
  script.QueueAnswer(desk::ui::Answer::Ok);
  form.PreviousNextClick();
  ASSERT_EQ(script.Messages().size(), 2u) << "the backup says so too, and writes nothing";
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(base::config::Settings().Read(base::config::settings::kRestoreDir), typed);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, BackupEndToEndTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
