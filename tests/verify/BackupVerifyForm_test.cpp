// The restored collector's verification form from its keys and buttons: one
// of "验旧[&F]", "打印[&P]" and "完成[&F]" is shown at a time, and Alt+F
// presses whichever of the two F buttons that is.

#include <QApplication>
#include <QDateTime>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <tuple>

#include "PressAlt.h"
#include "VerifyFixture.h"
#include "core/ui/UiSeam.h"
#include "verify/ui/FrmInvInfo.h"

namespace {

using base::text::Gbk;
using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::VerifyFlowTest;

using Buttons = std::tuple<bool, bool, bool>;  // 验旧, 打印, 完成 shown

Buttons ShownButtons(const desk::TFrm_BKInvInfo& form) {
  return {form.BtnHandInvoice()->isVisible(), form.BtnPrt()->isVisible(), form.BtnOver()->isVisible()};
}

bool Said(const ScriptedUi& script, const std::string& utf8) {
  for (const auto& m : script.Messages())
    if (m.text.find(Gbk(utf8)) != std::string::npos) return true;
  return false;
}

class BackupVerifyFormTest : public VerifyFlowTest {
 protected:
  void SetUp() override {
    VerifyFlowTest::SetUp();
    const TUserMacTime& user = m_state.taxpayer.CurrUserMacTime;
    // Issued yesterday, after a verification a month ago.
    const QDateTime now = QDateTime::currentDateTime();
    const std::string issued = now.addDays(-1).toString("yyyy-MM-dd 10:00:00").toStdString();
    for (int i = 0; i < 3; ++i) {
      ASSERT_GE(
          m_dm->BkConnection().Exec(
              "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, Check_Code, "
              "MAC_NO, Customer) Values ('001100000001', ?, 1, ?, 2550, '1234-5678-9012-3456-7890', ?, ?)",
              {base::text::PadStr(std::to_string(301 + i), "0", "L", 8), issued, user.MacNo, Gbk("北河市某某公司")}),
          0);
    }
    m_state.taxpayer.BkVerifyDate = now.addDays(-30).toString("yyyy-MM-dd 00:00:00").toStdString();
    // The card's backup row, its verification owed.
    desk::CardBackupStore cards(*m_dm);
    ASSERT_EQ(cards.Add(user.CardNo), 1);
    ASSERT_EQ(cards.SetFlag(user.CardNo, desk::CardFlag::SetYJFlag, false), 1);
    ASSERT_EQ(
        cards.ModifyVerification(user.CardNo, m_state.taxpayer.BkVerifyDate, m_state.taxpayer.BkVerifyDate, false, ""),
        1);
  }

  static void Activate(QWidget& form) {
    form.show();
    QApplication::processEvents();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  static void PressAlt(QWidget& form, Qt::Key key) { k7test::PressAlt(form, key); }
};

TEST_P(BackupVerifyFormTest, AltFPressesWhicheverOfVerifyAndCompleteIsShown) {
  ScriptedUi script;
  desk::TFrm_BKInvInfo form(Services());
  ASSERT_NO_FATAL_FAILURE(Activate(form));
  ASSERT_EQ(form.MainGrid()->rowCount(), 3);
  EXPECT_EQ(ShownButtons(form), Buttons(true, false, false));

  // At first Alt+F is "验旧[&F]": its question comes; No leaves the form as it was.
  script.QueueAnswer(Answer::No);
  PressAlt(form, Qt::Key_F);
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "您确认现在进行验旧操作么？");
  EXPECT_TRUE(m_business.BatchCounts.empty());
  EXPECT_EQ(ShownButtons(form), Buttons(true, false, false));

  // Yes uploads, stores and shows the sheet; "完成[&F]" is then the one shown.
  script.QueueAnswer(Answer::Yes);
  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });  // the sheet's preview
  PressAlt(form, Qt::Key_F);
  EXPECT_EQ(m_business.BatchCounts, (std::vector<int>{3}));
  EXPECT_EQ(script.FormsShown(), (std::vector<std::string>{"TFrm_PrtInvInfo"}));
  EXPECT_EQ(ShownButtons(form), Buttons(false, false, true));
  EXPECT_TRUE(m_business.Notices.empty());

  // Now Alt+F completes: the notice, the collector's clock, the form closes.
  PressAlt(form, Qt::Key_F);
  EXPECT_EQ(m_business.Notices.size(), 1u);
  EXPECT_TRUE(Said(script, "发票验旧成功！"));
  EXPECT_FALSE(m_sim->State()->taxControl.yjDateTime.empty());
  EXPECT_TRUE(
      desk::CardBackupStore(*m_dm).ReadFlag(m_state.taxpayer.CurrUserMacTime.CardNo, desk::CardFlag::SetYJFlag));
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), int(QDialog::Accepted));
}

TEST_P(BackupVerifyFormTest, ASheetThatCouldNotBeShownLeavesOnlyPrintAndPrintThenLeavesOnlyComplete) {
  ScriptedUi script;
  desk::TFrm_BKInvInfo form(Services());
  ASSERT_NO_FATAL_FAILURE(Activate(form));
  // The collector does not answer its trade type for the sheet.
  m_sim->Push(k7sim::Script{.cmd = 0x9B, .reply = k7sim::Reply::Er(0x00210000)});
  script.QueueAnswer(Answer::Yes);
  form.BtnHandInvoice()->click();
  EXPECT_TRUE(script.FormsShown().empty());
  EXPECT_EQ(ShownButtons(form), Buttons(false, true, false));
  // Alt+F presses neither of the hidden F buttons.
  PressAlt(form, Qt::Key_F);
  EXPECT_TRUE(m_business.Notices.empty());
  EXPECT_EQ(m_business.BatchCounts, (std::vector<int>{3}));

  script.QueueForm([](QDialog&) { return int(QDialog::Rejected); });
  PressAlt(form, Qt::Key_P);
  EXPECT_EQ(script.FormsShown(), (std::vector<std::string>{"TFrm_PrtInvInfo"}));
  EXPECT_EQ(ShownButtons(form), Buttons(false, false, true));

  // Closing before completing asks; No keeps the form open.
  script.QueueAnswer(Answer::No);
  form.close();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(Said(script, "发票验旧尚未完成"));
}

INSTANTIATE_TEST_SUITE_P(BothLinks, BackupVerifyFormTest, ::testing::Values(k7test::Link::Serial, k7test::Link::Hid),
                         [](const auto& info) { return info.param == k7test::Link::Serial ? "Serial" : "Hid"; });

}  // namespace
