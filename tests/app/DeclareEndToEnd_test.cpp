// The period's end from the main window, over both links to the collector
// simulator and the tax-server simulator on 127.0.0.1: the declaration hub
// opened by N_ReportTaxClick closes the period on the collector, sends the
// summary with the day records and the use entries to the server, stores the
// period and writes the server's monitoring data back; a refused summary is
// resent with the repeat declaration; the period is read into the tables,
// printed to PDF, completed both ways; the records window's detail upload
// reaches the server too; the audit card is written over three cards.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTableWidget>

#include <chrono>
#include <cstdio>

#include "CollectionServerSim.h"
#include "OnlineDesk.h"
#include "PdfText.h"
#include "SimDevice.h"
#include "app/FrmMain.h"
#include "config/Settings.h"
#include "core/ui/UiSeam.h"
#include "data/DeclareStore.h"
#include "declare/ui/DeclareForms.h"
#include "print/ui/FrmReportPreview.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace {

using base::text::Gbk;
using base::text::GbkToUtf8;
using desk::ui::Answer;
using desk::ui::ScriptedUi;
using k7test::Find;
using k7test::Link;
using namespace std::chrono;

// The monitoring data the server answers: the deadline, the single-invoice,
// total and red-letter limits in fen, and 21 bytes the collector keeps as
// they come.
std::string Monitor(const char* deadline) {
  return std::string(deadline) + "00989680" + "1DCD6500" + "000F4240" + std::string(42, 'A');
}

void Fire(QWidget& form, const char* keys) {
  for (QShortcut* s : form.findChildren<QShortcut*>()) {
    if (s->key() == QKeySequence(QString::fromUtf8(keys))) {
      emit s->activated();
      return;
    }
  }
  ADD_FAILURE() << "no shortcut " << keys;
}

// Shows a form the way its modal showing does and lets its deferred show
// handler run.
void Show(QDialog& form) {
  form.show();
  QApplication::processEvents();
}

class DeclareEndToEndTest : public k7test::OnlineDesk<::testing::TestWithParam<Link>> {
 protected:
  void SetUp() override {
    // The collector's clock runs with the computer's: at login the two agree,
    // so the login leaves both clocks alone. The card was registered on the
    // first day of last month; two invoices on that day, one yesterday, all
    // uploaded and verified.
    {
      const auto state = m_collector.State();
      k7sim::SimDevice& d = *state;
      d.tradeTypeByte = 3;
      m_today = k7sim::CollectorToday(d);
      const year_month_day ymd{m_today};
      m_begin = sys_days{(ymd.year() / ymd.month() / 1) - months{1}};
      m_monthEnd = sys_days{ymd.year() / ymd.month() / 1} - days{1};
      d.appStartDate = "20240101";
      d.taxControl.registeredOn = m_begin;
      k7sim::HoldClock(d, m_begin + hours{9});
      for (uint32_t fen : {12000u, 345u}) k7sim::IssueOnCurrentRoll(d, k7sim::SimInvoiceKind::Normal, 1, fen);
      k7sim::HoldClock(d, m_today - days{1} + hours{9});
      k7sim::IssueOnCurrentRoll(d, k7sim::SimInvoiceKind::Normal, 1, 5000);
      for (k7sim::SimInvoice& inv : d.taxControl.invoices) inv.declared = inv.verified = true;
      d.clockHeldAt.reset();
      d.clockOffsetSec = 0;
    }
    ASSERT_NO_FATAL_FAILURE(StartOnline(3, GetParam()));
    m_business->SetMonitorData(Monitor("20990415"));
  }

  static std::string Digits(k7sim::SimDay day) {
    const year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return text;
  }
  static std::string Iso(k7sim::SimDay day) {
    const std::string t = Digits(day);
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
  }
  static QDate Q(k7sim::SimDay day) {
    const year_month_day ymd{day};
    return QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
  }
  static size_t DaysOf(k7sim::SimDay from, k7sim::SimDay to) { return size_t((to - from).count() + 1); }

