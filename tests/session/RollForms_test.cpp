/*
 * Drives the roll form and its range, count and download dialogs through their own widgets and
 * click handlers, with the simulated collector behind them. A test hands rolls to the collector,
 * builds the form and calls FormShow, which fills the rows and selects one of them. Answers to
 * message boxes and nested dialogs are queued in a ScriptedUi before the action that opens them,
 * since that action does not return until they are answered. The dialogs are also built alone,
 * with strings or lists of the test as their output.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "core/ui/UiSeam.h"
#include "data/RollStore.h"
#include "session/CommonSession.h"
#include "session/ui/FrmInvoice.h"
#include "session/ui/RollDialogs.h"
#include "text/HexText.h"

// The roll forms offscreen over the collector simulator: what the grid
// shows, the keys and the dialogs' own checks as the operator meets them.
namespace {

using namespace desk;

class RollFormsTest : public k7test::SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A fatal failure in the base SetUp ends just that function, so without this check the lines
    // below would go on with a simulator that may not exist.
    if (HasFatalFailure()) return;
    m_sim->State()->taxControl.rolls.clear();
    m_sim->State()->taxControl.currentRoll.reset();
    m_session = std::make_unique<CollectorSession>(*m_dm, m_state, m_ui);
  }
  // The numbers travel as eight hex digits each: 1 to 50 becomes 00000001 and 00000032. A failed
  // ASSERT here leaves this helper only; the calling test runs on.
  void Hand(const char* code12, uint32_t first, uint32_t last) {
    ASSERT_EQ(SetNetInv(std::string("00000000") + code12 + base::text::UIntHex(first, 8) +
                        base::text::UIntHex(last, 8) + "00000000"),
              0);
  }
  std::unique_ptr<TFrm_Invoice> Form() { return std::make_unique<TFrm_Invoice>(RollFormServices()); }
  // The roll form's services: the collector session over the test's data.
  FormServices RollFormServices() const {
    // The services carry raw pointers into the fixture. A form is a local of its test, so it is
    // gone before the fixture releases the session.
    FormServices services;
    services.Dm = m_dm.get();
    services.Session = m_session.get();
    services.DataRoot = m_dataRoot;
    return services;
  }
  std::unique_ptr<CollectorSession> m_session;
};

TEST_F(RollFormsTest, EnterInTheGridTakesTheSelectedRollIntoUseAndClosesTheForm) {
  Hand("144001135001", 1, 50);
  Hand("144001135002", 101, 150);
  ui::ScriptedUi script;
  // Runs when the form opens its range dialog. The value returned stands for the result of the
  // modal call, so OK has to be clicked first.
  script.QueueForm([](QDialog& dialog) {
    auto& range = dynamic_cast<TFrm_InputInv&>(dialog);
    // The dialog shows decimal numbers, although this roll was handed out as hex 00000065 to
    // 00000096.
    EXPECT_EQ(range.BeginEdit()->text(), "00000101");
    EXPECT_EQ(range.EndEdit()->text(), "00000150");
    EXPECT_FALSE(range.Info()->isVisibleTo(&range));
    range.btnOkClick();
    return range.result();
  });
  script.QueueAnswer(ui::Answer::Ok);  // "发票启用成功！"
  auto form = Form();
  form->FormShow();
  ASSERT_EQ(form->RollRows().size(), 2u);
  ASSERT_TRUE(form->SelectRoll("144001135002", "00000101"));
  // The key goes to the table and not to the form, so the test covers what the grid itself does
  // with Enter.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form->Rolls(), &enter);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "发票启用成功！");
  // The simulator keeps rolls in the order of handing out, so index 1 is the roll starting at 101.
  EXPECT_EQ(m_sim->State()->taxControl.rolls[1].started, true);
  const std::vector<RollRow>& rows = form->RollRows();
  EXPECT_TRUE(rows[1].Is_CurrUser);
}

// With the one-number start roll used up no roll is in use, and the form
// selected the first code of the list, a roll of another paper.
TEST_F(RollFormsTest, RanOutRollLeavesTheNextRollOfTheTradeTypesPaperSelected) {
  Hand("144001102100", 1, 100);    // "04,06,07" page
  Hand("144001103100", 201, 201);  // "03,05" page, used up
  Hand("144001103101", 202, 300);  // "03,05" page
  Hand("144001135001", 301, 301);  // a 76 mm roll of type 0, used up
  Hand("144001135002", 302, 400);  // a 76 mm roll of type 0
  // Indexes 1 and 3 are the two one-number rolls. A property other than 0 on a roll that is not in
  // use makes the form treat it as used up.
  m_sim->State()->taxControl.rolls[1].property = 1;
  m_sim->State()->taxControl.rolls[3].property = 1;
  struct Case {
    int tradeType;
    const char* code;
  };
  // Types 3 and 5 must pass over 144001103100, which has their paper but no number left. Type 13
  // stands in neither choice list and expects the page roll handed out first.
  for (const Case& c : {Case{0, "144001135002"}, Case{3, "144001103101"}, Case{5, "144001103101"},
                        Case{7, "144001102100"}, Case{13, "144001102100"}}) {
    SCOPED_TRACE(c.tradeType);
    m_state.taxpayer.CurTradeType = c.tradeType;
    auto form = Form();
    form->FormShow();
    ASSERT_EQ(form->RollRows().size(), 5u);
    const int row = form->Rolls()->currentIndex().row();
    // Without a selection the row is -1, and the cast to size_t would turn it into an index far
    // outside the list.
    ASSERT_GE(row, 0);
    EXPECT_EQ(form->RollRows()[static_cast<size_t>(row)].Invoice_NO, c.code);
    EXPECT_FALSE(form->RollRows()[static_cast<size_t>(row)].Is_Over);
  }
}

// 下载发票 and 缴销 both had Alt+F, and the key pressed neither.
TEST_F(RollFormsTest, EachCommandOfTheRollFormHasAnAltKeyOfItsOwn) {
  ui::ScriptedUi script;
  auto form = Form();
  // A child widget counts as visible only while its window is shown, so without this every button
  // would be skipped below.
  form->show();
  QApplication::processEvents();
  std::map<QKeySequence, QString> owners;
  for (QPushButton* button : form->findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    EXPECT_FALSE(key.isEmpty()) << button->text().toStdString();
    if (key.isEmpty()) continue;
    // emplace keeps an entry that is already there. On a clash the iterator therefore still points
    // at the first owner, and the message can name both buttons.
    const auto [at, isNew] = owners.emplace(key, button->text());
    EXPECT_TRUE(isNew) << key.toString().toStdString() << " on " << at->second.toStdString() << " and "
                       << button->text().toStdString();
  }
  // Keeps the test from passing when the loop found no buttons to check.
  EXPECT_GE(owners.size(), 5u) << "启用, 恢复, 下载, 缴销 and 关闭";
}

TEST_F(RollFormsTest, ChoiceGroupShowsForAMultiTypeCodeWithoutAnIssuedInvoice) {
  Hand("144001103100", 1, 50);     // the "03,05" choice
  Hand("144001102100", 101, 150);  // the "04,06,07" choice
  Hand("144001135001", 201, 250);  // one trade type
  auto form = Form();
  form->FormShow();
  struct Case {
    const char* code;
    const char* beginNo;
    bool isGroup1Shown, isGroup2Shown;
  };
  for (const Case& c : {Case{"144001103100", "00000001", true, false}, Case{"144001102100", "00000101", false, true},
                        Case{"144001135001", "00000201", false, false}}) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(form->SelectRoll(c.code, c.beginNo));
    form->ShowRollKindOfRow(form->Rolls()->currentIndex().row());
    // isVisibleTo asks whether the group would appear if the form did, so the answer does not
    // depend on the form being on screen.
    EXPECT_EQ(form->TradeGroup(1)->isVisibleTo(form.get()), c.isGroup1Shown);
    EXPECT_EQ(form->TradeGroup(2)->isVisibleTo(form.get()), c.isGroup2Shown);
    EXPECT_FALSE(form->KindLabel()->text().isEmpty());
    // No template pictures in this data root: the picture is cleared.
    EXPECT_TRUE(form->Picture()->pixmap().isNull());
  }
}

TEST_F(RollFormsTest, RangeDialogOfAMismatchedRestoredRollClosesWithoutOk) {
  RangePreset preset;
  preset.beginNo = preset.endNo = "0";
  preset.isRefused = true;
  // The marker text shows whether the dialog wrote to its output; an empty string could not tell
  // that.
  std::string beginNo = "unchanged", endNo;
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);
  TFrm_InputInv dialog(preset, m_state, beginNo, endNo);
  dialog.show();
  // The dialog may close itself from the event loop. Five rounds at most, so one that stays open
  // fails the test and does not hang it.
  for (int i = 0; i < 5 && dialog.isVisible(); ++i) QApplication::processEvents();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "请选择上次未用完的发票卷进行录入");
  // Even a click on OK after the refusal must leave the caller's number alone.
  dialog.btnOkClick();
  EXPECT_EQ(beginNo, "unchanged");
}

TEST_F(RollFormsTest, RangeDialogButtonsClearTheSurrenderMode) {
  RangePreset preset;
  preset.beginNo = "00000125";
  preset.endNo = "00000150";
  for (bool isOk : {true, false}) {
    SCOPED_TRACE(isOk ? "OK" : "Close");
    // Set again in each round, because the round before has cleared it.
    m_state.window.SurrenderMode = true;
    std::string beginNo, endNo;
    TFrm_InputInv dialog(preset, m_state, beginNo, endNo);
    isOk ? dialog.btnOkClick() : dialog.BtnCancelClick();
    EXPECT_FALSE(m_state.window.SurrenderMode);
    // OK copies the preset's first number out; Close leaves the caller's string empty.
    EXPECT_EQ(beginNo, isOk ? "00000125" : "");
  }
}

TEST_F(RollFormsTest, RollCountAcceptsOneHundredFiftyWhileTheCodeIsHidden) {
  struct Case {
    const char* text;
    bool isAccepted;
  };
  for (const Case& c : {Case{"150", true}, Case{"1", true}, Case{"0", false}}) {
    SCOPED_TRACE(c.text);
    ui::ScriptedUi script;
    if (!c.isAccepted) script.QueueAnswer(ui::Answer::Ok);
    // A refused count must leave this -1 in place, which no valid entry could produce.
    int count = -1;
    std::string code;
    TFrm_RollNum dialog(count, code);
    dialog.CountEdit()->setText(c.text);
    dialog.btnOkClick();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.isAccepted);
    EXPECT_EQ(count, c.isAccepted ? std::stoi(c.text) : -1);
    EXPECT_EQ(script.Messages().empty(), c.isAccepted);
  }
}

TEST_F(RollFormsTest, DownloadDialogOffersThePendingRangesButTakesOnlyRowOne) {
  std::vector<RollRow> pending(3);
  const char* firsts[] = {"00000001", "00000201", "00000401"};
  for (size_t i = 0; i < 3; ++i) {
    pending[i].Invoice_NO = "144001110100";
    pending[i].Inv_Begin_NO = firsts[i];
  }
  std::vector<NetRangeRow> ranges;
  TFrm_InputNetInv dialog(pending, "", ranges);
  EXPECT_EQ(dialog.Begin(1)->text(), "00000001");
  EXPECT_EQ(dialog.Begin(3)->text(), "00000401");
  EXPECT_FALSE(dialog.Begin(2)->isVisibleTo(&dialog));
  // Leaving the field pads the number to eight digits: 50 becomes 00000050.
  dialog.End(1)->setText("50");
  ASSERT_TRUE(dialog.EndNo1Exit());
  EXPECT_EQ(dialog.End(1)->text(), "00000050");
  // Row 11 repeats the code and numbers of row 1, yet a single range may come out.
  dialog.Code(11)->setText("144001110100");
  dialog.Begin(11)->setText("00000001");
  dialog.End(11)->setText("00000050");
  ui::ScriptedUi script;
  dialog.btnOkClick();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(script.Messages().empty());
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].beginNo, "00000001");
  EXPECT_EQ(ranges[0].endNo, "00000050");
}

}  // namespace
