/*
 * Drives the invoice check form as an operator would: fields are filled, the button is clicked,
 * and the test looks at the message box and at the request that reached the fake server. The fake
 * and the form share one SessionState, and ScriptedUi answers the box so that nothing blocks.
 */
#include "taxserver/ui/FrmCheckInv.h"

#include <gtest/gtest.h>

#include "FakeTaxBusiness.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace {

using namespace desk;

TEST(FrmCheckInv, ChecksTheTypedInvoiceAndStaysOpenForTheNext) {
  SessionState state;
  state.taxpayer.CurrUserMacTime.CardNo = "1234567890ABCDEF";
  k7test::FakeTaxBusiness business(state.server);
  business.AuthAnswer = base::text::Gbk("该发票为真票");
  FormServices services;
  services.Business = &business;
  services.State = &state;
  Tfrm_CheckInv form(services);
  form.show();
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("发票真伪鉴别"));
  EXPECT_EQ(form.edInvDate->date(), QDate::currentDate());
  ui::ScriptedUi script;
  script.QueueAnswer(ui::Answer::Ok);
  form.edInvNO->setText("1100001234");
  // Called directly, since the test moves no focus; it pads the ten typed digits to twelve with
  // leading zeros.
  EXPECT_TRUE(form.edInvNOExit());
  EXPECT_EQ(form.edInvNO->text(), "001100001234");
  form.edInvoiceNO->setText("7");
  form.edInvMoney->setText("12.5");
  form.edCheckCode->setText("98765");
  form.edInvDate->setDate(QDate(2026, 12, 1));
  form.btnOk->click();
  ASSERT_EQ(script.Messages().size(), 1u);
  EXPECT_EQ(base::text::GbkToUtf8(script.Messages()[0].text), "该发票为真票");
  EXPECT_EQ(script.Messages()[0].icon, ui::Icon::Information);
  ASSERT_EQ(business.AuthRequests.size(), 1u);
  EXPECT_EQ(business.AuthRequests[0].InvNo, "00000007");
  EXPECT_EQ(business.AuthRequests[0].InvDate, "20261201");
  // The amount goes out in hundredths: 12.5 becomes 1250.
  EXPECT_EQ(business.AuthRequests[0].Amount, "1250");
  EXPECT_TRUE(form.isVisible());

  form.BitBtn1->click();
  EXPECT_TRUE(form.edInvNO->text().isEmpty());
  EXPECT_TRUE(form.edCheckCode->text().isEmpty());
  EXPECT_EQ(form.edInvMoney->text(), "0");
  EXPECT_EQ(form.edInvDate->date(), QDate::currentDate());
}

}  // namespace
