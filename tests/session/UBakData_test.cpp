#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

#include "SessionFixture.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "session/CommonSession.h"
#include "session/UBakData.h"
#include "session/ui/FrmInvoice.h"
#include "session/ui/RollDialogs.h"
#include "session/ui/SeamSessionUi.h"

using base::config::kDefaultBackupDirName;
using base::config::Settings;
namespace settings = base::config::settings;

namespace {

using namespace desk;
using base::text::Gbk;
using k7sim::Reply;
using k7sim::Script;
namespace fs = std::filesystem;

class Status : public StatusText {
 public:
  void SetText(const std::string& text) override { texts.push_back(base::text::GbkToUtf8(text)); }
  std::vector<std::string> texts;
};

class UBakDataTest : public k7test::SessionTest {
 protected:
  void SetUp() override {
    k7test::SessionTest::SetUp();
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui);
    m_bak = std::make_unique<UBakData>(*m_dm, m_ui, *m_session, m_dataRoot);
    ASSERT_EQ(GetUserMacTime(m_state.taxpayer.CurrUserMacTime), 0);
    ASSERT_EQ(GetMacInfo(m_block), 0);
    m_card = m_block.substr(0, 16);
  }

  // The empty backup database a new card's copy is made from.
  void MakeTemplate() {
    ASSERT_EQ(m_dm->ConnectBackupDb(BackupTemplatePath(m_dataRoot)), 0);
    m_dm->CloseBackupDb();
  }

  // The collector's block as an uninitialised collector answers it.
  void AnswerUninitialised() {
    std::string bytes;
    ASSERT_TRUE(base::text::HexToBytes(m_block, bytes));
    bytes[8] = '\0';
    m_sim->Push(Script{.cmd = 0x20, .reply = Reply::Ok(bytes)});
  }

  std::string BackupFile() const { return (fs::path(BackupRootDir(m_dataRoot)) / m_card / kBackupDbFile).string(); }

  int64_t Flag(const char* column) {
    EXPECT_EQ(m_dm->BkOpenSQL(std::string("Select ") + column + " From sys_UserInfo Where TaxCardNO = ?", {m_card}), 1);
    return db::AsInt(m_dm->BKRun_Query.At(0, 0));
  }

  void AddBackupRoll(const std::string& code12, const char* begin, const char* end, bool isOver,
                     const std::string& machine) {
    ASSERT_EQ(m_dm->BkExeSQL("Insert Into Invoice_Area (Invoice_NO, Inv_Begin_NO, Inv_End_NO, Inv_MAC, Is_Over, "
                             "MacNO) Values (?, ?, ?, '00000000', ?, ?)",
                             {code12, std::string(begin), std::string(end), int64_t{isOver ? 1 : 0}, machine}),
              1);
  }

  // The requests of `cmd` since the test's set-up ended.
  std::vector<k7sim::Request> Received(uint8_t cmd) const {
    std::vector<k7sim::Request> out;
    const std::vector<k7sim::Request> all = m_sim->Received();
    for (size_t i = m_setUpRequests; i < all.size(); ++i) {
      if (all[i].cmd == cmd) out.push_back(all[i]);
    }
    return out;
  }
  size_t m_setUpRequests = 0;

  // The roll form's services: the collector session over the test's data.
  FormServices RollFormServices() const {
    FormServices services;
    services.Dm = m_dm.get();
    services.Session = m_session.get();
    services.DataRoot = m_dataRoot;
    return services;
  }
  std::unique_ptr<CollectorSession> m_session;
  std::unique_ptr<UBakData> m_bak;
  std::string m_block, m_card;
};