  void LogIn() {
    const auto before = system_clock::now();
    m_deskServices = std::make_unique<desk::DeskServices>(m_dm, m_state, base::platform::ProgramDir());
    m_frm = std::make_unique<desk::TFrm_Main>(*m_deskServices);
    ASSERT_NO_FATAL_FAILURE(ShowLoggedIn(m_script, *m_frm, k7test::LoginNotice::Closed));
    // The collector agreed with the computer's day: the login set no clock,
    // and the computer's clock moved on only by the time the login took
    // (which a starved, instrumented run can stretch to more than a minute).
    ASSERT_LT(system_clock::now() - before, hours{1});
    ASSERT_GE(system_clock::now(), before);
    for (const auto& m : m_script.Messages()) ADD_FAILURE() << "login: " << GbkToUtf8(m.text);
    m_loginMessages = m_script.Messages().size();
  }

  // A period declaration ends the day before the collector's. Its clock
  // stops at noon of the day the set-up read, so that a run across midnight
  // closes the period the set-up's dates describe.
  void HoldTheSetUpDay() { k7sim::HoldClock(*m_collector.State(), m_today + hours{12}); }

  // Opens the hub from the main window and runs `act` on it.
  void OnHub(const std::function<void(desk::TFrm_ReportTax&)>& act) {
    m_script.QueueForm([act](QDialog& form) {
      auto& hub = dynamic_cast<desk::TFrm_ReportTax&>(form);
      Show(hub);
      act(hub);
      return int(QDialog::Rejected);
    });
    m_frm->N_ReportTaxClick();
  }

  // The period declaration the hub opens: "数据申报[&D]" with the date it shows.
  void QueueDeclaration(QString* caption = nullptr, QDate* endShown = nullptr) {
    m_script.QueueForm([caption, endShown](QDialog& form) {
      Show(form);
      if (caption) *caption = form.windowTitle();
      if (endShown) *endShown = Find<QDateEdit>(form, "edEndDate")->date();
      Find<QPushButton>(form, "BtnReportAll")->click();
      return int(QDialog::Rejected);
    });
  }

  int Rows(const char* table) {
    EXPECT_EQ(m_dm.OpenSQL(std::string("Select Count(*) From ") + table), 1);
    return static_cast<int>(desk::db::AsInt(m_dm.Run_Query.At(0, 0)));
  }

  bool Saw(const char* utf8) const {
    for (const auto& m : m_script.Messages())
      if (GbkToUtf8(m.text).find(utf8) != std::string::npos) return true;
    return false;
  }
  std::string MessagesSinceLogin() const {
    std::string all;
    for (size_t i = m_loginMessages; i < m_script.Messages().size(); ++i)
      all += GbkToUtf8(m_script.Messages()[i].text) + "\n";
    return all;
  }

  k7sim::SimDay m_today;
  k7sim::SimDay m_begin;     // the card's registration: the first period's start
  k7sim::SimDay m_monthEnd;  // the last day of last month
  ScriptedUi m_script;
  std::unique_ptr<desk::DeskServices> m_deskServices;
  std::unique_ptr<desk::TFrm_Main> m_frm;
  size_t m_loginMessages = 0;
};

