// The void form over the workstation's own parts: the collector simulator on
// the link, the session wrappers, the invoice store with both databases and
// the previews, every box and form answered through the seam; the tax server
// is a fake uploader.

#include "issue/ui/FrmFeiPiao.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InvoiceBuilder.h"
#include "SimSessionFixture.h"
#include "StagedInvoice.h"
#include "time/DateTime.h"
#include "core/SessionState.h"
#include "core/ui/UiSeam.h"
#include "data/InvoiceStore.h"
#include "data/PendingIssueTable.h"
#include "issue/CollectorIssuer.h"
#include "print/ui/FrmServPreviewFamily.h"
#include "print/ui/FrmServPreviewZMTY.h"
#include "operations/MainWindowFlow.h"
#include "session/CommonSession.h"
#include "session/ui/SeamSessionUi.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using base::text::Gbk;
using desk::ui::Answer;
using desk::ui::ScriptedUi;

// Issued invoices and blanks are voided by different commands, which lets Sent tell the two kinds
// of void apart.
constexpr uint8_t kVoidIssuedCmd = 0xBE;
constexpr uint8_t kVoidBlankCmd = 0x82;

// Stands in for the tax server: each call is counted, also when it fails, and voidStatus sets what
// a void upload answers.
class FakeUploader : public desk::InvoiceUploader {
 public:
  int UploadInvoices() override { return ++invoiceUploads, 0; }
  int UploadVoidData(std::string& text) override {
    ++voidUploads;
    text.clear();
    return voidStatus;
  }
  int invoiceUploads = 0;
  int voidUploads = 0;
  int voidStatus = 0;
};

// The preview in void mode, confirmed.
void QueueConfirmedVoidPreview(ScriptedUi& script) {
  // The preview shows itself, is accepted by slot name and then gets the OK click of its own
  // class. There are two preview types to try; a cast that does not fit gives null and is skipped.
  // Queue this where the preview comes up, between the answers to the confirmation and to the
  // closing message.
  script.QueueForm([](QDialog& form) {
    form.show();
    QMetaObject::invokeMethod(&form, "accept");
    if (auto* general = dynamic_cast<desk::TFrm_ServPreviewZMTY*>(&form)) general->btnOKClick();
    if (auto* family = dynamic_cast<desk::TFrm_ServPreviewFamily*>(&form)) family->btnOKClick();
    return form.result();
  });
}

class FeiPiaoTest : public k7test::SimSessionTest<desk::ui::SeamSessionUi> {
 protected:
  // Brings the workstation to the point where a form can void: session open, tax items loaded,
  // rolls read and the current number known. The steps build on one another, and a failing
  // assertion ends the set-up there.
  void SetUp() override {
    SimCollectorTest::SetUp();
    using namespace desk;
    // An ASSERT inside a helper returns from that helper only; this wrapper makes SetUp stop as
    // well.
    ASSERT_NO_FATAL_FAILURE(OpenSession(1500));
    m_state.taxpayer.InvLineCount = 6;
    m_state.invoice.OnlineIssue = true;
    m_state.window.CurOperatorName = Gbk("张三");
    ASSERT_TRUE(LoadUserInfoAndTaxItems(*m_dm, true, [](const std::string&) {}));
    ASSERT_TRUE(m_session->LoadUserMacInfo());
    ASSERT_EQ(m_session->SyncInvoiceRolls(), 0);
    // The roll in use is marked by the current number read before.
    m_session->LoadCurInvNo();
    ASSERT_EQ(m_session->RebuildMainInvoiceArea(), 0);
    // The first reading's answer is ignored. This one follows the rebuilt roll table and must
    // succeed, because the tests take the current code and number from the session.
    ASSERT_TRUE(m_session->LoadCurInvNo());
    ASSERT_GE(m_dm->OpenSQL("Select TaxItemIndex From Tax_Item"), 1);
    m_taxItem = db::AsText(m_dm->Run_Query.At(0, 0));
  }