TEST_F(UBakDataTest, FirstLoginCreatesFolderDatabaseAndRowWithBothFlagsSet) {
  MakeTemplate();
  Status status;
  ASSERT_TRUE(m_bak->BackupMacInfo(&status));
  EXPECT_TRUE(fs::exists(BackupFile()));
  EXPECT_EQ(m_state.taxpayer.BackupDir, (fs::path(BackupRootDir(m_dataRoot)) / m_card).string());
  EXPECT_EQ(Flag("SetInvFlag"), 1);
  EXPECT_EQ(Flag("SetYJFlag"), 1);
  ASSERT_EQ(m_dm->BkOpenSQL("Select * From sys_UserInfo"), 1);
  EXPECT_EQ(db::AsText(m_dm->BKRun_Query.At(0, "MacInfo")), m_block.substr(48));
  EXPECT_EQ(db::AsBool(m_dm->BKRun_Query.At(0, "YJFlag")), m_block.substr(46, 2) == "00");
  EXPECT_EQ(m_state.taxpayer.MultiTradeCode, m_block.substr(664, 8));
  EXPECT_TRUE(m_ui.forms.empty());  // nothing owed by a machine seen first
  EXPECT_TRUE(m_ui.warnings.empty());

  // The next login refreshes the same row.
  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From sys_UserInfo"), 1);
  EXPECT_TRUE(m_ui.forms.empty());
}

// The backups live outside the data root, so that a reinstall or a wiped
// program folder leaves them; an explicit folder wins, and one that older
// workstations keep in their data root is still found.
TEST_F(UBakDataTest, BackupFolderLiesOutsideTheDataRootUnlessOneIsThereAlready) {
  MakeTemplate();
  k7test::TempDir userData;
  ::setenv("XDG_DATA_HOME", userData.Path().c_str(), 1);
  const fs::path dataRoot = fs::weakly_canonical(m_dataRoot);
  auto isInside = [](const fs::path& dir, const fs::path& root) {
    const std::string d = fs::weakly_canonical(dir).string(), r = root.string();
    return d.compare(0, r.size(), r) == 0;
  };

  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  EXPECT_EQ(m_state.taxpayer.BackupDir, (userData.Path() / kDefaultBackupDirName / m_card).string());
  EXPECT_FALSE(isInside(m_state.taxpayer.BackupDir, dataRoot));
  EXPECT_TRUE(fs::exists(fs::path(m_state.taxpayer.BackupDir) / kBackupDbFile));
  EXPECT_FALSE(fs::exists(dataRoot / kDefaultBackupDirName));
  // The folder made is kept in the settings; the cases below are those of a
  // workstation that never wrote one down.
  EXPECT_EQ(Settings(m_dataRoot).Read(settings::kBackupDir), (userData.Path() / kDefaultBackupDirName).string());
  Settings(m_dataRoot).Write(settings::kBackupDir, "");

  // Without XDG_DATA_HOME the user's ~/.local/share takes its place.
  k7test::TempDir home;
  const std::string oldHome = ::getenv("HOME") ? ::getenv("HOME") : "";
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", home.Path().c_str(), 1);
  EXPECT_EQ(BackupRootDir(m_dataRoot), (home.Path() / ".local" / "share" / kDefaultBackupDirName).string());
  ::setenv("HOME", oldHome.c_str(), 1);
  ::setenv("XDG_DATA_HOME", userData.Path().c_str(), 1);

  // An existing folder in the data root is found before a new one is made.
  const fs::path old = dataRoot / kDefaultBackupDirName;
  fs::create_directories(old / m_card);
  fs::copy_file(BackupTemplatePath(m_dataRoot), old / m_card / kBackupDbFile);
  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  EXPECT_EQ(fs::weakly_canonical(m_state.taxpayer.BackupDir), fs::weakly_canonical(old / m_card));
  ASSERT_EQ(m_dm->BkOpenSQL("Select * From sys_UserInfo Where TaxCardNO = ?", {m_card}), 1);

  // [BackUp] BackupDir keeps its meaning over both.
  const fs::path chosen = userData.Path() / "chosen";
  Settings(m_dataRoot).Write(settings::kBackupDir, chosen.string());
  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  EXPECT_EQ(m_state.taxpayer.BackupDir, (chosen / m_card).string());
}