TEST_P(DeclareEndToEndTest, DeclarationSendsTheSummaryStoresThePeriodAndWritesTheMonitoringData) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HoldTheSetUpDay();
  QDate endShown;
  OnHub([&](desk::TFrm_ReportTax& hub) {
    QueueDeclaration(nullptr, &endShown);
    Find<QPushButton>(hub, "BtnReportTax")->click();
  });
  const std::vector<std::string> forms = {"TFrm_ReportTax", "TFrm_ReportAll"};
  ASSERT_GE(m_script.FormsShown().size(), 2u);
  EXPECT_EQ(std::vector<std::string>(m_script.FormsShown().end() - 2, m_script.FormsShown().end()), forms);
  const k7sim::SimDay end = m_today - days{1};
  EXPECT_EQ(endShown, Q(end)) << "the day before the collector's";
  EXPECT_TRUE(Saw("网络报税操作成功")) << MessagesSinceLogin();

  // The collector closed the period from its start to the 14th.
  const k7sim::SimDevice d = *m_collector.State();
  ASSERT_EQ(d.taxControl.reports.size(), 1u);
  EXPECT_EQ(d.taxControl.reports[0].begin, m_begin);
  EXPECT_EQ(d.taxControl.reports[0].end, end);

  // The server holds the collector's report, a day record for every day of
  // the period and one use entry for each day with invoices.
  const std::vector<k7sim::SimSummaryDeclaration> sent = m_business->Summaries();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].report, d.taxControl.reports[0].netAnswer);
  EXPECT_EQ(sent[0].beginDay, Digits(m_begin));
  EXPECT_EQ(sent[0].endDay, Digits(end));
  ASSERT_EQ(sent[0].dayRecords.size(), DaysOf(m_begin, end)) << "a record for every day of the period";
  EXPECT_EQ(sent[0].dayDates.front(), Digits(m_begin));
  EXPECT_EQ(sent[0].dayDates.back(), Digits(end));
  EXPECT_EQ(base::text::BytesToHex(sent[0].dayRecords.front().substr(4, 2)), "0002") << "the first day: two invoices";
  EXPECT_EQ(base::text::BytesToHex(sent[0].dayRecords.back().substr(4, 2)), "0001") << "yesterday: one";
  ASSERT_EQ(sent[0].useEntries.size(), 2u);
  EXPECT_EQ(base::text::BytesToHex(sent[0].useEntries[0].substr(0, 4)), Digits(m_begin));
  EXPECT_EQ(base::text::BytesToHex(sent[0].useEntries[1].substr(0, 4)), Digits(end));

  // The monitoring data went into the collector: the deadline moved.
  EXPECT_EQ(base::text::BytesToHex(d.taxControl.ctlInfo), Monitor("20990415"));
  EXPECT_EQ(d.nextTaxDate, "20990415");

  // One period row with the collector's figures and its tax-item line.
  desk::DeclareStore store(m_dm);
  std::vector<desk::PeriodReportRow> rows;
  ASSERT_EQ(store.ListPeriodReports(rows), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].BeginDate, Iso(m_begin));
  EXPECT_EQ(rows[0].EndDate, Iso(end));
  EXPECT_EQ(rows[0].InvoiceNum, 3);
  EXPECT_EQ(rows[0].InvoiceMoneyFen, 17345);
  ASSERT_EQ(rows[0].lines.size(), 1u);
  EXPECT_EQ(rows[0].lines[0].InvoiceMoneyFen, 17345);
}

// A period of more than a year: its day records are longer than one answer
// part of the collector, and every day of it reaches the server.
TEST_P(DeclareEndToEndTest, PeriodOfThirteenMonthsAndMoreDeclaresWithEveryDayRecord) {
  const year_month_day first{m_begin};
  const k7sim::SimDay begin = sys_days{(first.year() / first.month() / 1) - months{12}};
  m_collector.State()->taxControl.registeredOn = begin;
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HoldTheSetUpDay();
  OnHub([&](desk::TFrm_ReportTax& hub) {
    QueueDeclaration();
    Find<QPushButton>(hub, "BtnReportTax")->click();
  });
  EXPECT_TRUE(Saw("网络报税操作成功")) << MessagesSinceLogin();
  const k7sim::SimDay end = m_today - days{1};
  ASSERT_GT(DaysOf(begin, end) * 193, size_t{65535}) << "more than one frame's length field holds";
  const k7sim::SimDevice d = *m_collector.State();
  ASSERT_EQ(d.taxControl.reports.size(), 1u);
  EXPECT_EQ(d.taxControl.reports[0].begin, begin);
  const std::vector<k7sim::SimSummaryDeclaration> sent = m_business->Summaries();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].beginDay, Digits(begin));
  EXPECT_EQ(sent[0].endDay, Digits(end));
  ASSERT_EQ(sent[0].dayRecords.size(), DaysOf(begin, end));
  EXPECT_EQ(sent[0].dayDates.front(), Digits(begin));
  EXPECT_EQ(sent[0].dayDates.back(), Digits(end));
  EXPECT_EQ(Rows("ReportTax"), 1);
}