  // Issues one invoice on the collector; answers its number (8 digits).
  std::string Issue() {
    // Writes straight to the collector, without an issue form, and then has the session read the
    // current number again because the write has moved it on.
    const TrecordIn rec = k7test::RecordInBuilder()
                              .Line(k7test::LineBuilder(Gbk("餐费"), "2550").TaxItem(m_taxItem))
                              .Set(&TrecordIn::Customer, Gbk("北河市某某餐饮有限公司"))
                              .Set(&TrecordIn::UserName, Gbk("张三"))
                              .Set(&TrecordIn::UserDTLNO, "0")
                              // The families' extended part: freight and date.
                              .Set(&TrecordIn::YBF, "0")
                              .Set(&TrecordIn::RQ, "2026/12/01")
                              .Build();
    TrecordOut out;
    EXPECT_EQ(m_issuer.Write(rec, out, false), 0);
    // The collector's own time of issue, from which the refusal cases work out a clock in another
    // month.
    m_issuedAt = out.InvDateTime;
    EXPECT_TRUE(m_session->LoadCurInvNo());
    // Padded on the left to the width under which rows are stored and compared: 501 becomes
    // 00000501.
    return base::text::PadStr(out.InvNo, "0", "L", 8);
  }

  // The services are plain pointers into the fixture, so a form must not outlive it. Each press in
  // a test builds a new form on the same session.
  std::unique_ptr<desk::TFrm_FeiPiao> Form() {
    desk::FormServices services;
    services.Dm = m_dm.get();
    services.State = &m_state;
    services.Session = m_session.get();
    services.Uploader = &m_uploader;
    return std::make_unique<desk::TFrm_FeiPiao>(services);
  }

  // Kinds of the rows stored under the current code and this number: 1 issued, 2 red-lettered, 3
  // voided. Sorted, so {1, 3} does not depend on which row was written first. A count of zero or
  // less gives an empty list, because the loop then does not run.
  std::vector<int> Kinds(bool isBackup, const std::string& number) {
    const std::string sql = "Select Invoice_Type From Invoice Where Inv_No = ? And Invoice_NO = ? Order By 1";
    const desk::db::Params params = {Code12(), number};
    const int n = isBackup ? m_dm->BkOpenSQL(sql, params) : m_dm->OpenSQL(sql, params);
    std::vector<int> kinds;
    desk::db::RowSet& rows = isBackup ? m_dm->BKRun_Query : m_dm->Run_Query;
    for (int i = 0; i < n; ++i) kinds.push_back(static_cast<int>(desk::db::AsInt(rows.At(i, size_t{0}))));
    return kinds;
  }

  std::string Code12() const { return m_state.invoice.CurInvCode; }
  std::string StoredNextNo() {
    EXPECT_EQ(m_dm->OpenSQL("Select Curr_Inv_no From sys_UserInfo"), 1);
    return desk::db::AsText(m_dm->Run_Query.At(0, size_t{0}));
  }
  // Counts over the whole test, not since the last press, so a second press that sends nothing
  // leaves the count at 1.
  int Sent(uint8_t cmd) {
    const auto received = m_sim->Received();
    return static_cast<int>(
        std::count_if(received.begin(), received.end(), [cmd](const k7sim::Request& r) { return r.cmd == cmd; }));
  }
  // Compares in UTF-8, the encoding of the text passed in. A byte search in GBK could also match
  // halfway through a character, since its second bytes overlap its first ones.
  static bool Shown(const ScriptedUi& ui, const std::string& utf8) {
    for (const auto& m : ui.Messages())
      if (base::text::GbkToUtf8(m.text).find(utf8) != std::string::npos) return true;
    return false;
  }
  static std::string AllMessages(const ScriptedUi& ui) {
    std::string all;
    for (const auto& m : ui.Messages()) all += base::text::GbkToUtf8(m.text) + " | ";
    return all;
  }
  // Blank void of the number the form offers.
  bool VoidBlankOnce(ScriptedUi& ui) {
    auto form = Form();
    form->RadioGroup1Click(1);
    // Yes confirms the void, Ok closes the message that follows it.
    ui.QueueAnswer(Answer::Yes);
    ui.QueueAnswer(Answer::Ok);
    // A new QDialog has result 0, the same as Rejected. With -1 set first, a form that stays open
    // can be told from one that was closed either way.
    form->setResult(-1);
    form->BtnFeiPiaoClick();
    return form->result() == QDialog::Accepted;
  }

  desk::CollectorIssuer m_issuer;
  FakeUploader m_uploader;
  std::string m_taxItem;
  TDateTime m_issuedAt = 0;
};