// The backup folder used to follow the environment: under another home or
// XDG_DATA_HOME an empty backup was started, and a replaced collector was
// then offered as a new machine. The folder made once is kept in the settings.
TEST_F(UBakDataTest, BackupFolderMadeOnceIsFoundAgainUnderAnotherEnvironment) {
  MakeTemplate();
  k7test::TempDir first;
  k7test::TempDir second;
  ::setenv("XDG_DATA_HOME", first.Path().c_str(), 1);
  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  const std::string made = m_state.taxpayer.BackupDir;
  EXPECT_EQ(made, (first.Path() / kDefaultBackupDirName / m_card).string());
  EXPECT_EQ(Settings(m_dataRoot).Read(settings::kBackupDir), (first.Path() / kDefaultBackupDirName).string());
  EXPECT_TRUE(m_ui.infos.empty());

  ::setenv("XDG_DATA_HOME", second.Path().c_str(), 1);
  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  EXPECT_EQ(m_state.taxpayer.BackupDir, made);
  EXPECT_FALSE(fs::exists(second.Path() / kDefaultBackupDirName));
  EXPECT_TRUE(m_ui.infos.empty());

  // The backup gone from the folder the settings name: said, then made anew.
  m_dm->CloseBackupDb();
  fs::remove(fs::path(made) / kBackupDbFile);
  ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
  ASSERT_EQ(m_ui.infos.size(), 1u);
  EXPECT_NE(m_ui.infos[0].find("不存在"), std::string::npos) << m_ui.infos[0];
}

TEST_F(UBakDataTest, MissingTemplateGivesTheCreationFailure) {
  EXPECT_FALSE(m_bak->BackupMacInfo(nullptr));
  ASSERT_EQ(m_ui.warnings.size(), 1u);
  EXPECT_EQ(m_ui.warnings[0], "创建备份数据库失败！");
  EXPECT_FALSE(fs::exists(BackupFile()));
}

TEST_F(UBakDataTest, UninitialisedCollectorWithoutBackupAnsweredNoChangesNothing) {
  MakeTemplate();
  AnswerUninitialised();
  Status status;
  EXPECT_FALSE(m_bak->BackupMacInfo(&status));
  ASSERT_EQ(m_ui.questions.size(), 1u);
  EXPECT_EQ(m_ui.questions[0], "您确认该机器是尚未使用的新机，并现在开始初始化么？？？");
  EXPECT_EQ(status.texts.back(), "机器未初始化，且未发现备份机器信息...");
  EXPECT_TRUE(Received(0x30).empty());
  EXPECT_TRUE(Received(0x21).empty());
  EXPECT_EQ(m_dm->BkOpenSQL("Select * From sys_UserInfo"), 0);
}