// The demo's month: invoices issued yesterday are verified from the hub, and
// the same month is then declared; the verification's confirmation marked
// what the collector counted, so nothing is left unverified.
TEST_P(DeclareEndToEndTest, MonthVerifiedFromTheHubThenDeclares) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  {
    const auto state = m_collector.State();
    k7sim::SimDevice& d = *state;
    k7sim::HoldClock(d, m_today - days{1} + hours{10});
    for (uint32_t fen : {2550u, 1000u}) k7sim::IssueOnCurrentRoll(d, k7sim::SimInvoiceKind::Normal, 1, fen);
    for (k7sim::SimInvoice& inv : d.taxControl.invoices) inv.declared = true;
  }
  HoldTheSetUpDay();
  OnHub([&](desk::TFrm_ReportTax& hub) {
    m_script.QueueForm([this](QDialog& form) {
      Show(form);
      m_script.QueueAnswer(Answer::Yes);  // "确认现在进行验旧操作么？"
      Find<QPushButton>(form, "BtnHandInvoice")->click();
      return int(QDialog::Rejected);
    });
    Find<QPushButton>(hub, "BtnYanjiu")->click();
    m_script.QueueForm([](QDialog& form) {
      Show(form);
      auto* declare = form.findChild<QPushButton*>("BtnReportAll");
      if (declare == nullptr) {
        ADD_FAILURE() << "the hub opened " << form.objectName().toStdString() << ", not the period declaration";
      } else {
        declare->click();
      }
      return int(QDialog::Rejected);
    });
    Find<QPushButton>(hub, "BtnReportTax")->click();
  });
  EXPECT_TRUE(Saw("发票验旧完成！")) << MessagesSinceLogin();
  EXPECT_FALSE(Saw("有发票数据尚未验旧")) << MessagesSinceLogin();
  EXPECT_TRUE(Saw("网络报税操作成功")) << MessagesSinceLogin();
  const k7sim::SimDevice d = *m_collector.State();
  for (const k7sim::SimInvoice& inv : d.taxControl.invoices) EXPECT_TRUE(inv.verified) << inv.number;
  ASSERT_EQ(d.taxControl.reports.size(), 1u);
  desk::DeclareStore store(m_dm);
  std::vector<desk::PeriodReportRow> rows;
  ASSERT_EQ(store.ListPeriodReports(rows), 1);
  EXPECT_EQ(rows[0].InvoiceNum, 5);
  EXPECT_EQ(rows[0].InvoiceMoneyFen, 17345 + 3550);
}

TEST_P(DeclareEndToEndTest, RefusedSummaryChangesNoRowAndTheRepeatResendsThePeriod) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HoldTheSetUpDay();
  m_business->RefuseNext(0x01, Gbk("汇总数据有误"));
  OnHub([&](desk::TFrm_ReportTax& hub) {
    QueueDeclaration();
    Find<QPushButton>(hub, "BtnReportTax")->click();
  });
  EXPECT_TRUE(Saw("汇总数据有误")) << MessagesSinceLogin();
  EXPECT_TRUE(Saw("重复申报")) << "the operator is told how to resend";
  EXPECT_EQ(Rows("ReportTax"), 0);
  EXPECT_EQ(Rows("ReportTax_Dtl"), 0);
  EXPECT_TRUE(m_business->Summaries().empty());
  EXPECT_EQ(m_collector.State()->nextTaxDate, "20270115") << "no monitoring data written";
  ASSERT_EQ(m_collector.State()->taxControl.reports.size(), 1u) << "the collector closed the period";

  // Alt+T: the repeat asks the collector for the last declared period,
  // which answers the same report and closes none.
  QString caption;
  QDate endShown;
  OnHub([&](desk::TFrm_ReportTax& hub) {
    QueueDeclaration(&caption, &endShown);
    Fire(hub, "Alt+T");
  });
  EXPECT_EQ(caption, QString::fromUtf8("申报---重复申报"));
  EXPECT_EQ(endShown, Q(m_today - days{1}));
  EXPECT_EQ(m_collector.State()->taxControl.reports.size(), 1u);
  const std::vector<k7sim::SimSummaryDeclaration> sent = m_business->Summaries();
  ASSERT_EQ(sent.size(), 1u) << MessagesSinceLogin();
  EXPECT_EQ(sent[0].report, m_collector.State()->taxControl.reports[0].netAnswer);
  EXPECT_EQ(sent[0].dayRecords.size(), DaysOf(m_begin, m_today - days{1}));
  EXPECT_EQ(sent[0].useEntries.size(), 2u);
  EXPECT_EQ(m_collector.State()->nextTaxDate, "20990415");
  EXPECT_EQ(Rows("ReportTax"), 1);
}