TEST_P(FeiPiaoTest, IssuedInvoiceVoidedIsKindThreeInBothDatabasesAndItsVoidDataUpload) {
  const std::string number = Issue();
  ScriptedUi ui;
  auto form = Form();
  form->RadioGroup1Click(0);
  EXPECT_EQ(form->EdCurrNO()->text().toStdString(), Code12());
  form->EdDeposeNo()->setText(QString::fromStdString(number));
  ui.QueueAnswer(Answer::Yes);
  QueueConfirmedVoidPreview(ui);
  ui.QueueAnswer(Answer::Ok);
  form->setResult(-1);
  form->BtnFeiPiaoClick();
  EXPECT_EQ(form->result(), QDialog::Accepted) << AllMessages(ui);
  EXPECT_TRUE(Shown(ui, "发票作废成功！")) << AllMessages(ui);
  EXPECT_EQ(Sent(kVoidIssuedCmd), 1);
  // The void adds a row of kind 3 beside the row of kind 1, which stays; the backup must show the
  // same pair.
  EXPECT_EQ(Kinds(false, number), (std::vector<int>{1, 3}));
  EXPECT_EQ(Kinds(true, number), (std::vector<int>{1, 3}));
  EXPECT_EQ(m_uploader.voidUploads, 1);
  ASSERT_EQ(ui.FormsShown().size(), 1u);
  EXPECT_EQ(ui.FormsShown()[0], "Frm_ServPreviewZMTY");
  // Preview mode for voids lives in the shared session state; left on, it would still be set when
  // the next preview opens.
  EXPECT_FALSE(m_state.invoice.VoidPreviewMode);
}

// The void preview of an invoice of a family is that family's paper, for
// each family that has one of its own.
TEST_P(FeiPiaoTest, VoidPreviewIsTheFamilysPaper) {
  const struct {
    uint8_t tradeType;
    const char* preview;
  } cases[] = {
      {4, "Frm_ServPreviewZMHW"}, {5, "Frm_ServPreviewZMSG"}, {7, "Frm_ServPreviewZMESC"}, {0, "Frm_ServPreviewZMTY"}};
  // The general paper comes last, after three families, so the loop also shows that type 0 does
  // not keep the paper of the type before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.tradeType));
    m_sim->State()->tradeTypeSet = false;
    ASSERT_EQ(SetTradeType(c.tradeType), 0);
    uint8_t read = 0xEE;
    ASSERT_EQ(GetTradeType(read), 0);  // the link lays the record out for it
    m_state.taxpayer.CurTradeType = c.tradeType;
    const std::string number = Issue();
    ScriptedUi ui;
    auto form = Form();
    form->RadioGroup1Click(0);
    form->EdDeposeNo()->setText(QString::fromStdString(number));
    ui.QueueAnswer(Answer::Yes);
    QueueConfirmedVoidPreview(ui);
    ui.QueueAnswer(Answer::Ok);
    form->setResult(-1);
    form->BtnFeiPiaoClick();
    EXPECT_EQ(form->result(), QDialog::Accepted) << AllMessages(ui);
    ASSERT_FALSE(ui.FormsShown().empty()) << AllMessages(ui);
    EXPECT_EQ(ui.FormsShown()[0], c.preview);
    EXPECT_EQ(Kinds(false, number), (std::vector<int>{1, 3}));
  }
}

