/*
 * Tests the preview dialog shown before an invoice is issued or voided. The dialog takes its
 * content from session globals (the record, number and total) and its stage from PreviewPrintStage
 * and VoidPreviewMode, so these are set before the form is built and FormShow() is called.
 * ScriptedUi stands in for the paper confirmation and records which forms were opened.
 */
#include "issuing/ui/FrmServPreviewZMTY.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace {

using desk::ui::ScriptedUi;

// Works in the destructor, so the globals are reset even when an ASSERT leaves the test early;
// otherwise a void stage would leak into the next test.
struct StageGuard {
  ~StageGuard() {
    desk::PreviewPrintStage = false;
    desk::VoidPreviewMode = false;
    desk::RedInvoiceMode = false;
    desk::CurRecordIn = TrecordIn{};
  }
};

// Values are scaled integers: 15 with one decimal is 1.5, 1234 is 12.34 and 823 is 8.23. The payer
// carries 180 trailing blanks, which the label must not show.
void FillRecord() {
  TrecordIn& r = desk::CurRecordIn;
  r = TrecordIn{};
  r.Customer = k7text::Gbk("北京某某有限公司") + std::string(180, ' ');
  r.LineCount = "1";
  TInvoiceDTL line;
  line.ItemName = k7text::Gbk("咨询服务");
  line.NumDec = "1";
  line.ItemNum = "15";
  line.ItemMoney = "1234";
  line.ItemPrice = "823";
  line.ItemUnit = "h";
  r.Lines = {line, TInvoiceDTL{}};
  desk::CurInvNo = "00000501";
  desk::InvTotalMoney = 12.34;
}

void PressEnter(QDialog& form) {
  // sendEvent delivers at once, so the result can be checked as soon as it returns.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
}

TEST(FrmServPreviewZMTY, ConfirmStageShowsTheRecordToBeIssued) {
  StageGuard guard;
  FillRecord();
  desk::TFrm_ServPreviewZMTY form;
  form.FormShow();
  EXPECT_EQ(form.Label("lbItem1")->text(), QString::fromUtf8("咨询服务"));
  EXPECT_EQ(form.Label("labNum1")->text(), "1.5");
  EXPECT_EQ(form.Label("labPrice1")->text(), "8.23");
  EXPECT_EQ(form.Label("lbMoney1")->text(), "12.34");
  EXPECT_EQ(form.Label("lbTotalMoney")->text(), "12.34");
  EXPECT_EQ(form.Label("lbPrtInvNo")->text(), "00000501");
  EXPECT_EQ(form.Label("lbPayUser1")->text(), QString::fromUtf8("北京某某有限公司"));
  EXPECT_TRUE(form.Label("lbCheckCode")->text().isEmpty());
  EXPECT_FALSE(form.BtnOk()->isHidden());
  EXPECT_TRUE(form.BtnPrt()->isHidden());
}

// Enter never accepts in the stages that lead to an issue or a void.
TEST(FrmServPreviewZMTY, EnterDoesNothingInConfirmAndVoidStages) {
  for (bool voidStage : {false, true}) {
    SCOPED_TRACE(voidStage);
    StageGuard guard;
    FillRecord();
    desk::PreviewPrintStage = voidStage;
    desk::VoidPreviewMode = voidStage;
    ScriptedUi ui;
    desk::TFrm_ServPreviewZMTY form;
    form.FormShow();
    // -1 is neither Accepted nor Rejected, so finding it unchanged proves that the key did not
    // close the form either way.
    form.setResult(-1);
    PressEnter(form);
    EXPECT_EQ(form.result(), -1);
    EXPECT_TRUE(ui.FormsShown().empty());
  }
}

TEST(FrmServPreviewZMTY, OkNeedsThePaperConfirmation) {
  struct Case {
    int paperAnswer;
    int expected;
  } const cases[] = {{QDialog::Rejected, -1}, {QDialog::Accepted, QDialog::Accepted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paperAnswer);
    StageGuard guard;
    FillRecord();
    ScriptedUi ui;
    // Answers the one form that OK opens. When it is refused, the preview keeps -1 and can still
    // be used.
    ui.QueueForm([&](QDialog&) { return c.paperAnswer; });
    desk::TFrm_ServPreviewZMTY form;
    form.FormShow();
    form.setResult(-1);
    form.btnOKClick();
    EXPECT_EQ(form.result(), c.expected);
    EXPECT_EQ(ui.FormsShown().size(), 1u);
  }
}

TEST(FrmServPreviewZMTY, VoidStageAcceptsWithoutPaperConfirmation) {
  StageGuard guard;
  desk::PreviewPrintStage = true;
  desk::VoidPreviewMode = true;
  ScriptedUi ui;
  desk::TFrm_ServPreviewZMTY form;
  form.FormShow();
  form.btnOKClick();
  // A new QDialog has the result Rejected, so Accepted can only come from the click.
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_TRUE(ui.FormsShown().empty());
  EXPECT_FALSE(form.Label("lbFeipiao")->isHidden());
}

}  // namespace