TEST_P(DeclareEndToEndTest, NaturalMonthDeclarationEndsOnTheLastDayOfTheMonthBefore) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  HoldTheSetUpDay();
  QString caption;
  QDate endShown;
  OnHub([&](desk::TFrm_ReportTax& hub) {
    QueueDeclaration(&caption, &endShown);
    Find<QPushButton>(hub, "BtnReprotMonth")->click();
  });
  EXPECT_EQ(caption, QString::fromUtf8("申报---按自然月申报"));
  EXPECT_EQ(endShown, Q(m_monthEnd));
  ASSERT_EQ(m_collector.State()->taxControl.reports.size(), 1u) << MessagesSinceLogin();
  EXPECT_EQ(m_collector.State()->taxControl.reports[0].end, m_monthEnd);
  const std::vector<k7sim::SimSummaryDeclaration> sent = m_business->Summaries();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].endDay, Digits(m_monthEnd));
  EXPECT_EQ(sent[0].dayRecords.size(), DaysOf(m_begin, m_monthEnd));
  // Yesterday's invoice falls in this month unless today is the first.
  const bool isFirst = m_today - days{1} == m_monthEnd;
  EXPECT_EQ(sent[0].useEntries.size(), isFirst ? 2u : 1u);
  desk::DeclareStore store(m_dm);
  std::vector<desk::PeriodReportRow> rows;
  ASSERT_EQ(store.ListPeriodReports(rows), 1);
  EXPECT_EQ(rows[0].EndDate, Iso(m_monthEnd));
  EXPECT_EQ(rows[0].InvoiceNum, isFirst ? 3 : 2);
}

TEST_P(DeclareEndToEndTest, PeriodReadTwiceLeavesOneRowAndItsReportPrintsToPdf) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  m_business->RefuseNext(0x01, Gbk("汇总数据有误"));
  QString pdfPath;
  OnHub([&](desk::TFrm_ReportTax& hub) {
    QueueDeclaration();
    Find<QPushButton>(hub, "BtnReportTax")->click();
    ASSERT_EQ(Rows("ReportTax"), 0);
    for (int pass = 0; pass < 2; ++pass) {
      m_script.QueueAnswer(Answer::Yes);  // "您确认现在进行申报数据上传操作么？"
      Find<QPushButton>(hub, "BtnReadData")->click();
    }
    EXPECT_EQ(hub.findChild<QTableWidget*>("dxDBGrid1")->rowCount(), 1);
    m_script.QueueForm([&](QDialog& form) {
      auto& preview = dynamic_cast<desk::print::ui::TFrm_ReportPreview&>(form);
      Find<QPushButton>(form, "BtnPrt")->click();
      pdfPath = preview.LastPdfPath();
      return int(QDialog::Rejected);
    });
    Find<QPushButton>(hub, "FlatButton3")->click();
  });
  EXPECT_EQ(Rows("ReportTax"), 1) << MessagesSinceLogin();
  EXPECT_EQ(Rows("ReportTax_Dtl"), 1);
  EXPECT_EQ(m_script.FormsShown().back(), "TFrm_PrtRepData");
  ASSERT_FALSE(pdfPath.isEmpty()) << MessagesSinceLogin();
  if (std::string(PDFTOTEXT_PATH).empty() || std::string(PDFTOTEXT_PATH).find("NOTFOUND") != std::string::npos)
    GTEST_SKIP() << "no pdftotext";
  const std::string text = k7test::PdfText(PDFTOTEXT_PATH, pdfPath);
  for (const char* want : {"申报数据报表", "173.45", "合计：1", "第1页", "110105600000001"}) {
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
}