// The void preview of a used-car invoice shows the buyer the invoice was
// stored with, read from its record.
TEST_P(FeiPiaoTest, UsedCarVoidPreviewShowsTheStoredBuyerNotTheSessions) {
  m_sim->State()->tradeTypeSet = false;
  ASSERT_EQ(SetTradeType(7), 0);
  uint8_t read = 0xEE;
  ASSERT_EQ(GetTradeType(read), 0);
  m_state.taxpayer.CurTradeType = 7;
  const std::string number = Issue();
  ScriptedUi ui;
  auto form = Form();
  form->RadioGroup1Click(0);
  form->EdDeposeNo()->setText(QString::fromStdString(number));
  ui.QueueAnswer(Answer::Yes);
  std::vector<std::string> staged;
  // Reads the temporary row while the preview is open. Unless exactly one row is found the list
  // stays empty and cannot equal the three stored values.
  ui.QueueForm([&](QDialog& preview) {
    if (m_dm->OpenSQL("Select String1, String2, String3 From TempInvoice") == 1)
      for (size_t i = 0; i < 3; ++i) staged.push_back(desk::db::AsText(m_dm->Run_Query.At(0, i)));
    preview.show();
    // The unchecked cast rests on trade type 7 set above, whose preview is one of the family
    // forms.
    static_cast<desk::TFrm_ServPreviewFamily&>(preview).btnOKClick();
    return preview.result();
  });
  ui.QueueAnswer(Answer::Ok);
  form->BtnFeiPiaoClick();
  // The row of kind 1 holds the buyer as stored; the void's own row of kind 3 has the same code
  // and number and must be kept out.
  ASSERT_EQ(m_dm->OpenSQL("Select String1, String2, String3 From Invoice Where Inv_No = ? And Invoice_NO = ? And "
                          "Invoice_Type = 1",
                          {Code12(), number}),
            1);
  std::vector<std::string> stored;
  for (size_t i = 0; i < 3; ++i) stored.push_back(desk::db::AsText(m_dm->Run_Query.At(0, i)));
  EXPECT_EQ(staged, stored) << AllMessages(ui);
}

// The collector voids the invoice but its answer is lost: the read-back
// settles it, and the void is never sent again, not even by a second press.
// The void mark is written to each database on its own: a backup that
// cannot take it is reported with the invoice's code and number, and the
// main database keeps its mark.
TEST_P(FeiPiaoTest, IssuedVoidWhoseBackupWriteFailsNamesTheInvoice) {
  const std::string number = Issue();
  m_dm->CloseBackupDb();
  ScriptedUi ui;
  auto form = Form();
  form->RadioGroup1Click(0);
  form->EdDeposeNo()->setText(QString::fromStdString(number));
  ui.QueueAnswer(Answer::Yes);
  // Spare answers on both sides of the preview: the failing backup may raise more boxes, and this
  // test checks a text, not the number of boxes.
  for (int i = 0; i < 3; ++i) ui.QueueAnswer(Answer::Ok);
  QueueConfirmedVoidPreview(ui);
  for (int i = 0; i < 3; ++i) ui.QueueAnswer(Answer::Ok);
  form->BtnFeiPiaoClick();
  EXPECT_EQ(Sent(kVoidIssuedCmd), 1) << AllMessages(ui);
  EXPECT_EQ(Kinds(false, number), (std::vector<int>{1, 3}));
  EXPECT_TRUE(Shown(ui, "备份数据库未能保存作废标记：发票代码" + Code12() + "，发票号码" + number)) << AllMessages(ui);
}

// A failed upload leaves the void standing: the form closes, the error and
// its code are shown, and the next server call verifies the identity again.
TEST_P(FeiPiaoTest, FailedVoidUploadStillClosesAndVerifiesAgain) {
  const std::string number = Issue();
  m_uploader.voidStatus = 5;
  // Set beforehand, so that finding it false at the end shows the failed upload cleared it.
  m_state.server.IdentityChecked = true;
  ScriptedUi ui;
  auto form = Form();
  form->RadioGroup1Click(0);
  form->EdDeposeNo()->setText(QString::fromStdString(number));
  ui.QueueAnswer(Answer::Yes);
  QueueConfirmedVoidPreview(ui);
  ui.QueueAnswer(Answer::Ok);
  form->setResult(-1);
  form->BtnFeiPiaoClick();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_TRUE(Shown(ui, "错误代码：5")) << AllMessages(ui);
  EXPECT_FALSE(Shown(ui, "发票作废成功！")) << AllMessages(ui);
  EXPECT_FALSE(m_state.server.IdentityChecked);
  EXPECT_EQ(Kinds(true, number), (std::vector<int>{1, 3}));
}

