// A collector restored from the card's backup database, through whole logins
// from the main window against both simulators: the login that restores it
// opens "发票验旧" of the backup, whose verification uploads the backup's
// invoices to the tax server in batches, prints the sheet and completes; the
// login after that does not open the form again.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "OnlineDesk.h"
#include "HeldClock.h"
#include "PdfText.h"
#include "app/FrmMain.h"
#include "core/ui/UiSeam.h"
#include "data/CardBackupStore.h"
#include "session/UBakData.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"
#include "verify/ui/FrmInvInfo.h"

namespace {

using base::text::Gbk;
using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::Link;

constexpr int kBackupInvoices = 21;

// How "完成[&F]" meets the tax server and the collector.
enum class Ending {
  Accepted,         // the notice accepted, the clock read
  AlreadyVerified,  // the tax server answers that the range is verified already
  ClockFailsOnce,   // the collector's clock cannot be read at the first press
};

const char* NameOf(Ending e) {
  switch (e) {
    case Ending::Accepted:
      return "Accepted";
    case Ending::AlreadyVerified:
      return "AlreadyVerified";
    case Ending::ClockFailsOnce:
      return "ClockFailsOnce";
  }
  return "";
}

bool Said(const ScriptedUi& script, const std::string& utf8) {
  const std::string gbk = Gbk(utf8);
  return std::any_of(script.Messages().begin(), script.Messages().end(),
                     [&](const auto& m) { return m.text.find(gbk) != std::string::npos; });
}

int Shown(const ScriptedUi& script, const std::string& form) {
  return static_cast<int>(std::count(script.FormsShown().begin(), script.FormsShown().end(), form));
}

class BackupVerifyAtLoginTest : public k7test::OnlineDesk<::testing::TestWithParam<std::tuple<Link, Ending>>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartOnline(3, std::get<0>(GetParam())));
    // The computer's and the collector's clocks stand at noon of today, the
    // day the backup's dates are counted from, also in a run across midnight.
    k7sim::HoldClock(*m_collector.State(), k7test::SimTimeOf(m_clock.Now()));
  }

  // A program start: a fresh session, the main window and its login as the
  // built-in operator, then `next` drives the form the login opens next when
  // given. `during` runs while the main window is open.
  void Login(ScriptedUi& script, std::function<int(QDialog&)> next, const std::function<void()>& during) {
    m_state = desk::SessionState{};
    script.QueueForm(k7test::AdminLogin());
    if (next) script.QueueForm(std::move(next));
    desk::DeskServices services(m_dm, m_state, base::platform::ProgramDir());
    services.SetClock(m_clock);
    desk::TFrm_Main frm(services);
    frm.SetTerminate([] {});
    k7test::ShowForMenus(frm);
    if (during) during();
  }

  int64_t BackupFlag(const char* column) {
    desk::db::RowSet rows;
    EXPECT_GE(m_dm.BkConnection().Query(std::string("Select ") + column + " From sys_UserInfo Where TaxCardNO = ?",
                                        {m_card}, rows),
              0)
        << m_dm.BkConnection().LastError().text;
    return rows.RowCount() ? desk::db::AsInt(rows.At(0, size_t{0})) : -1;
  }

  int MainInvInfoRows() {
    desk::db::RowSet rows;
    EXPECT_GE(m_dm.ADOConnect().Query("Select Count(*) From InvInfo", {}, rows), 0);
    return rows.RowCount() ? static_cast<int>(desk::db::AsInt(rows.At(0, size_t{0}))) : -1;
  }

  // The backup of an earlier collector: verified up to a month ago, then
  // 21 invoices of one roll issued yesterday, none of them on the collector.
  void FillBackup() {
    const QDate today = QDate(1899, 12, 30).addDays(static_cast<qint64>(m_clock.Now()));
    const std::string verified = today.addDays(-30).toString("yyyy-MM-dd 00:00:00").toStdString();
    const std::string issued = today.addDays(-1).toString("yyyy-MM-dd 10:00:00").toStdString();
    desk::db::Database& bk = m_dm.BkConnection();
    ASSERT_EQ(bk.Exec("Update sys_UserInfo Set YjEndDate = ?, YJFlag = 1 Where TaxCardNO = ?", {verified, m_card}), 1)
        << bk.LastError().text;
    for (int i = 0; i < kBackupInvoices; ++i) {
      const std::string no = base::text::PadStr(std::to_string(101 + i), "0", "L", 8);
      ASSERT_EQ(bk.Exec("Insert Into Invoice (Inv_No, Invoice_NO, Invoice_Type, Invoice_Date, Invoice_Money, "
                        "Check_Code, MAC_NO, Customer, UserName) Values ('001100000001', ?, 1, ?, 2550, "
                        "'1234-5678-9012-3456-7890', ?, ?, ?)",
                        {no, issued, m_machine, Gbk("某公司"), Gbk("张三")}),
                1)
          << bk.LastError().text;
      ASSERT_EQ(bk.Exec("Insert Into Invoice_Dtl (Inv_No, Invoice_NO, Invoice_Type, Item_NO, ItemCName, Item_Num, "
                        "Item_Price, Item_Money, ItemTaxIndex) Values ('001100000001', ?, 1, 1, ?, 1, 25.5, 2550, "
                        "'01')",
                        {no, Gbk("餐费")}),
                1)
          << bk.LastError().text;
    }
  }

  // The collector's next block read answered as a collector that lost its
  // data: the initialisation flag cleared.
  void AnswerUninitialised() {
    std::string bytes;
    ASSERT_TRUE(base::text::HexToBytes(m_block, bytes));
    bytes[8] = '\0';
    m_collector.Push(k7sim::Script{.cmd = 0x20, .reply = k7sim::Reply::Ok(bytes)});
  }

  std::string m_card, m_machine, m_block;
  k7test::HeldClock m_clock{k7test::NoonOfToday()};
};

