#pragma once

// A scripted collector, tax server, uploader and operator for the
// declaration room's tests.

#include <deque>
#include <string>
#include <vector>

#include "data/dmMain.h"
#include "declare/DeclareFlow.h"
#include "taxserver/NoTaxServer.h"
#include "text/Gbk.h"

namespace k7test::declare {

using namespace desk;
using base::text::Gbk;

// Answers every question with a refusal and shows nothing, so the data module can be opened with
// nobody at the screen.
class SilentPrompts : public DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

// Messages and questions go into the same list in the order they appear, so Saw finds the text of
// a question too.
class RecordingUi : public DeclareUi {
 public:
  std::vector<std::string> boxes;
  // One answer is used up by each yes/no/cancel question. Once the list is empty the answer is No,
  // so a flow that asks more often than expected cannot go on by accident.
  std::deque<YesNoCancel> answers;
  // Unlike the queued answers this one is not used up: it holds for each Ask until the test
  // changes it.
  bool confirm = true;
  std::vector<std::string> forms;
  void Box(const std::string& t, const std::string&, BoxIcon) override { boxes.push_back(t); }
  bool Ask(const std::string& t, const std::string&) override {
    boxes.push_back(t);
    return confirm;
  }
  YesNoCancel AskYesNoCancel(const std::string& t) override {
    boxes.push_back(t);
    YesNoCancel a = answers.empty() ? YesNoCancel::No : answers.front();
    if (!answers.empty()) answers.pop_front();
    return a;
  }
  bool OpenForm(const std::string& name) override {
    forms.push_back(name);
    return true;
  }
  void SetBusy(bool) override {}
  void SetWorking(bool) override {}
  // Takes UTF-8 and compares in GBK. Part of a box's text is enough, so a test can leave out
  // details that vary.
  bool Saw(const std::string& utf8) const {
    for (const auto& b : boxes)
      if (b.find(Gbk(utf8)) != std::string::npos) return true;
    return false;
  }
};

inline TDateTime At(int y, int m, int d) { return ToDateTime({y, m, d}); }

// A collector that answers from what the test set and records the calls.
class ScriptedCollector : public DeclareCollector {
 public:
  // Noon, half a day past the date, so code that compares whole days has to cope with a time of
  // day.
  TDateTime clock = At(2024, 3, 15) + 0.5;
  std::string reportText;
  int reportStatus = 0;
  TPeriodReport period;
  int periodStatus = 0;
  std::vector<std::string> calls;
  std::vector<TDateTime> reportDates;
  std::string ctlInfo;
  int ctlStatus = 0;
  // Statuses for successive audit writes, taken from the front; an empty list answers 0.
  std::deque<int> writes;
  uint8_t rewriteFlag = 0;
  TTaxItem taxItems;

  int GetDateTime(TDateTime& v) override {
    calls.push_back("GetDateTime");
    v = clock;
    return 0;
  }
  // The status that ClassifyInvInfo reads as all verified, so unverified invoices do not hold a
  // flow up here.
  int GetInvInfo(TInvTotData&) override { return 0x00340000; }
  std::vector<TDateTime> printedTotals;
  int PrtTotalNum(TDateTime date) override {
    calls.push_back("PrtTotalNum");
    printedTotals.push_back(date);
    return 0;
  }
  // The date asked for is ignored and the report is filled in even with a failing status, so a
  // test can answer with another period than the one requested.
  int GetPeriodReport(TDateTime, TPeriodReport& r) override {
    calls.push_back("GetPeriodReport");
    r = period;
    return periodStatus;
  }
  int GetLastReportDate(TDateTime& b, TDateTime& e) override {
    b = At(2024, 1, 1);
    e = At(2024, 1, 31);
    return 0;
  }
  int SetReportNOCard(TDateTime date, std::string& data) override {
    calls.push_back("SetReportNOCard");
    reportDates.push_back(date);
    data = reportText;
    return reportStatus;
  }
  // Neither this nor the next call touches its output, so the caller keeps the data it passed in.
  int GetDayRecord(TDateTime, TDateTime, TDayDatas&) override { return 0x00340000; }
  int GetInvDataByDate(TDateTime, TDateTime, TInvUseData&) override { return 0x00340000; }
  int SetCtlInfo(const std::string& info) override {
    calls.push_back("SetCtlInfo");
    ctlInfo = info;
    return ctlStatus;
  }
  int GetControlInfo(TContrlInfo& info) override {
    info.NextTaxDate = At(2024, 4, 15);
    info.InvMoney = "1000000";
    info.TotalMoney = "50000000";
    info.RetTolMoney = "100000";
    return 0;
  }
  int GetTaxItem(TTaxItem& items) override {
    items = taxItems;
    return 0;
  }
  int GetRewriteFlag(uint8_t, uint8_t& f) override {
    f = rewriteFlag;
    return 0;
  }
  int CancelRewrite(uint8_t) override {
    calls.push_back("CancelRewrite");
    return 0;
  }
  int WriteCheckData(TDateTime, TDateTime, const std::string&) override {
    calls.push_back("WriteCheckData");
    const int s = writes.empty() ? 0 : writes.front();
    if (!writes.empty()) writes.pop_front();
    return s;
  }
  TInvDatas invoices;
  int GetInvByDate(TDateTime, TDateTime, TInvDatas& d) override {
    d = invoices;
    return 0;
  }
  std::vector<std::string> signedTexts;
  int DataSign(const std::string& data, std::string& sign) override {
    signedTexts.push_back(data);
    sign = std::string(256, 'C');
    return 0;
  }
};

class ScriptedServer : public NoTaxServer {
 public:
  explicit ScriptedServer(TaxServerSession& s) : m_s(s) {}
  int summary = 0;
  int summaries = 0;
  int monitors = 0;
  int identity = 0;  // the verification's answer
  int verifies = 0;
  // A refusal leaves IdentityChecked as it was. A test that reuses a session has to clear the flag
  // itself to see the verification asked for again.
  int IdentityVerify(const std::string&) override {
    ++verifies;
    if (identity != 0) {
      m_s.ServerErrText = Gbk("证书无效");
      return identity;
    }
    m_s.IdentityChecked = true;
    return 0;
  }
  TNetRepAll package;  // the last summary sent
  // The package is kept and counted before the answer is chosen, so a refused summary can be
  // inspected too. On refusal the answer text stays untouched.
  int NetDeclareSummary(const TUserMacTime&, const TNetRepAll& sent, std::string& answer) override {
    ++summaries;
    package = sent;
    if (summary != 0) {
      m_s.ServerErrText = Gbk("拒绝");
      return summary;
    }
    answer = monitor;
    return 0;
  }
  // 74 characters, the length of the fuller answers tests put here: four fields of 8 and 42 more.
  std::string monitor = std::string(74, 'A');  // what an accepted summary answers
  int NetGetMonitorInfo(const TUserMacTime&, std::string& answer) override {
    ++monitors;
    // B instead of the A above shows which of the two answers reached the collector.
    answer = std::string(74, 'B');
    return 0;
  }

 private:
  TaxServerSession& m_s;
};

class ScriptedUploader : public InvoiceUploader {
 public:
  int declare = 0;
  int declares = 0;
  int sends = 0;
  int DeclareDetails() override {
    ++declares;
    return declare;
  }
  // Adds up invoices over all sends: lists of 3 and 2 give 5 here and 2 in sends.
  size_t sentInvoices = 0;
  bool SendInvDetails(TInvDatas& list, std::string&) override {
    ++sends;
    sentInvoices += list.Items.size();
    return true;
  }
};

}  // namespace k7test::declare