// One void command must be recorded over both presses. The first counts as done although no answer
// came, and both databases get the mark; the second is refused because the original is already
// void, and its form stays open.
TEST_P(FeiPiaoTest, UnclearVoidAnswerIsSettledByReadBackNeverVoidedTwice) {
  const std::string number = Issue();
  // Offline: nothing is uploaded and the operator is told so.
  m_state.invoice.OnlineIssue = false;
  k7sim::Script lost;
  lost.cmd = kVoidIssuedCmd;
  lost.silentAfterHandling = true;
  m_sim->Push(lost);
  ScriptedUi ui;
  auto form = Form();
  form->RadioGroup1Click(0);
  form->EdDeposeNo()->setText(QString::fromStdString(number));
  ui.QueueAnswer(Answer::Yes);
  QueueConfirmedVoidPreview(ui);
  ui.QueueAnswer(Answer::Ok);
  form->BtnFeiPiaoClick();
  EXPECT_TRUE(Shown(ui, "发票作废成功！作废发票数据没有上传。")) << AllMessages(ui);
  EXPECT_EQ(m_uploader.voidUploads, 0);
  EXPECT_EQ(Kinds(false, number), (std::vector<int>{1, 3})) << AllMessages(ui);
  EXPECT_EQ(Kinds(true, number), (std::vector<int>{1, 3}));

  ScriptedUi again;
  auto second = Form();
  second->RadioGroup1Click(0);
  second->EdDeposeNo()->setText(QString::fromStdString(number));
  again.QueueAnswer(Answer::Yes);
  again.QueueAnswer(Answer::Ok);
  second->setResult(-1);
  second->BtnFeiPiaoClick();
  EXPECT_EQ(second->result(), -1);
  EXPECT_EQ(Sent(kVoidIssuedCmd), 1);
  EXPECT_TRUE(Shown(again, "原发票是废票")) << AllMessages(again);
}

TEST_P(FeiPiaoTest, BlankVoidOfTheNextThreeNumbersAdvancesTheCurrentNumberByThree) {
  const long long start = std::stoll(m_state.invoice.CurInvNo);
  ScriptedUi ui;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string number = m_state.invoice.CurInvNo;
    EXPECT_TRUE(VoidBlankOnce(ui)) << AllMessages(ui);
    EXPECT_EQ(Kinds(false, number), std::vector<int>{3});
    EXPECT_EQ(Kinds(true, number), std::vector<int>{3});
  }
  EXPECT_EQ(std::stoll(m_state.invoice.CurInvNo), start + 3);
  // Stored with eight digits: from 501, three voids leave 00000504.
  EXPECT_EQ(StoredNextNo(), base::text::PadStr(std::to_string(start + 3), "0", "L", 8));
  EXPECT_EQ(Sent(kVoidBlankCmd), 3);
  EXPECT_EQ(m_uploader.invoiceUploads, 3);
  EXPECT_EQ(std::count_if(ui.Messages().begin(), ui.Messages().end(),
                          [](const auto& m) { return m.text == Gbk("发票作废成功！"); }),
            3);
}

// The collector's record of a blank void names who voided it; the stored
// row named nobody.
TEST_P(FeiPiaoTest, BlankVoidStoresTheOperatorWhoVoidedIt) {
  const std::string number = m_state.invoice.CurInvNo;
  ScriptedUi ui;
  ASSERT_TRUE(VoidBlankOnce(ui)) << AllMessages(ui);
  const std::string sql = "Select UserName From Invoice Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = 3";
  ASSERT_EQ(m_dm->OpenSQL(sql, {Code12(), number}), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->Run_Query.At(0, size_t{0})), Gbk("张三"));
  ASSERT_EQ(m_dm->BkOpenSQL(sql, {Code12(), number}), 1);
  EXPECT_EQ(desk::db::AsText(m_dm->BKRun_Query.At(0, size_t{0})), Gbk("张三"));
}

// The database write after a blank void fails: the collector's void stays,
// the operator is told it is not stored, and the next number does not move.
TEST_P(FeiPiaoTest, BlankVoidWhoseStoreFailsNeitherAdvancesNorReportsSuccess) {
  const std::string number = m_state.invoice.CurInvNo;
  const std::string before = StoredNextNo();
  // A row already holding the void's key makes the insert fail.
  ASSERT_GE(m_dm->ExeSQL("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type) Values (?, ?, 3)", {Code12(), number}),
            0);
  ScriptedUi ui;
  VoidBlankOnce(ui);
  EXPECT_EQ(Sent(kVoidBlankCmd), 1);
  EXPECT_EQ(StoredNextNo(), before);
  EXPECT_FALSE(Shown(ui, "发票作废成功！")) << AllMessages(ui);
  EXPECT_TRUE(Shown(ui, "发票已在采集器上作废，但数据库未能保存")) << AllMessages(ui);
  // The row was planted in the main database alone. After the insert there fails, the backup must
  // not receive the void either.
  EXPECT_TRUE(Kinds(true, number).empty());
}

