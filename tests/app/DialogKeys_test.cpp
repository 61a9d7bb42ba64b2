// Every form and dialog the rooms register, as the main window would make
// it: each command button a clerk sees has an Alt key, and within one window
// no two of them share one (the backup form's 放弃 and 退出 both took Alt+C).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <string>

#include "TempDir.h"
#include "app/DataUi.h"
#include "app/DeskServices.h"
#include "backup/ui/BackupForms.h"
#include "batch/ui/FrmBatchInv.h"
#include "core/SessionState.h"
#include "core/ui/FormServices.h"
#include "core/ui/UiSeam.h"
#include "data/dmMain.h"
#include "declare/ui/DeclareForms.h"
#include "device/ui/RegisterDeviceForms.h"
#include "entry/ui/EntryForms.h"
#include "issue/ui/IssueForms.h"
#include "masterdata/ui/MasterDataForms.h"
#include "operations/DeskLoginServices.h"
#include "platform/Platform.h"
#include "print/ui/PrintForms.h"
#include "records/ui/RegisterRecordsForms.h"
#include "session/ui/SessionForms.h"
#include "settings/ui/SettingsForms.h"
#include "taxserver/ui/TaxServerForms.h"
#include "update/ui/FrmUpdateSoft.h"
#include "verify/ui/RegisterVerifyForms.h"

namespace {

using namespace desk;

// The key that presses a button: its own Alt key, or the Alt key its
// caption names as "[P]" for a command the window reaches by a shortcut.
QKeySequence KeyOf(const QAbstractButton& button) {
  if (!button.shortcut().isEmpty()) return button.shortcut();
  const QRegularExpressionMatch named = QRegularExpression(QStringLiteral("\\[([A-Z0-9])\\]")).match(button.text());
  return named.hasMatch() ? QKeySequence(QStringLiteral("Alt+") + named.captured(1)) : QKeySequence();
}

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_dm.DataModuleCreate(), db::kDbOk) << m_dm.ErrorText();
    // No collector answers: the forms open on what they have.
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = false;
    m_state.taxpayer.CurTradeType = 3;
    // As the main window sets them when it is made.
    m_state.window.HideReportPrint = true;
    m_state.window.RollActivated = true;
  }

  // The rooms' forms, registered with what the main window hands them.
  FormRegistry Forms() {
    FormServices s;
    s.Dm = &m_dm;
    s.State = &m_state;
    s.DataRoot = m_dir.Path().string() + "/";
    s.BackupRoot = m_dir.Path().string() + "/backup/";
    s.Session = m_desk.Session();
    s.Store = &m_desk.Own()->Store();
    s.SessionBoxes = &m_desk.Own()->Boxes();
    s.Backup = &m_desk.Own()->Backup();
    s.Business = &m_desk.Business();
    s.Uploader = &m_desk.Uploader();
    s.Clock = &m_desk.Clock();
    s.Update = &m_desk.Update();
    s.UpdateCalls = m_desk.UpdateCalls();
    s.DeclareLink = &m_desk.DeclareLink();
    s.CollectionServer = &m_desk.CollectionServer();
    s.ReadTradeType = [](uint8_t& tradeType) {
      tradeType = 3;
      return 0;
    };
    s.LoadUserMacInfo = [] { return false; };
    s.GetConnType = [](uint8_t& type) {
      type = 2;
      return 0;
    };
    s.EndProgram = [] {};
    s.HasForm = [](const std::string&) { return false; };
    s.MakeForm = [](const std::string&) -> std::unique_ptr<QDialog> { return nullptr; };
    s.OpenForm = [](const std::string&) { return false; };
    FormRegistry forms;
    RegisterSessionForms(forms, s);
    RegisterTaxServerForms(forms, s);
    RegisterMasterDataForms(forms, s);
    RegisterEntryForms(forms, s);
    RegisterPrintForms(forms, s);
    RegisterIssueForms(forms, s);
    RegisterBatchForms(forms, s);
    RegisterRecordsForms(forms, s);
    RegisterVerifyForms(forms, s);
    RegisterDeclareForms(forms, s);
    RegisterDeviceForms(forms, s);
    RegisterUpdateForms(forms, s);
    RegisterBackupForms(forms, s);
    RegisterSettingsForms(forms, s);
    return forms;
  }

  k7test::TempDir m_dir;
  k7test::DataRoot m_root{m_dir.Path()};
  ui::UiDataPrompts m_prompts;
  TDm_Tax m_dm{m_dir.Path().string() + "/", m_prompts};
  SessionState m_state;
  DeskServices m_desk{m_dm, m_state, m_dir.Path().string() + "/"};
};

TEST_F(DialogKeysTest, EveryVisibleButtonOfEveryDialogHasAnAltKeyOfItsOwn) {
  ui::ScriptedUi quiet;  // the boxes a form shows on opening are answered cautiously
  const FormRegistry forms = Forms();
  ASSERT_FALSE(forms.empty());
  for (const auto& [name, make] : forms) {
    SCOPED_TRACE(name);
    std::unique_ptr<QDialog> window = make();
    if (!window) continue;
    window->show();
    QApplication::processEvents();
    std::map<QKeySequence, QString> owners;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (!button->isVisible() || qobject_cast<QPushButton*>(button) == nullptr || button->text().isEmpty()) continue;
      SCOPED_TRACE(button->objectName().toStdString() + " " + button->text().toStdString());
      const QKeySequence key = KeyOf(*button);
      EXPECT_FALSE(key.isEmpty()) << "a button without an Alt key";
      if (key.isEmpty()) continue;
      const auto [at, isNew] = owners.emplace(key, button->text());
      EXPECT_TRUE(isNew) << key.toString().toStdString() << " also on " << at->second.toStdString();
    }
    window->hide();
  }
}

}  // namespace