TEST_F(UBakDataTest, NewMachineRefusalsEndTheRunWithTheirText) {
  struct Case {
    const char* name;
    Script script;
    const char* text;
  };
  const Case cases[] = {
      {"firmware 1099", Script{.cmd = 0x4A, .reply = Reply::Ok(std::string("\x10\x99", 2) + std::string(8, '\0'))},
       "采集器软件版本低于11.00，请先升级..."},
      {"no user card", Script{.cmd = 0x30, .reply = Reply::Er(0x00B80000)}, "请插入用户卡"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_state.taxpayer.NewMachineRegistered = false;
    m_sim->Push(c.script);
    Status status;
    m_bak->InitNewMachine(&status);
    EXPECT_FALSE(m_state.taxpayer.NewMachineRegistered);
    ASSERT_FALSE(status.texts.empty());
    EXPECT_EQ(status.texts.back(), c.text);
    EXPECT_EQ(m_ui.busyDepth, 0);
  }
  EXPECT_TRUE(m_ui.forms.empty());
}

// A replaced collector: the backup of an earlier login gives it its block and
// its open rolls back, then the roll form and the verification form come
// through the user-interface seam until their duties are done.
class RestoreTest : public UBakDataTest {
 protected:
  void SetUp() override {
    UBakDataTest::SetUp();
    MakeTemplate();
    ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
    m_machine = m_state.taxpayer.CurrUserMacTime.MacNo;
    AddBackupRoll("144001000777", "00000001", "00000100", false, m_machine);
    AddBackupRoll("144001000778", "00000001", "00000100", true, m_machine);
    AddBackupRoll("144001000779", "00000001", "00000050", false, "FFFF000000000000");
    AddBackupRoll("144001000780", "00000101", "00000200", false, m_machine);
    // The verification period ended in January; one backup invoice since.
    ASSERT_EQ(m_dm->BkExeSQL("Update sys_UserInfo Set YjEndDate = '2026-01-01 00:00:00', YJFlag = 1"), 1);
    ASSERT_EQ(m_dm->BkExeSQL("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, MAC_NO, Invoice_Date) "
                             "Values ('144001000777', '00000003', 1, ?, '2026-06-01 10:00:00')",
                             {m_machine}),
              1);
    m_seamUi = std::make_unique<ui::SeamSessionUi>();
    m_seamBak = std::make_unique<UBakData>(*m_dm, *m_seamUi, *m_session, m_dataRoot);
    std::string code, number;
    EnsureRollInUse(code, number);
    AnswerUninitialised();
    // The collector has no roll in use for the first two questions.
    m_sim->Push(Script{.cmd = 0x33, .reply = Reply::Er(0x00230000)});
    m_sim->Push(Script{.cmd = 0x33, .reply = Reply::Er(0x00230000)});
    m_setUpRequests = m_sim->Received().size();
  }
  std::string m_machine;
  std::unique_ptr<ui::SeamSessionUi> m_seamUi;
  std::unique_ptr<UBakData> m_seamBak;
};

TEST_F(RestoreTest, BlockAndOpenRollsOfTheMachineAreRestoredThenTheOwedFormsShow) {
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
  script.QueueForm([this](QDialog&) {
    // The verification form completes the verification.
    m_dm->BkExeSQL("Update sys_UserInfo Set SetYJFlag = 1");
    return int(QDialog::Accepted);
  });
  ASSERT_TRUE(m_seamBak->BackupMacInfo(nullptr));

  const auto written = Received(0x21);
  ASSERT_EQ(written.size(), 1u);
  const std::string block = base::text::BytesToHex(written[0].payload);
  EXPECT_EQ(block.substr(0, 16), m_card);
  EXPECT_EQ(block.substr(16, 2), "01");
  EXPECT_EQ(block.substr(32, 14), "20260101000000");
  EXPECT_EQ(block.substr(46, 2), "00");
  EXPECT_EQ(block.substr(48), m_block.substr(48));

  const auto rolls = Received(0xAA);
  ASSERT_EQ(rolls.size(), 2u);
  EXPECT_EQ(base::text::BytesToHex(rolls[0].payload),
            "00000000144001000777"
            "00000001"
            "00000064"
            "00000000");
  EXPECT_EQ(base::text::BytesToHex(rolls[1].payload),
            "00000000144001000780"
            "00000065"
            "000000C8"
            "00000000");

  const std::vector<std::string> forms = {"TFrm_Invoice", "TFrm_Invoice", "TFrm_BKInvInfo"};
  EXPECT_EQ(script.FormsShown(), forms);
  EXPECT_EQ(script.UnexpectedCount(), 0);
  EXPECT_TRUE(m_state.window.RestoredRollSetup);
  EXPECT_EQ(Flag("SetInvFlag"), 1);
  EXPECT_EQ(Flag("SetYJFlag"), 1);
  EXPECT_EQ(m_state.taxpayer.BkVerifyDate, "2026-01-01 00:00:00");
}

TEST_F(RestoreTest, CancellingTheRollFormEndsTheProgramAndRunsNothingMore) {
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  EXPECT_FALSE(m_seamBak->BackupMacInfo(nullptr));
  EXPECT_TRUE(m_state.window.ProgramEndRequested);
  const std::vector<std::string> forms = {"TFrm_Invoice"};
  EXPECT_EQ(script.FormsShown(), forms);
  EXPECT_EQ(Flag("SetInvFlag"), 0);  // the duty stays owed for the next start
  EXPECT_EQ(Flag("SetYJFlag"), 0);
}

TEST_F(RestoreTest, LeavingTheVerificationUnfinishedEndsTheProgram) {
  ui::ScriptedUi script;
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
  script.QueueForm([](QDialog&) { return int(QDialog::Accepted); });
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  EXPECT_FALSE(m_seamBak->BackupMacInfo(nullptr));
  EXPECT_TRUE(m_state.window.ProgramEndRequested);
  EXPECT_EQ(script.FormsShown().size(), 3u);
  EXPECT_EQ(Flag("SetInvFlag"), 1);
  EXPECT_EQ(Flag("SetYJFlag"), 0);
  EXPECT_EQ(m_seamBak->BkInvoices().RowCount(), 1u);
}

// A replacement collector without rolls: the restore hands it the backup's
// open roll and shows the roll management until a roll is in use.
class ReplacedCollectorTest : public UBakDataTest {
 protected:
  void SetUp() override {
    UBakDataTest::SetUp();
    MakeTemplate();
    ASSERT_TRUE(m_bak->BackupMacInfo(nullptr));
    const std::string machine = m_state.taxpayer.CurrUserMacTime.MacNo;
    AddBackupRoll("144001135777", "00000001", "00000100", false, machine);
    // The last invoice issued before the collector was replaced.
    ASSERT_EQ(m_dm->BkExeSQL("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, MAC_NO, Invoice_Date) "
                             "Values ('144001135777', '00000003', 1, ?, '2026-06-01 10:00:00')",
                             {machine}),
              1);
    m_sim->State()->taxControl.rolls.clear();
    m_sim->State()->taxControl.currentRoll.reset();
    m_seamUi = std::make_unique<ui::SeamSessionUi>([this](SessionForm form) -> std::unique_ptr<QDialog> {
      if (form != SessionForm::Invoice) return nullptr;
      return std::make_unique<TFrm_Invoice>(RollFormServices());
    });
    m_seamBak = std::make_unique<UBakData>(*m_dm, *m_seamUi, *m_session, m_dataRoot);
    AnswerUninitialised();
  }
  std::unique_ptr<ui::SeamSessionUi> m_seamUi;
  std::unique_ptr<UBakData> m_seamBak;
};

TEST_F(ReplacedCollectorTest, RestoreEndsWhenARollIsTakenIntoUseAfterTheLastInvoice) {
  ui::ScriptedUi script;
  std::string presetBegin;
  script.QueueForm([](QDialog& dialog) {
    auto& form = dynamic_cast<TFrm_Invoice&>(dialog);
    form.FormShow();
    EXPECT_TRUE(form.SelectRoll("144001135777", "00000001"));
    form.BtnSelectInvClick();
    return form.result();
  });
  script.QueueForm([&presetBegin](QDialog& dialog) {
    auto& range = dynamic_cast<TFrm_InputInv&>(dialog);
    presetBegin = range.BeginEdit()->text().toStdString();
    range.btnOkClick();
    return range.result();
  });
  script.QueueAnswer(ui::Answer::Ok);  // "发票启用成功！"
  ASSERT_TRUE(m_seamBak->BackupMacInfo(nullptr));
  // Once the roll is in use the roll management is not shown again.
  const std::vector<std::string> forms = {"TFrm_Invoice", "TFrm_InputInv"};
  EXPECT_EQ(script.FormsShown(), forms);
  EXPECT_EQ(script.UnexpectedCount(), 0);
  // The restored roll goes on after the last invoice issued before.
  EXPECT_EQ(presetBegin, "00000004");
  const k7sim::SimTaxControlState s = m_sim->State()->taxControl;
  ASSERT_TRUE(s.currentRoll.has_value());
  EXPECT_EQ(s.rolls[*s.currentRoll].nextNo, 4u);
  EXPECT_EQ(Flag("SetInvFlag"), 1);
  EXPECT_FALSE(m_state.window.ProgramEndRequested);
}

}  // namespace