// Enter in the code box pads the code to twelve digits, as leaving it does,
// before the void is asked for.
TEST_P(FeiPiaoTest, EnterInTheCodeBoxPadsToTwelveDigits) {
  ScriptedUi ui;
  auto form = Form();
  form->RadioGroup1Click(0);
  form->EdCurrNO()->setText("123");
  form->EdDeposeNo()->setText("00000001");
  // No ends the attempt at the confirmation, which is why exactly one box appears and no command
  // goes out.
  ui.QueueAnswer(Answer::No);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Delivered straight to the box, so the form needs neither to be shown nor to have the focus.
  QCoreApplication::sendEvent(form->EdCurrNO(), &enter);
  EXPECT_EQ(form->EdCurrNO()->text(), "000000000123");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text,
            Gbk("确认要对发票代码是 <000000000123> 发票号码是 <00000001> 的发票作废票处理吗？？？"));
  EXPECT_EQ(Sent(kVoidIssuedCmd), 0);
}

// The blank-void code box showed 8 of its 12 digits.
TEST_P(FeiPiaoTest, CodeAndNumberBoxesShowTheirWholeTwelveDigits) {
  ScriptedUi ui;
  auto form = Form();
  form->show();
  QCoreApplication::processEvents();
  for (QLineEdit* box : {form->EdCurrNO(), form->EdDeposeNo()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    box->setText("144001003123");
    QStyleOptionFrame option;
    option.initFrom(box);
    // initFrom does not fill in the frame width, and without it the style would count the frame as
    // room for text.
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect text = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    const QMargins margins = box->textMargins();
    EXPECT_GE(text.width() - margins.left() - margins.right() - 4, box->fontMetrics().horizontalAdvance(box->text()))
        << "the box is " << box->width() << " px wide";
  }
}

// Alt+F with the focus still in the number box runs the void on the padded
// number: today's invoice typed without its leading zeros was refused as
// issued in another month.
TEST_P(FeiPiaoTest, AltFInTheNumberBoxVoidsThePaddedNumber) {
  const std::string number = Issue();
  // Going through a number drops the leading zeros, 00000501 to 501. The check after it guards
  // against a number that has none to lose.
  const std::string typed = std::to_string(std::stoll(number));
  ASSERT_NE(typed, number);
  ScriptedUi ui;
  auto form = Form();
  form->setResult(-1);
  form->show();
  QApplication::processEvents();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  form->RadioGroup1Click(0);
  form->EdDeposeNo()->setFocus();
  QTest::keyClicks(form->EdDeposeNo(), QString::fromStdString(typed));
  ui.QueueAnswer(Answer::Yes);
  QueueConfirmedVoidPreview(ui);
  ui.QueueAnswer(Answer::Ok);
  // Sent to the form while the number box still has the focus, so the padding has to come about on
  // the accelerator's path. The wait below ends on a closed form or on the refusal text.
  QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
  // The accelerator presses the button as a short animated click.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form->result() != -1 || Shown(ui, "跨期"); }, 20000));
  ASSERT_FALSE(ui.Messages().empty());
  EXPECT_EQ(ui.Messages()[0].text, Gbk("确认要对发票代码是 <") + Code12() + Gbk("> 发票号码是 <") + number +
                                       Gbk("> 的发票作废票处理吗？？？"));
  EXPECT_FALSE(Shown(ui, "跨期")) << AllMessages(ui);
  EXPECT_EQ(form->result(), QDialog::Accepted) << AllMessages(ui);
  EXPECT_EQ(Sent(kVoidIssuedCmd), 1);
  EXPECT_EQ(Kinds(false, number), (std::vector<int>{1, 3}));
}

// The blank void fills the read-only code box with the current code: the
// box's 8-character limit cut it to its first 8 digits.
TEST_P(FeiPiaoTest, BlankVoidCodeBoxHoldsTheWholeTwelveDigitCode) {
  auto form = Form();
  form->RadioGroup1Click(1);
  // Checked first: with a shorter code the comparison below could pass even in a box that cuts.
  ASSERT_EQ(Code12().size(), 12u);
  EXPECT_EQ(form->EdCurrNO()->text().toStdString(), Code12());
  EXPECT_EQ(form->EdDeposeNo()->text().toStdString(), m_state.invoice.CurInvNo);
}

// Every refusal keeps the form open, sends no void and shows its message.
struct Refusal {
  const char* name;
  int way;  // -1 none chosen, 0 issued, 1 blank
  // Runs before the form is made. It may change the session, the database or the number, which
  // comes in as the current one and is then put in the box.
  std::function<void(FeiPiaoTest&, desk::SessionState&, std::string& number)> prepare;
  const char* message;  // UTF-8, text the message shown contains
};

// Sets the session's clock, not the collector's, to the first day of a month counted from the
// issue. Months are counted from 0: issued in December with monthsLater 1, month is 12, so 12 / 12
// adds a year and 12 % 12 + 1 gives January.
void AtMonthOfIssue(desk::SessionState& s, TDateTime issuedAt, int yearsLater, int monthsLater) {
  int y = 0, m = 0, d = 0;
  base::time::DecodeDate(issuedAt, y, m, d);
  int month = m - 1 + monthsLater;
  base::time::EncodeDate(y + yearsLater + month / 12, month % 12 + 1, 1, s.taxpayer.CurrUserMacTime.MacTime);
}

// Opens the fixture's protected parts to the case table, whose functions are not members. They
// cast FeiPiaoTest& down to this class, which holds because only this class's test runs the table.
class FeiPiaoRefusalTest : public FeiPiaoTest {
 public:
  std::string IssueForTest() { return Issue(); }
  TDateTime IssuedAt() const { return m_issuedAt; }
  desk::TDm_Tax& Dm() { return *m_dm; }
  std::string Code() const { return Code12(); }
};

const Refusal kRefusals[] = {
    {"NoWayChosen", -1, [](FeiPiaoTest&, desk::SessionState&, std::string&) {}, "请选择一种发票作废方式."},
    {"BlankInTestMode", 1, [](FeiPiaoTest&, desk::SessionState& s, std::string&) { s.invoice.TestInvoiceMode = true; },
     "测试票不能作废票操作！"},
    {"BlankWithoutLink", 1, [](FeiPiaoTest&, desk::SessionState& s, std::string&) { s.taxpayer.ReaderLinked = false; },
     "串口尚未初始化或未联机，请先打开串口！"},
    {"BlankWithoutCurrentRoll", 1,
     [](FeiPiaoTest& t, desk::SessionState&, std::string&) {
       // Without a roll marked as current, the refusal is the same as for a number outside the
       // roll. The mark is put back at the end of the round.
       static_cast<FeiPiaoRefusalTest&>(t).Dm().ExeSQL("Update Invoice_Area Set Is_CurrUser = 0");
     },
     "废票号码不能超出本卷发票段！"},
    {"BlankBeyondTheRoll", 1, [](FeiPiaoTest&, desk::SessionState&, std::string& number) { number = "99999999"; },
     "废票号码不能超出本卷发票段！"},
    {"BlankBelowTheCurrentNumber", 1,
     [](FeiPiaoTest&, desk::SessionState& s, std::string& number) {
       // One below the next number, 00000500 when 00000501 is next: a blank cannot be voided
       // behind the current number.
       number = base::text::PadStr(std::to_string(std::stoll(s.invoice.CurInvNo) - 1), "0", "L", 8);
     },
     "废票号码不能超出本卷发票段！"},
    {"BlankWithEmptyNumber", 1, [](FeiPiaoTest&, desk::SessionState&, std::string& number) { number.clear(); },
     "请先输入废票号码！"},
    {"IssuedNotOnTheCollector", 0, [](FeiPiaoTest&, desk::SessionState&, std::string& number) { number = "00000400"; },
     "未找到原票记录，不能作废票！"},
    {"IssuedAlreadyRedLettered", 0,
     [](FeiPiaoTest& t, desk::SessionState&, std::string& number) {
       auto& r = static_cast<FeiPiaoRefusalTest&>(t);
       number = r.IssueForTest();
       // Plants a red-letter row, kind 2, whose Old_ columns name the invoice; no red invoice has
       // to be issued for it.
       r.Dm().ExeSQL(
           "Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Old_NO, Old_Inv_No) Values (?, ?, 2, ?, ?)",
           {r.Code(), "00000300", r.Code(), number});
     },
     "原发票号已作过红冲，不能废票！"},
    {"IssuedSameMonthOfAnotherYear", 0,
     [](FeiPiaoTest& t, desk::SessionState& s, std::string& number) {
       auto& r = static_cast<FeiPiaoRefusalTest&>(t);
       number = r.IssueForTest();
       // Same month, next year: a check on the month alone would let this through.
       AtMonthOfIssue(s, r.IssuedAt(), 1, 0);
     },
     "已经跨期，不能作废！"},
    {"IssuedLastMonthOfAnotherYear", 0,
     [](FeiPiaoTest& t, desk::SessionState& s, std::string& number) {
       auto& r = static_cast<FeiPiaoRefusalTest&>(t);
       number = r.IssueForTest();
       AtMonthOfIssue(s, r.IssuedAt(), 1, 1);
     },
     "已经跨期，不能作废！"},
    // While an invoice's issue is in doubt its number may be the one voided.
    {"BlankWhileAnInvoiceIsInDoubt", 1,
     [](FeiPiaoTest& t, desk::SessionState& s, std::string&) {
       auto& r = static_cast<FeiPiaoRefusalTest&>(t);
       // The pending row names the very blank the form offers.
       desk::PendingIssueTable(r.Dm().ADOConnect()).Put(r.Code(), s.invoice.CurInvNo, "record");
     },
     "上次开具的发票尚未确认是否已开具，请先在开票界面按预览确认后再作废票。"},
    {"IssuedWhileAnInvoiceIsInDoubt", 0,
     [](FeiPiaoTest& t, desk::SessionState& s, std::string& number) {
       auto& r = static_cast<FeiPiaoRefusalTest&>(t);
       number = r.IssueForTest();
       // Issue has moved the current number on, so the invoice in doubt is not the one being
       // voided. The refusal holds all the same.
       desk::PendingIssueTable(r.Dm().ADOConnect()).Put(r.Code(), s.invoice.CurInvNo, "record");
     },
     "上次开具的发票尚未确认是否已开具，请先在开票界面按预览确认后再作废票。"},
    {"IssuedLastMonth", 0,
     [](FeiPiaoTest& t, desk::SessionState& s, std::string& number) {
       auto& r = static_cast<FeiPiaoRefusalTest&>(t);
       number = r.IssueForTest();
       // The nearest case across a month's end: for an invoice of December the clock goes to 1
       // January.
       AtMonthOfIssue(s, r.IssuedAt(), 0, 1);
     },
     "已经跨期，不能作废！"},
};

TEST_P(FeiPiaoRefusalTest, EachRefusalKeepsTheFormOpenAndSendsNoVoid) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.name);
    // Cases change the session freely, so it is put back at the end of the round. Invoices a case
    // issued remain on the collector.
    desk::SessionState saved = m_state;
    std::string number = m_state.invoice.CurInvNo;
    c.prepare(*this, m_state, number);
    ScriptedUi ui;
    auto form = Form();
    if (c.way >= 0) form->RadioGroup1Click(c.way);
    form->EdDeposeNo()->setReadOnly(false);
    form->EdDeposeNo()->setText(QString::fromStdString(number));
    // The cases differ in how many boxes come up, from a refusal at once to one after the
    // confirmation, so not every answer need be used.
    ui.QueueAnswer(Answer::Yes);
    ui.QueueAnswer(Answer::Ok);
    ui.QueueAnswer(Answer::Ok);
    form->setResult(-1);
    form->BtnFeiPiaoClick();
    EXPECT_EQ(form->result(), -1);
    EXPECT_TRUE(Shown(ui, c.message)) << AllMessages(ui);
    // Counted from the start of the test, so it covers the rounds before this one too.
    EXPECT_EQ(Sent(kVoidIssuedCmd) + Sent(kVoidBlankCmd), 0);
    m_state = saved;
    m_dm->ExeSQL("Update Invoice_Area Set Is_CurrUser = 1 Where Invoice_NO = ?", {Code12()});
    // A pending row left over would refuse the following cases with its own message.
    ASSERT_EQ(desk::PendingIssueTable(m_dm->ADOConnect()).Clear(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Serial, FeiPiaoTest, ::testing::Values(k7test::Link::Serial));
// Tests written for the base fixture do not run for a derived one, so each class has its own
// instantiation.
INSTANTIATE_TEST_SUITE_P(Serial, FeiPiaoRefusalTest, ::testing::Values(k7test::Link::Serial));

}  // namespace