TEST_P(DeclareEndToEndTest, TaxCompletionMovesTheDeadlineFromTheServerAndFromTheCard) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  // The network way: the server's monitoring data into the collector.
  m_business->SetMonitorData(Monitor("20990515"));
  OnHub([&](desk::TFrm_ReportTax& hub) {
    m_script.QueueForm([](QDialog& form) {
      Show(form);
      Find<QPushButton>(form, "BtnReportAll")->click();
      return int(QDialog::Rejected);
    });
    Fire(hub, "Alt+R");
  });
  EXPECT_TRUE(Saw("回写监控信息成功")) << MessagesSinceLogin();
  EXPECT_EQ(m_collector.State()->nextTaxDate, "20990515");
  EXPECT_EQ(m_business->Received(0x03).size(), 1u);

  // The card way: the user card's deadline into the workstation's table.
  m_collector.State()->nextTaxDate = "20990615";
  OnHub([&](desk::TFrm_ReportTax& hub) {
    m_script.QueueForm([&](QDialog& form) {
      Show(form);
      Find<QRadioButton>(form, "rdCard")->setChecked(true);
      m_script.QueueAnswer(Answer::Yes);  // "您确认现在进行完税处理操作么？？？"
      Find<QPushButton>(form, "BtnReportAll")->click();
      return int(QDialog::Rejected);
    });
    Fire(hub, "Alt+R");
  });
  EXPECT_TRUE(Saw("完税处理操作成功")) << MessagesSinceLogin();
  ASSERT_EQ(m_dm.OpenSQL("Select Next_Tax_Date From sys_UserInfo"), 1);
  EXPECT_EQ(desk::db::AsText(m_dm.Run_Query.At(0, 0)).substr(0, 10), "2099-06-15");
}

TEST_P(DeclareEndToEndTest, RecordsWindowsDetailUploadOpensTheDetailDeclarationAndReachesTheServer) {
  ASSERT_NO_FATAL_FAILURE(LogIn());
  const uint32_t before = m_business->DeclaredInvoices();
  m_script.QueueForm([&](QDialog& records) {
    Show(records);
    auto* upload = Find<QPushButton>(records, "BtnReprotDtl");
    EXPECT_TRUE(upload->isEnabled());
    m_script.QueueForm([this](QDialog& form) {
      Show(form);
      Find<QDateEdit>(form, "edbeginDate")->setDate(Q(m_begin));
      Find<QDateEdit>(form, "edEndDate")->setDate(Q(m_today - days{1}));
      Find<QPushButton>(form, "BtnReportDtl")->click();
      return int(QDialog::Rejected);
    });
    upload->click();
    return int(QDialog::Rejected);
  });
  m_frm->N_InvDTLClick();
  const std::vector<std::string> forms = {"TFrm_RecordDTL", "TFrm_ReportDtl"};
  ASSERT_GE(m_script.FormsShown().size(), 2u);
  EXPECT_EQ(std::vector<std::string>(m_script.FormsShown().end() - 2, m_script.FormsShown().end()), forms);
  EXPECT_TRUE(Saw("明细数据申报成功")) << MessagesSinceLogin();
  EXPECT_EQ(m_business->DeclaredInvoices() - before, 3u);
}