TEST_P(BackupVerifyAtLoginTest, RestoringLoginVerifiesTheBackupOnceAndTheNextLoginGoesStraightIn) {
  const Ending ending = std::get<1>(GetParam());
  {
    // The first login backs the collector up.
    ScriptedUi script;
    Login(script, {}, [&] {
      ASSERT_TRUE(m_state.taxpayer.ReaderLinked);
      ASSERT_EQ(GetMacInfo(m_block), 0);
    });
    ASSERT_EQ(Shown(script, "TFrm_BKInvInfo"), 0);
    m_card = m_state.taxpayer.CurrUserMacTime.CardNo;
    m_machine = m_state.taxpayer.CurrUserMacTime.MacNo;
    ASSERT_EQ(BackupFlag("SetYJFlag"), 1);
  }
  ASSERT_NO_FATAL_FAILURE(FillBackup());
  ASSERT_NO_FATAL_FAILURE(AnswerUninitialised());

  // The restoring login.
  ScriptedUi script;
  std::vector<uint32_t> batches;
  std::vector<uint32_t> uploadedNos;
  std::string decodeErrors;
  QString pdf;
  int listed = -1;
  bool wasOverShownAfterPrint = false;
  bool wasClockFailureKeptOpen = true;
  const size_t detailsBefore = m_business->Received(0x47).size();
  const auto verifyForm = [&](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "TFrm_BKInvInfo");
    auto* found = qobject_cast<desk::TFrm_BKInvInfo*>(&dialog);
    if (found == nullptr) return int(QDialog::Rejected);
    desk::TFrm_BKInvInfo& form = *found;
    form.show();
    listed = form.MainGrid()->rowCount();
    script.QueueAnswer(Answer::Yes);  // "您确认现在进行验旧操作么？"
    script.QueueForm([](QDialog& preview) {
      preview.show();
      preview.findChild<QPushButton*>("BtnPrt")->click();
      return int(QDialog::Accepted);
    });
    form.BtnHandInvoice()->click();
    const auto details = m_business->Received(0x47);
    for (size_t i = detailsBefore; i < details.size(); ++i) {
      batches.push_back(details[i].count);
      decodeErrors += details[i].decodeError;
      for (const auto& inv : details[i].invoices) uploadedNos.push_back(inv.invNo);
    }
    pdf = form.Ui().LastSheetPdf();
    wasOverShownAfterPrint = form.BtnOver()->isVisible() && !form.BtnHandInvoice()->isVisible();
    if (ending == Ending::AlreadyVerified) m_business->RefuseNext(0x46, Gbk("该段发票已经验过旧"));
    if (ending == Ending::ClockFailsOnce) {
      m_collector.Push(k7sim::Script{.cmd = 0x87, .reply = k7sim::Reply::Er(0x0021)});
      form.BtnOver()->click();
      // Shown, nothing set, the form still open for another press.
      wasClockFailureKeptOpen = Said(script, "读取税控器时钟失败") && !Said(script, "发票验旧成功！") &&
                                m_collector.State()->taxControl.yjDateTime.empty() && BackupFlag("SetYJFlag") == 0 &&
                                form.isVisible() && form.BtnOver()->isVisible();
    }
    form.BtnOver()->click();
    return form.result();
  };
  Login(script, verifyForm, [&] {
    EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
    EXPECT_FALSE(m_state.window.ProgramEndRequested);
  });

  // The block came back from the backup and the form was shown once.
  const auto requests = m_collector.Received();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.cmd == 0x21; }), 1);
  ASSERT_EQ(Shown(script, "TFrm_BKInvInfo"), 1) << ::testing::PrintToString(script.FormsShown());
  EXPECT_EQ(listed, kBackupInvoices);
  EXPECT_EQ(batches, (std::vector<uint32_t>{20, 1}));
  EXPECT_EQ(decodeErrors, "");
  std::vector<uint32_t> expectedNos;
  for (int i = 0; i < kBackupInvoices; ++i) expectedNos.push_back(static_cast<uint32_t>(101 + i));
  std::sort(uploadedNos.begin(), uploadedNos.end());
  EXPECT_EQ(uploadedNos, expectedNos);
  EXPECT_TRUE(wasOverShownAfterPrint);
  EXPECT_TRUE(wasClockFailureKeptOpen);
  EXPECT_EQ(MainInvInfoRows(), 1);

  // The sheet went to the PDF printer.
  EXPECT_EQ(Shown(script, "TFrm_PrtInvInfo"), 1);
  ASSERT_FALSE(pdf.isEmpty());
  if (std::string(PDFTOTEXT_PATH).empty() || std::string(PDFTOTEXT_PATH).find("NOTFOUND") != std::string::npos)
    GTEST_SKIP() << "no pdftotext";
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdf);
  for (const char* want : {"普通发票验旧表", "00000101-00000121", "535.50", "21", "所用发票号段"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }

  // The notice of the 21 invoices reached the tax server, the collector took
  // its verification time and the backup counts as verified.
  const auto notices = m_business->Received(0x46);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().invoiceNum, static_cast<uint32_t>(kBackupInvoices));
  EXPECT_FALSE(m_collector.State()->taxControl.yjDateTime.empty());
  EXPECT_EQ(BackupFlag("SetYJFlag"), 1);
  EXPECT_TRUE(Said(script, ending == Ending::AlreadyVerified ? "该段发票已经验旧，设置验旧成功！" : "发票验旧成功！"));

  // The next start goes straight in.
  ScriptedUi next;
  Login(next, {}, [&] {
    EXPECT_TRUE(m_state.taxpayer.ReaderLinked);
    EXPECT_FALSE(m_state.window.ProgramEndRequested);
  });
  EXPECT_EQ(Shown(next, "TFrm_BKInvInfo"), 0) << ::testing::PrintToString(next.FormsShown());
  EXPECT_EQ(MainInvInfoRows(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothLinks, BackupVerifyAtLoginTest,
                         ::testing::Combine(::testing::Values(Link::Serial, Link::Hid),
                                            ::testing::Values(Ending::Accepted, Ending::AlreadyVerified,
                                                              Ending::ClockFailsOnce)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) == Link::Hid ? "Hid" : "Serial") +
                                  NameOf(std::get<1>(info.param));
                         });

}  // namespace
