/*
 * Drives the real device forms, mostly from the main window, with a simulated collector and tax
 * server behind them. ScriptedUi stands in for the operator: a test queues answers and form
 * handlers, then triggers a menu item or clicks a button, and the handlers run while that call is
 * still in progress. Everything a click will ask must therefore be queued before it, in the order
 * it is asked. Results are read from the widgets, the recorded messages, the database and the
 * simulators' state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QKeyEvent>

#include <string>

#include "OnlineDesk.h"
#include "app/FrmMain.h"
#include "core/ui/QtGbk.h"
#include "text/HexText.h"
#include "core/ui/UiSeam.h"
#include "data/DepartmentStore.h"
#include "data/UnitStore.h"
#include "device/ui/FrmDeviceForms.h"
#include "device/ui/FrmTempTest.h"
#include "device/ui/FrmUserInfo.h"

namespace {

using base::text::GbkToUtf8;
using desk::ui::Answer;
using desk::ui::ScriptedUi;

// Every device form from the main window's item or handler that opens it,
// against both simulators; each form is photographed for review.
class DeviceFormsTest : public k7test::OnlineDesk<::testing::Test> {
 protected:
  // A fatal failure inside StartOnline returns only from StartOnline. The wrapper makes SetUp stop
  // as well, and gtest then skips the test body instead of running it without a session.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartOnline(2, k7test::Link::Serial)); }

  // Events are processed between show and grab so that the layout is settled before the picture is
  // taken. mkpath also succeeds when the directory exists, and a picture that cannot be saved
  // fails the test without ending it.
  static void Photograph(QWidget& form, const char* name) {
    form.show();
    QApplication::processEvents();
    QDir().mkpath(SCREENSHOT_DIR);
    EXPECT_TRUE(form.grab().save(QString(SCREENSHOT_DIR) + "/" + name + ".png")) << name;
  }
};

TEST_F(DeviceFormsTest, EveryItemAndHandlerOpensItsForm) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  for (const char* name :
       {"TFrm_userInfo", "TFrm_InitMac", "TFrm_Test", "TFrm_TempTest", "TfrmDepartment", "Tfrm_TaxDate"})
    EXPECT_TRUE(frm.HasForm(name)) << name;
  // Hidden from the menu, yet triggered further down: their handlers must still open the forms.
  for (const char* hidden : {"N_InitMac", "N_Read", "N_Test"})
    EXPECT_FALSE(frm.MenuItem(hidden)->isVisible()) << hidden << " stays hidden";
  EXPECT_TRUE(frm.MenuItem("N_Department")->isVisible()) << "trade type 2 has the department list";

  std::string opened;
  // Builds a handler for the next form. expectChanges is copied into the inner lambda because the
  // handler runs after record has returned, when its parameter no longer exists; opened lives in
  // the test body and can be held by reference.
  auto record = [&](bool expectChanges) {
    return [&, expectChanges](QDialog& dialog) {
      opened = dialog.objectName().toStdString();
      // The cast gives null for another kind of form, so the same recorder also serves where only
      // the name of the opened form matters.
      if (auto* info = qobject_cast<desk::TFrm_userInfo*>(&dialog)) {
        Photograph(*info, "TFrm_userInfo");
        EXPECT_EQ(info->BtnRename->isVisible(), expectChanges);
        EXPECT_EQ(info->BtnUpdateCtl->isVisible(), expectChanges);
        EXPECT_EQ(GbkToUtf8(desk::ui::QStringToGbk(info->edCardTaxNO->text())), "110105600000001");
      }
      return int(QDialog::Rejected);
    };
  };
  for (const char* item : {"N_Read", "N_Rename"}) {
    // Reset on each pass, so that finding it true afterwards proves this item set it and not the
    // one before.
    m_state.window.ShowTaxpayerChange = false;
    script.QueueForm(record(true));
    frm.MenuItem(item)->trigger();
    EXPECT_EQ(opened, "TFrm_userInfo") << item;
    EXPECT_TRUE(m_state.window.ShowTaxpayerChange);
  }

  // Checks both ends of the form's life: the flag set here must be gone once the form is open, and
  // the one set again inside the handler must be gone after it closes.
  m_state.window.HidImportPending = true;
  script.QueueForm([&](QDialog& dialog) {
    opened = dialog.objectName().toStdString();
    auto& form = static_cast<desk::TFrm_InitMac&>(dialog);
    EXPECT_FALSE(m_state.window.HidImportPending);
    Photograph(form, "TFrm_InitMac");
    // At the start of the initialisation just the first step can be pressed; the later ones wait
    // for it.
    EXPECT_TRUE(form.BtnInitMac->isEnabled());
    EXPECT_FALSE(form.BtnImportHID->isEnabled());
    EXPECT_FALSE(form.BtnClearMAC->isEnabled());
    m_state.window.HidImportPending = true;
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_InitMac")->trigger();
  EXPECT_EQ(opened, "TFrm_InitMac");
  EXPECT_FALSE(m_state.window.HidImportPending) << "cleared after the form too";

  // The self-test needs no link check to open; the storage test shows its boxes.
  m_state.taxpayer.ReaderLinked = false;
  script.QueueForm([&](QDialog& dialog) {
    opened = dialog.objectName().toStdString();
    // The link was down while the form opened. It is restored here because the storage test below
    // has to reach the collector.
    m_state.taxpayer.ReaderLinked = true;
    auto& form = static_cast<desk::TFrm_Test&>(dialog);
    form.show();
    form.rdCheck->button(3)->click();
    EXPECT_TRUE(form.PanelSize->isVisible());
    // Yes is for the question before the test, Ok for the message with its outcome. Both must be
    // waiting before the click, which returns only when the test is over.
    script.QueueAnswer(Answer::Yes);
    script.QueueAnswer(Answer::Ok);
    form.BitBtn1->click();
    EXPECT_EQ(form.boxes[0]->text().toStdString(), "4096");
    Photograph(form, "TFrm_Test");
    form.rdCheck->button(0)->click();
    EXPECT_FALSE(form.PanelSize->isVisible());
    EXPECT_EQ(form.boxes[0]->text().toStdString(), "4096") << "the figures stay until the next storage test";
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Test")->trigger();
  EXPECT_EQ(opened, "TFrm_Test");

  // One stored department gives the list a row to show, and its grid is expected to hold exactly
  // that.
  ASSERT_EQ(desk::DepartmentStore(m_dm).Add({"0001", base::text::Gbk("销售部"), "", base::text::Gbk("一楼")}), 0);
  script.QueueForm([&](QDialog& dialog) {
    opened = dialog.objectName().toStdString();
    auto& form = static_cast<desk::TfrmDepartment&>(dialog);
    EXPECT_EQ(form.grdData->rowCount(), 1);
    Photograph(form, "TfrmDepartment");
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Department")->trigger();
  EXPECT_EQ(opened, "TfrmDepartment");

  // False has no effect here, since the form opened is not the taxpayer form; only its name is
  // recorded.
  script.QueueForm(record(false));
  frm.N_TaxDateClick();
  EXPECT_EQ(opened, "Tfrm_TaxDate");

  script.QueueForm([&](QDialog& dialog) {
    opened = dialog.objectName().toStdString();
    auto& form = static_cast<desk::TFrm_TempTest&>(dialog);
    EXPECT_EQ(form.Button7->isEnabled(), frm.HasForm("TFrm_ReportTax")) << "the hub only once it exists";
    form.show();
    form.BtnReadTaxItem->click();
    // A heading, then one line per item of the simulated card.
    EXPECT_EQ(form.cb_Item->count(), static_cast<int>(m_collector.State()->taxItems.size()) + 1);
    // Goes back to the first page for the picture, after the tax items have been read.
    form.PageControl1->setCurrentIndex(0);
    Photograph(form, "TFrm_TempTest");
    return int(QDialog::Rejected);
  });
  frm.BtnTestClick();
  EXPECT_EQ(opened, "TFrm_TempTest");
}

// The login finds a collector that was never initialised and no backup of
// its card: the new machine is initialised and its taxpayer form is the real
// one, without the two changes.
TEST_F(DeviceFormsTest, NewMachineAtLoginOpensTheTaxpayerFormWithoutChanges) {
  // Makes the simulated collector a new one before the main window exists, so it is the login that
  // finds it uninitialised.
  m_collector.State()->taxControl.registered = false;
  ASSERT_EQ(SetCommType(0), 0);
  ASSERT_TRUE(InitReader(1));
  std::string block, bytes;
  // Takes the collector's genuine block, changes one byte and gives it back as the scripted reply.
  // The rest of the block stays as the login expects to read it. The block comes as hexadecimal
  // text, so it has to be turned into bytes before position 8 means the flag.
  ASSERT_EQ(GetMacInfo(block), 0);
  ASSERT_TRUE(base::text::HexToBytes(block, bytes));
  bytes[8] = '\0';  // the initialisation flag of an uninitialised collector
  m_collector.Push(k7sim::Script{.cmd = 0x20, .reply = k7sim::Reply::Ok(bytes)});
  // Deliberately left on from an earlier use: the login must still open the form without the two
  // change buttons.
  m_state.window.ShowTaxpayerChange = true;
  ScriptedUi script;
  script.QueueForm(k7test::AdminLogin());
  script.QueueAnswer(Answer::Yes);  // a new machine: initialise it
  script.QueueAnswer(Answer::Ok);   // "初始化操作成功！"
  // Set inside the handler. If the form never opened, the checks in there would not run at all and
  // the test would pass without them.
  bool isShown = false;
  script.QueueForm([&](QDialog& dialog) {
    auto* info = qobject_cast<desk::TFrm_userInfo*>(&dialog);
    EXPECT_NE(info, nullptr) << dialog.objectName().toStdString();
    // ASSERT cannot be used in a lambda that returns int, because it returns without a value.
    // EXPECT reports the wrong form and this line keeps the null pointer from being used.
    if (!info) return int(QDialog::Rejected);
    info->show();
    QApplication::processEvents();
    isShown = true;
    EXPECT_FALSE(info->BtnRename->isVisible());
    EXPECT_FALSE(info->BtnUpdateCtl->isVisible());
    return int(QDialog::Rejected);
  });
  script.QueueForm(k7test::NoticeClosed());
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  frm.SetTerminate([] {});
  k7test::ShowForMenus(frm);
  EXPECT_TRUE(isShown);
  EXPECT_TRUE(m_collector.State()->taxControl.registered);
  // Looks for the text anywhere among the messages, as the login may show others around it.
  bool isReported = false;
  for (const auto& m : script.Messages()) isReported = isReported || GbkToUtf8(m.text) == "初始化操作成功！";
  EXPECT_TRUE(isReported);
}

TEST_F(DeviceFormsTest, LimitAndNameChangesTakeWhatTheTaxServerAuthorises) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  // Counts anew from the whole log on each call, so the expected value is the total so far: 0
  // after the unchanged limit, 1 after the raised one.
  auto limitWrites = [&] {
    size_t n = 0;
    for (const k7sim::Request& r : m_collector.Received()) n += r.cmd == 0xBD;
    return n;
  };
  // The handler runs while N_Rename is being triggered. Server values are changed between clicks
  // on the same open form, so each change starts from what the previous one left.
  script.QueueForm([&](QDialog& dialog) {
    auto& info = static_cast<desk::TFrm_userInfo&>(dialog);
    info.show();
    QApplication::processEvents();
    m_business->SetLimitYuan(100000);  // what the card holds already
    script.QueueAnswer(Answer::Yes);
    script.QueueAnswer(Answer::Ok);
    info.BtnUpdateCtl->click();
    EXPECT_EQ(limitWrites(), 0u) << "an unchanged limit is not written";
    EXPECT_EQ(GbkToUtf8(script.Messages().back().text), "税局核定的单张发票限额与采集器中的相同，无需变更。");
    // A limit that is written brings no message, so only the Yes to the question is queued,
    // without an Ok. The rename below works the same way.
    m_business->SetLimitYuan(250000);
    script.QueueAnswer(Answer::Yes);
    info.BtnUpdateCtl->click();
    EXPECT_EQ(limitWrites(), 1u);
    EXPECT_EQ(info.edLimit->text().toStdString(), "250000");
    m_business->SetName(base::text::Gbk("新示范商贸有限公司"));
    script.QueueAnswer(Answer::Yes);
    info.BtnRename->click();
    EXPECT_EQ(GbkToUtf8(desk::ui::QStringToGbk(info.edCompName->text())), "新示范商贸有限公司");
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_Rename")->trigger();
  // The collector keeps fen: 250000 * 100 = 25000000.
  EXPECT_EQ(m_collector.State()->invMoney, 25000000u);
  EXPECT_EQ(m_collector.State()->compNameGbk, base::text::Gbk("新示范商贸有限公司"));
  EXPECT_FALSE(m_state.taxpayer.UserInfoLoaded) << "the next read takes the card's new values";
}

TEST_F(DeviceFormsTest, DepartmentDialogRepeatsEntryAndTakesDigitsOnly) {
  desk::DepartmentFlow flow(m_dm);
  ScriptedUi script;
  desk::TfrmEdDept dialog(flow, nullptr);
  dialog.show();
  for (const char c : std::string("0a1b2")) {
    // The event carries the character as its text and no key code. It is sent straight to the
    // field, so the field's own filtering decides what stays: of 0a1b2 the digits 012 remain.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(dialog.DBEdit1, &press);
  }
  EXPECT_EQ(dialog.DBEdit1->text().toStdString(), "012") << "letters have no effect";
  // setText replaces the content without key events, so the digit filter plays no part in what
  // follows.
  dialog.DBEdit1->setText("0012");
  dialog.DBEdit2->setText(QString::fromUtf8("销售部"));
  dialog.BitBtn1->click();
  EXPECT_TRUE(dialog.isVisible()) << "adding stays open for the next department";
  EXPECT_TRUE(dialog.DBEdit1->text().isEmpty());
  dialog.DBEdit1->setText("0012");
  dialog.DBEdit2->setText("x");
  // Only the second save needs an answer. The first one succeeds silently, which is why a single
  // message is recorded at the end.
  script.QueueAnswer(Answer::Ok);
  dialog.BitBtn1->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "部门编号不能重复");
  EXPECT_TRUE(dialog.DBEdit1->text().isEmpty()) << "the repeated number is emptied";
  dialog.btnCancel->click();
  std::vector<desk::DepartmentRow> rows;
  EXPECT_EQ(desk::DepartmentStore(m_dm).List(rows), 1);
  // The number is kept as text; as a numeral it would lose its leading zeros and come back as 12.
  EXPECT_EQ(rows.at(0).Dept_NO, "0012") << "stored exactly as typed";
}

// "删除(&D)" asks first and deletes the current department only on Yes; a
// delete the table refuses is shown with the database's text.
TEST_F(DeviceFormsTest, DeletingADepartmentAsksAndRemovesOnlyTheCurrentRow) {
  desk::DepartmentStore store(m_dm);
  ASSERT_EQ(store.Add({"0001", base::text::Gbk("销售部"), "", ""}), desk::db::kDbOk);
  ASSERT_EQ(store.Add({"0002", base::text::Gbk("财务部"), "", ""}), desk::db::kDbOk);
  desk::FormServices services;
  services.Dm = &m_dm;
  desk::TfrmDepartment form(services);
  ScriptedUi script;
  form.show();
  ASSERT_EQ(form.grdData->rowCount(), 2);
  // Searches for the row by its number instead of relying on the order of the grid. -1 marks not
  // found and is caught before it could be used as a row.
  int row = -1;
  for (int r = 0; r < form.grdData->rowCount(); ++r) {
    if (form.grdData->item(r, 0)->text() == "0002") row = r;
  }
  ASSERT_GE(row, 0);
  form.grdData->setCurrentCell(row, 0);
  script.QueueAnswer(Answer::No);
  form.btnDel->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(GbkToUtf8(script.Messages()[0].text), "确定要删除此部门记录吗？");
  std::vector<desk::DepartmentRow> rows;
  EXPECT_EQ(store.List(rows), 2) << "No deletes nothing";

  // The row is selected again before the second try, so the deletion does not depend on what the
  // refused question left selected.
  form.grdData->setCurrentCell(row, 0);
  script.QueueAnswer(Answer::Yes);
  form.btnDel->click();
  ASSERT_EQ(store.List(rows), 1);
  EXPECT_EQ(rows[0].Dept_NO, "0001");
  EXPECT_EQ(form.grdData->rowCount(), 1);

  // From now on deleting from the table aborts with the text 'kept', which must reach the
  // operator.
  ASSERT_GE(m_dm.ExeSQL("Create Trigger keep Before Delete On DepartMent Begin Select Raise(Abort, 'kept'); End"), 0);
  form.grdData->setCurrentCell(0, 0);
  script.QueueAnswer(Answer::Yes);
  script.QueueAnswer(Answer::Ok);
  form.btnDel->click();
  // The four are the question answered No, the two answered Yes, and at index 3 the error of the
  // failed deletion.
  ASSERT_EQ(script.Messages().size(), 4u);
  EXPECT_NE(GbkToUtf8(script.Messages()[3].text).find("kept"), std::string::npos)
      << GbkToUtf8(script.Messages()[3].text);
  EXPECT_EQ(store.List(rows), 1);
}

TEST_F(DeviceFormsTest, UnitListChecksNumberNameAndRepeatsInOrder) {
  desk::UnitStore units(m_dm);
  // ExeSQL gives the number of rows changed, so 1 confirms that unit 01 is there for the repeat
  // case.
  ASSERT_EQ(m_dm.ExeSQL("Insert Into Units (Unit_No, Unit_Name) Values ('01', 'kg')"), 1);
  desk::FormServices services;
  services.Dm = &m_dm;
  desk::Tfrm_TaxDate form(services);
  ScriptedUi script;
  form.show();
  // The order matters, because the cases share one form. 02 is first refused for its missing name
  // and later saved with one, which also shows that the refusal stored nothing.
  const struct {
    const char* number;
    const char* name;
    const char* message;  // empty: saved
  } cases[] = {
      {"", "x", "编号不能为空！"}, {"02", "", "名称不能为空！"}, {"01", "box", "编号不能重复！"}, {"02", "box", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // A refused row leaves the entry panel open for the next case, so Add is pressed only when the
    // panel is closed.
    if (!form.PSave->isVisible()) form.BtnAdd->click();
    form.dbFirst->setText(c.number);
    form.edUnitName->setText(c.name);
    const size_t before = script.Messages().size();
    // Queued only when a message is expected; a spare Ok could otherwise answer something later.
    if (*c.message) script.QueueAnswer(Answer::Ok);
    form.BtnSave->click();
    if (*c.message) {
      ASSERT_EQ(script.Messages().size(), before + 1);
      EXPECT_EQ(GbkToUtf8(script.Messages().back().text), c.message);
      EXPECT_TRUE(form.PSave->isVisible()) << "the row stays in insert state";
    } else {
      EXPECT_EQ(script.Messages().size(), before);
    }
  }
  // The saved unit is there once, and the refused second 01 has not been added beside the first.
  EXPECT_EQ(units.CountNumber("02"), 1);
  EXPECT_EQ(units.CountNumber("01"), 1);
}

// A number the units table cannot be asked about is told as that failure:
// it was refused as a repeat ("编号不能重复！").
TEST_F(DeviceFormsTest, AUnitNumberThatCannotBeLookedUpSaysSoAndIsNotCalledARepeat) {
  desk::FormServices services;
  services.Dm = &m_dm;
  desk::Tfrm_TaxDate form(services);
  ScriptedUi script;
  form.show();
  form.BtnAdd->click();
  form.dbFirst->setText("07");
  form.edUnitName->setText("box");
  // Renamed only after the form has loaded its list and entered insert state, so that the failure
  // falls on the look-up made by the save.
  ASSERT_GE(m_dm.ExeSQL("Alter Table Units Rename To UnitsAway"), 0);
  script.QueueAnswer(Answer::Ok);
  form.BtnSave->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  const std::string text = GbkToUtf8(script.Messages()[0].text);
  // The message must consist of the form's own sentence and the database's text, which names the
  // table it could not find.
  EXPECT_NE(text.find("计量单位读取失败："), std::string::npos) << text;
  EXPECT_NE(text.find("Units"), std::string::npos) << text;
  EXPECT_TRUE(form.PSave->isVisible()) << "the row stays in insert state";
}

// Enter in the last field of a department or a unit saved nothing: it only
// moved the focus on.
TEST_F(DeviceFormsTest, EnterInTheLastDepartmentOrUnitFieldSavesAsItsButtonDoes) {
  ScriptedUi script;
  // Sends the Return key directly to a widget and returns once it has been handled, so the result
  // can be checked on the next line.
  auto enter = [](QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
  };
  desk::DepartmentFlow flow(m_dm);
  desk::TfrmEdDept dialog(flow, nullptr);
  dialog.show();
  dialog.DBEdit1->setText("0031");
  enter(dialog.DBEdit1);
  dialog.DBEdit2->setText(QString::fromUtf8("收银部"));
  enter(dialog.DBEdit2);
  std::vector<desk::DepartmentRow> rows;
  // Two Returns so far, in the number and in the name, and still no row. The third field is the
  // last one, and there Return saves.
  EXPECT_EQ(desk::DepartmentStore(m_dm).List(rows), 0) << "the first fields move on";
  enter(dialog.DBEdit3);
  EXPECT_EQ(desk::DepartmentStore(m_dm).List(rows), 1);
  EXPECT_TRUE(dialog.DBEdit1->text().isEmpty()) << "adding goes on with the next department";

  desk::FormServices services;
  services.Dm = &m_dm;
  desk::Tfrm_TaxDate form(services);
  form.show();
  form.BtnAdd->click();
  form.dbFirst->setText("07");
  enter(form.dbFirst);
  EXPECT_TRUE(form.PSave->isVisible()) << "the number moves on to the name";
  form.edUnitName->setText(QString::fromUtf8("箱"));
  enter(form.edUnitName);
  // The unit form has two fields, so Return in the name already saves. The panel then closes,
  // unlike the department dialog, which stays open for another entry.
  EXPECT_EQ(desk::UnitStore(m_dm).CountNumber("07"), 1);
  EXPECT_FALSE(form.PSave->isVisible());
  // No answer is queued anywhere in this test: both saves have to finish without a question or a
  // message.
  EXPECT_EQ(script.UnexpectedCount(), 0);
}

// The first step from the main window: the trade-type choice and the
// taxpayer form are the registry's own forms, found by their class names.
TEST_F(DeviceFormsTest, FirstInitialisationStepOpensTheChoiceAndTheTaxpayerFormByName) {
  ScriptedUi script;
  desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
  desk::TFrm_Main frm(services);
  ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(script, frm, k7test::LoginNotice::Closed));
  // Changed after the login, so that the login still meets an initialised collector and the new
  // machine is first seen by the button below.
  m_collector.State()->taxControl.registered = false;
  std::vector<std::string> opened;
  // The inner handlers are queued from within the outer one and run during the click on
  // BtnInitMac, in the order choice, question, taxpayer form, message. They can hold script and
  // opened by reference because the click ends before this handler does.
  script.QueueForm([&](QDialog& dialog) {
    auto& form = static_cast<desk::TFrm_InitMac&>(dialog);
    form.show();
    script.QueueForm([&](QDialog& choice) {
      opened.push_back(choice.objectName().toStdString());
      return int(QDialog::Accepted);
    });
    script.QueueAnswer(Answer::Yes);
    script.QueueForm([&](QDialog& info) {
      opened.push_back(info.objectName().toStdString());
      info.show();
      QApplication::processEvents();
      // Closing the taxpayer form this way does not undo the step: the next button is enabled all
      // the same.
      return int(QDialog::Rejected);
    });
    script.QueueAnswer(Answer::Ok);
    form.BtnInitMac->click();
    EXPECT_FALSE(form.BtnInitMac->isEnabled());
    EXPECT_TRUE(form.BtnImportHID->isEnabled()) << GbkToUtf8(desk::ui::QStringToGbk(form.lbinfo->text()));
    return int(QDialog::Rejected);
  });
  frm.MenuItem("N_InitMac")->trigger();
  // Checked as fatal, since the next two lines index the vector.
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], "TFrm_SelectType");
  EXPECT_EQ(opened[1], "TFrm_userInfo");
  EXPECT_TRUE(m_collector.State()->taxControl.registered);
  // The progress is also written to the settings: after the first step the stored value is 2,
  // matching the button that is now enabled.
  EXPECT_EQ(base::config::Settings().Read(base::config::settings::kInitStep), 2);
  bool isReported = false;
  for (const auto& m : script.Messages()) isReported = isReported || GbkToUtf8(m.text) == "初始化操作成功！";
  EXPECT_TRUE(isReported);
}

}  // namespace