// "明细申报[&D]" from the hub with the collection server offered: "同时上传"
// sends 21 invoices to the collection server as 20 and 1, then to the tax
// server; with no address the collection server's box comes and nothing
// connects, and the tax server still gets its share.
TEST_P(DeclareEndToEndTest, DetailDeclarationToBothServersSendsTwentyAndOneThenTheTaxServer) {
  {
    const auto state = m_collector.State();
    k7sim::SimDevice& d = *state;
    k7sim::HoldClock(d, m_today - days{1} + hours{10});
    for (int i = 0; i < 18; ++i) k7sim::IssueOnCurrentRoll(d, k7sim::SimInvoiceKind::Normal, 1, 100u + i);
    for (k7sim::SimInvoice& inv : d.taxControl.invoices) inv.declared = inv.verified = true;
    d.clockHeldAt.reset();
  }
  k7sim::CollectionServerSim cj;
  ASSERT_TRUE(cj.Start());
  base::config::Settings settings;
  settings.Write(base::config::settings::kWXSys, 1);
  settings.Write(base::config::settings::kCJPort, std::to_string(cj.Port()));
  ASSERT_NO_FATAL_FAILURE(LogIn());
  for (const char* address : {"127.0.0.1", ""}) {
    SCOPED_TRACE(address);
    settings.Write(base::config::settings::kCJIP, address);
    const uint32_t before = m_business->DeclaredInvoices();
    const size_t shown = m_script.Messages().size();
    OnHub([&](desk::TFrm_ReportTax& hub) {
      m_script.QueueForm([this](QDialog& form) {
        Show(form);
        EXPECT_TRUE(Find<QWidget>(form, "rdPC")->isVisible());
        Find<QRadioButton>(form, "rdPC2")->setChecked(true);  // "同时上传"
        Find<QDateEdit>(form, "edbeginDate")->setDate(Q(m_begin));
        Find<QDateEdit>(form, "edEndDate")->setDate(Q(m_today - days{1}));
        Find<QPushButton>(form, "BtnReportDtl")->click();
        return int(QDialog::Rejected);
      });
      Find<QPushButton>(hub, "BtnReprotDtl")->click();
    });
    std::vector<std::string> boxes;
    for (size_t i = shown; i < m_script.Messages().size(); ++i) boxes.push_back(GbkToUtf8(m_script.Messages()[i].text));
    EXPECT_EQ(m_business->DeclaredInvoices() - before, 21u) << "the tax server after the collection server";
    if (*address) {
      const std::vector<k7sim::CJRequest> got = cj.Received();
      ASSERT_EQ(got.size(), 2u);
      EXPECT_EQ(got[0].records.size(), 20u);
      EXPECT_EQ(got[1].records.size(), 1u);
      EXPECT_TRUE(got[0].isParsed && got[1].isParsed);
      EXPECT_EQ(boxes, (std::vector<std::string>{"明细数据申报成功！", "明细数据申报成功！"}));
    } else {
      EXPECT_EQ(cj.Connections(), 2u) << "none more";
      ASSERT_GE(boxes.size(), 2u);
      EXPECT_EQ(boxes[0], "请检查应用服务器ip及端口配置是否正确！");
      EXPECT_EQ(boxes.back(), "明细数据申报成功！");
    }
  }
}

TEST_P(DeclareEndToEndTest, AuditCardFromItsMenuCommandGoesOverThreeCardsWithTheStoredPin) {
  base::config::Settings().Write(base::config::settings::kCardPin, "12345678");  // not the default PIN
  ASSERT_NO_FATAL_FAILURE(LogIn());
  m_collector.State()->taxControl.checkWriteAnswers = {0x00900000, 0x00900000};
  int result = -1;
  m_script.QueueForm([&](QDialog& form) {
    Show(form);
    Find<QDateEdit>(form, "StartDate")->setDate(Q(m_begin));
    Find<QDateEdit>(form, "EndDate")->setDate(Q(m_today - days{1}));
    m_script.QueueAnswer(Answer::Yes);  // the first card is full: the next one
    m_script.QueueAnswer(Answer::Yes);  // and the second
    Find<QPushButton>(form, "btnOk")->click();
    result = form.result();
    return result;
  });
  m_frm->N_CheckCardClick();
  EXPECT_EQ(m_script.FormsShown().back(), "TFrm_CheckCard");
  EXPECT_TRUE(Saw("写税务管理卡操作成功")) << MessagesSinceLogin();
  EXPECT_EQ(result, int(QDialog::Accepted)) << "success closes the form";
  EXPECT_EQ(m_collector.State()->taxControl.checkData, std::string("\x12\x34\x56\x78", 4));
  EXPECT_EQ(m_collector.State()->taxControl.rewritePending[1], 0);
  EXPECT_TRUE(m_collector.State()->taxControl.checkWriteAnswers.empty()) << "three writes";
}

INSTANTIATE_TEST_SUITE_P(BothLinks, DeclareEndToEndTest, ::testing::Values(Link::Serial, Link::Hid), k7test::LinkName);

}  // namespace
