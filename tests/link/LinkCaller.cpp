// k7link-caller: drives the collector link library from the command line,
// the way the workstation's login does, and prints what the collector says.
//
//   k7link-caller [--port N | --hid] [step ...]
//
// Steps run in the order given (all of them when none is given):
//   handshake  the collector answers
//   version    firmware version
//   user       card, taxpayer and machine data with the clock; taxpayer data
//   machine    machine data, tax items, collector clock
//   issue      issues one invoice record
// The exit status is 0 when every step answered 0, else 1; 2 for bad usage.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "time/DateTime.h"
#include "text/Gbk.h"

namespace {

constexpr int kHandshakeTimeOutMs = 5000;
constexpr int kCommandTimeOutMs = 130000;
std::string DateTimeText(TDateTime value) {
  int h, m, s;
  base::time::DecodeTime(value, h, m, s);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", h, m, s);
  return base::time::DateText(value) + " " + time;
}

void Field(const char* name, const std::string& valueGbk) {
  std::printf("  %-14s %s\n", name, base::text::GbkToUtf8(valueGbk).c_str());
}

void Field(const char* name, TDateTime value) { Field(name, DateTimeText(value)); }

int StepHandshake() {
  SetTimeOut(kHandshakeTimeOutMs);
  int rc = Handshake();
  SetTimeOut(kCommandTimeOutMs);
  return rc;
}

int StepVersion() {
  std::string ver;
  int rc = GetSoftVer(ver);
  if (rc == 0) Field("SoftVer", ver);
  return rc;
}

int StepUser() {
  TUserMacTime info;
  int rc = GetUserMacTime(info);
  if (rc != 0) return rc;
  Field("CardNo", info.CardNo);
  Field("CompName", info.CompName);
  Field("CompNo", info.CompNo);
  Field("TaxNo", info.TaxNo);
  Field("StationNo", info.StationNo);
  Field("ReportType", info.ReportType);
  Field("AppStartDate", info.AppStartDate);
  Field("AppEffectDate", info.AppEffectDate);
  Field("NextTaxDate", info.NextTaxDate);
  Field("InvMoney", info.InvMoney);
  Field("TotalMoney", info.TotalMoney);
  Field("RetTolMoney", info.RetTolMoney);
  Field("MacNo", info.MacNo);
  Field("MacTime", info.MacTime);
  TCurrentUserInfo user;
  rc = GetCurrUserInfo(user);
  if (rc != 0) return rc;
  // Both records come from the one card: they must agree.
  if (user.CardNo != info.CardNo || user.TaxNo.find(info.TaxNo) == std::string::npos) {
    std::printf("  taxpayer data does not match the login record\n");
    return -3;
  }
  return 0;
}

int StepMachine() {
  TMacData data;
  int rc = GetMacData(data);
  if (rc != 0) return rc;
  Field("MacNo", data.MacNo);
  Field("MakeDate", data.MakeDate);
  Field("MacVer", data.MacVer);
  TTaxItem items;
  rc = GetTaxItem(items);
  if (rc != 0) return rc;
  Field("TaxItems", items.Count);
  for (const TTaxItemDTL& item : items.Items) {
    Field(("  " + item.TaxItemIndex).c_str(), item.TaxRate + " " + item.ItemCName);
  }
  TDateTime now = 0;
  rc = GetDateTime(now);
  if (rc == 0) Field("DateTime", now);
  return rc;
}

// Issues one invoice record through WriteRecord and prints its tax-control
// code and issue time.
int IssueInvoiceRecord() {
  // The record layout follows the collector's trade type.
  uint8_t tradeType = 0;
  int rc = GetTradeType(tradeType);
  if (rc != 0) return rc;
  Field("TradeType", std::to_string(tradeType));
  TInvoiceDTL line;
  line.ItemName = base::text::Gbk("办公用品");
  line.NumDec = "0";
  line.ItemNum = "2";
  line.TaxItemIndex = "1";
  line.ItemPrice = "1250";
  line.ItemMoney = "2500";
  line.ItemCode = "0";
  line.ItemUnit = base::text::Gbk("件");
  TrecordIn in;
  in.Customer = base::text::Gbk("测试付款单位");
  in.UserName = "caller";
  in.UserDTLNO = "0";
  in.LineCount = "1";
  in.YBF = "0";
  in.Lines.push_back(line);
  TrecordOut out;
  rc = WriteRecord(in, out);
  if (rc != 0) return rc;
  Field("InvCode", out.InvCode);
  Field("InvNo", out.InvNo);
  Field("CheckCode", out.CheckCode);
  Field("InvDateTime", out.InvDateTime);
  return 0;
}

struct Step {
  const char* name;
  int (*run)();
};

const Step kSteps[] = {
    {"handshake", StepHandshake}, {"version", StepVersion},      {"user", StepUser},
    {"machine", StepMachine},     {"issue", IssueInvoiceRecord},
};

const Step* FindStep(const char* name) {
  for (const Step& s : kSteps) {
    if (std::strcmp(s.name, name) == 0) return &s;
  }
  return nullptr;
}

int Usage() {
  std::fprintf(stderr, "usage: k7link-caller [--port N | --hid] [handshake|version|user|machine|issue ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool hid = false;
  int port = 1;
  std::vector<const Step*> steps;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--hid") == 0) {
      hid = true;
    } else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (const Step* s = FindStep(argv[i])) {
      steps.push_back(s);
    } else {
      return Usage();
    }
  }
  if (steps.empty()) {
    for (const Step& s : kSteps) steps.push_back(&s);
  }

  if (SetCommType(hid ? 1 : 0) != 0) {
    std::printf("SetCommType failed\n");
    return 1;
  }
  if (!InitReader(port)) {
    std::printf("InitReader(%d) failed: no collector on the %s link\n", port, hid ? "HID" : "serial");
    return 1;
  }
  CloseReader();

  bool allOk = true;
  for (const Step* s : steps) {
    std::printf("%s\n", s->name);
    int rc = s->run();
    std::printf("  status %d\n", rc);
    allOk = allOk && rc == 0;
  }
  return allOk ? 0 : 1;
}
