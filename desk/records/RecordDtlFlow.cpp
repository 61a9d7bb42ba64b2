/*
 * Reads issued invoices from the collector into storage, lists what is stored, and drives the
 * reprint and the stub report from it. Read takes a range through the collector into m_invDatas
 * and from there to a store, while ListTab, ListLines, Reprint and StubReport start from stored
 * records. PrintStubReport joins the two halves: it reads the range again and builds the report
 * only when that succeeded. Read also records the handshake's result in the shared session state,
 * where other flows check it, and messages and questions go through the RecordsUi object.
 */
#include "records/RecordDtlFlow.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "time/DateTime.h"
#include "core/CardTaxIndex.h"
#include "core/ErrMsg.h"
#include "text/GbkText.h"
#include "log/SendLog.h"
#include "core/TradeTypeProfile.h"
#include "data/dmMain.h"
#include "print/PrintSetup.h"
#include "print/ReportFrame.h"
#include "records/RecordDates.h"
#include "records/RecordReports.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::log::WriteSendLog;
using base::text::TakeHeadDBCS;

namespace desk {

namespace {

using base::text::Gbk;

std::string ErrorText(int status) {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

// The edits' rule: a text that is no whole number is warned about and padded
// all the same.
std::string Normalise(const std::string& text, int width, const char* warningUtf8, RecordsUi& ui) {
  // An empty edit has to stay empty: Read recognises a missing number by that, and zeros put in
  // its place would pass for a number.
  if (text.empty()) return text;
  long long value = 0;
  if (!base::text::ParseWholeNumber(text, value)) ui.Warn(Gbk(warningUtf8), Gbk("温馨提示"));
  return base::text::PadStr(text, "0", "L", width);
}

}  // namespace

std::string NumberText(double value) {
  // Every digit the stored quantity has: a short form would round it.
  char text[48];
  // Fifteen significant digits keep a decimal quantity as it was entered: 0.1 gives "0.1", where
  // 17 digits would give 0.10000000000000001. The g format drops trailing zeros, so 2.50 becomes
  // "2.5", and from 1e15 upwards it switches to exponent form.
  std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

RecordTable InvoiceListTable(const std::vector<RecordInvoiceRow>& rows) {
  RecordTable table;
  // Names and cells are matched by position alone, so a field added here needs the same place in
  // the row built below.
  table.columns = {"code",       "number",    "date",      "kind",       "money",       "customer",
                   "customerId", "checkCode", "oldNumber", "memo",       "userName",    "fromAddr",
                   "toAddr",     "freight",   "currency",  "contractNo", "contractDay", "tradeMode"};
  for (int i = 1; i <= 28; ++i) table.columns.push_back("text" + std::to_string(i));
  table.rows.reserve(rows.size());
  for (const RecordInvoiceRow& r : rows) {
    // The freight is tested for presence, not for zero: an invoice without one gets an empty cell,
    // while a stored 0 is written as an amount.
    std::vector<std::string> row = {r.key.invCode,
                                    r.key.invNo,
                                    r.date,
                                    InvoiceKindText(r.key.kind),
                                    FenText(r.moneyFen),
                                    r.customer,
                                    r.customerId,
                                    r.checkCode,
                                    r.oldInvNo,
                                    r.memo,
                                    r.userName,
                                    r.fromAddr,
                                    r.toAddr,
                                    r.freightFen ? FenText(*r.freightFen) : std::string(),
                                    r.currency,
                                    r.contractNo,
                                    r.contractDay,
                                    r.tradeMode};
    // These cells fall under text1 to text28, so they have to come last and number 28.
    row.insert(row.end(), r.texts.begin(), r.texts.end());
    table.rows.push_back(std::move(row));
  }
  return table;
}

RecordTable LineTable(const std::vector<RecordLineRow>& rows) {
  RecordTable table;
  table.columns = {"itemNo", "productNo", "itemName", "quantity", "price", "money"};
  table.rows.reserve(rows.size());
  for (const RecordLineRow& r : rows) {
    table.rows.push_back({std::to_string(r.itemNo), r.productNo, r.itemName, NumberText(r.quantity),
                          FenGeneralText(r.priceFen), FenText(r.moneyFen)});
  }
  return table;
}

// A type with a tab of its own doubles as that tab's number, so 6 answers 6; types without one
// share tab 0.
int TabOfTradeType(int tradeType) { return FamilyRowOfType(tradeType).hasOwnRecordsTab ? tradeType : 0; }

std::string InvoiceKindText(int kind) {
  switch (kind) {
    case 1:
      return Gbk("正常票");
    case 2:
      return Gbk("退票");
    case 3:
      return Gbk("废票");
    default:
      return std::to_string(kind);
  }
}

std::string NormaliseStartNo(const std::string& text, RecordsUi& ui) {
  return Normalise(text, 8, "请输入正确的开始票号！", ui);
}
std::string NormaliseEndNo(const std::string& text, RecordsUi& ui) {
  return Normalise(text, 8, "请输入正确的截止票号！", ui);
}
std::string NormaliseInvCode(const std::string& text, RecordsUi& ui) {
  return Normalise(text, 12, "请输入正确的发票代码！", ui);
}

RecordDtlFlow::RecordDtlFlow(TDm_Tax& dm, SessionState& state, CollectorSession& session, RecordsUi& ui,
                             RecordsCollector* collector)
    : m_dm(dm), m_state(state), m_session(session), m_ui(ui), m_collector(collector), m_store(dm) {}

std::vector<int> RecordDtlFlow::TabsToShow() {
  std::vector<int> types;
  std::set<int> tabs;
  // A failed query is treated like an empty store, so the form still gets the tab of the current
  // trade type.
  if (m_store.StoredTradeTypes(types) < 0) types.clear();
  if (types.empty()) types.push_back(m_state.taxpayer.CurTradeType);
  for (int t : types) tabs.insert(TabOfTradeType(t));
  std::vector<int> shown;
  // The set is sorted by number, but the page order puts 5 last, so the result is collected by
  // walking kRecordTabs. Stored types 1, 5 and 7 give the set 0, 5, 7 and the answer 0, 7, 5.
  for (int tab : kRecordTabs) {
    if (tabs.count(tab)) shown.push_back(tab);
  }
  return shown;
}

int RecordDtlFlow::ListTab(int tabTradeType, std::vector<RecordInvoiceRow>& list) {
  const int rc = m_store.ListInvoices(tabTradeType, list);
  if (rc < 0) {
    m_ui.Warn(m_dm.ADOConnect().LastError().text);
    // Cleared so that a failure cannot leave part of a list, or an earlier one, in the caller's
    // hands.
    list.clear();
  }
  return rc;
}

int RecordDtlFlow::ListLines(const InvoiceKey& key, std::vector<RecordLineRow>& lines) {
  const int rc = m_store.ListLines(key, lines);
  // Unlike ListTab, this shows no message; the caller learns of the failure only from the negative
  // status.
  if (rc < 0) lines.clear();
  return rc;
}

RecordReadOutcome RecordDtlFlow::Read(const RecordRange& range) {
  // Starts as not run and not ok with an empty text, which is what the refusals below return.
  RecordReadOutcome out;
  auto& taxpayer = m_state.taxpayer;
  if (!taxpayer.ReaderOpened || !taxpayer.ReaderLinked) {
    m_ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"), Gbk("温馨提示"));
    return out;
  }
  if (!m_ui.Ask(Gbk("请确认是否读取发票明细?"), Gbk("确认"))) return out;
  BusyScope busy(m_ui);
  int status = m_collector->Handshake();
  if (status != 0) {
    // The flag is shared session state: after a failed handshake the next Read, and ReadRoll too,
    // refuse at their first check until the flag is set again.
    taxpayer.ReaderLinked = false;
    m_ui.Warn(ErrorText(status), Gbk("温馨提示"));
    return out;
  }
  taxpayer.ReaderLinked = true;
  // Must come before SessionIssuer, which takes the issuer from the session values loaded here.
  if (!m_session.LoadUserMacInfo()) return out;
  const InvoiceIssuer issuer = SessionIssuer(m_state);

  int storeStatus = 0;
  // The last read is dropped before the range is checked, so neither a refusal nor a failed read
  // leaves the previous invoices in the member.
  m_invDatas = TInvDatas{};
  if (range.isByNumbers) {
    if (range.startNo.empty() || range.endNo.empty()) {
      m_ui.Warn(Gbk("请输入开始票号和截止票号！"), Gbk("温馨提示"));
      return out;
    }
    long long start = 0, end = 0;
    if (!base::text::ParseWholeNumber(range.startNo, start)) {
      m_ui.Warn(Gbk("请输入正确的开始票号！"), Gbk("温馨提示"));
      return out;
    }
    if (!base::text::ParseWholeNumber(range.endNo, end)) {
      m_ui.Warn(Gbk("请输入正确的截止票号！"), Gbk("温馨提示"));
      return out;
    }
    // The bounds are compared as numbers, not as text, so 9 comes before 10 whatever the padding.
    // Equal bounds are allowed and ask for a single number.
    if (end < start) {
      m_ui.Warn(Gbk("截止票号不能小于开始票号！"), Gbk("温馨提示"));
      return out;
    }
    status = m_collector->GetInvByNo(range.startNo, range.endNo, range.invCode, m_invDatas);
    // Set whatever the status, so that PrintStubReport can tell a read that failed from one that
    // was refused.
    out.hasRun = true;
    if (status == 0) {
      // The range is stored whole or not at all, in each database.
      InvoiceStore store(m_dm, m_ui);
      storeStatus = store.StoreRange(m_invDatas, issuer, m_ui.Progress());
    }
  } else {
    // Without the time of day, a range from 15:00 to 09:00 on the same day is still a valid
    // one-day range.
    const TDateTime start = std::floor(range.startDate);
    const TDateTime end = std::floor(range.endDate);
    if (end < start) {
      m_ui.Warn(Gbk("截止日期不能小于开始日期！"), Gbk("温馨提示"));
      return out;
    }
    status = m_collector->GetInvByDate(start, end, m_invDatas);
    out.hasRun = true;
    // A date range without invoices skips the replacing, so the stored window stays as it was; the
    // read still ends as ok with a count of 0.
    if (status == 0 && !m_invDatas.Items.empty()) {
      m_collector->SetTimeOut(kLongTimeOutMs);
      std::string errorText;
      storeStatus = m_store.ReplaceDateWindow(m_invDatas, issuer, m_ui.Progress(), errorText);
      // ReplaceDateWindow hands its error text back, so it is shown here; StoreRange was given the
      // UI object itself.
      if (storeStatus != 0) m_ui.Warn(Gbk("数据保存失败！") + "\r" + errorText);
    }
  }
  // Counts what the collector delivered, even when storing it failed afterwards.
  out.count = static_cast<int>(m_invDatas.Items.size());
  out.status = status;
  // The collector's error goes first, since storing is not attempted after it. Only a read with
  // both statuses 0 counts as ok.
  if (status != 0) {
    out.infoText = ErrorText(status);
  } else if (storeStatus != 0) {
    out.infoText = Gbk("数据保存失败！");
  } else {
    out.isOk = true;
    out.infoText = Gbk("本次成功读取") + std::to_string(out.count) + Gbk("笔发票");
  }
  return out;
}

void RecordDtlFlow::Reprint(const InvoiceKey* invoice) {
  // The null test has to stand first, because the kind is read through the pointer.
  if (invoice == nullptr || (invoice->kind != 1 && invoice->kind != 2)) {
    m_ui.Warn(Gbk("不能补打废票！"), Gbk("温馨提示"));
    return;
  }
  // The reprint is the stored invoice's own paper: its trade type, its
  // printer and no test mark go with it to the print, and the session keeps
  // its own values throughout.
  if (!m_ui.Ask(Gbk("请确认是否要补打发票？？？") + "\r" + Gbk("请确认需要打印的实物发票已经安放到打印机内！"),
                Gbk("确认")))
    return;

  // From here on the method works on the staged copy: the head is read from it, and the seller and
  // filler line are added to it before printing.
  const int staged = m_store.StageInvoice(*invoice);
  if (staged < 0) {
    m_ui.Warn(m_dm.ADOConnect().LastError().text);
    return;
  }
  StagedRecordHead head;
  // The head is read only when something was staged, and anything but exactly one head ends the
  // reprint, a negative answer included.
  if (staged == 0 || m_store.ReadStagedHead(head) != 1) {
    m_ui.Warn(Gbk("不能补打废票！"), Gbk("温馨提示"));
    return;
  }
  const int tradeType = head.tradeType;
  const FamilyRow& family = FamilyRowOfType(tradeType);
  if (family.hasUsedCarParties) {
    // A used-car invoice prints the taxpayer as the auction house beside its
    // own stored buyer.
    std::string rest = m_state.taxpayer.CurrUserMacTime.CompName;
    UsedCarSellerTexts seller;
    // The splitting works on a copy, so the company name in the session stays whole.
    TakeHeadDBCS(30, rest, seller.nameFirst);
    TakeHeadDBCS(30, rest, seller.nameSecond);
    seller.tel = m_state.taxpayer.CompTel;
    seller.account = m_state.taxpayer.CompAccount;
    seller.bank = m_state.taxpayer.CompBank;
    seller.addr = m_state.taxpayer.CompAddr;
    const int rc = m_store.SetStagedUsedCarSeller(seller);
    if (rc < 0) {
      m_ui.Warn(m_dm.ADOConnect().LastError().text);
      return;
    }
  }
  // The filler closes the lines of the invoice's own layout, as at its
  // press, whatever trade type the session holds.
  const int lineCount = head.lineCount;
  // A profile that sets no line count falls back on the session's.
  const int layoutLines = TradeTypeProfileOf(tradeType).lineCount.value_or(m_state.taxpayer.InvLineCount);
  if (lineCount < layoutLines && family.hasFillerLine) {
    const int rc = m_store.AddStagedTextLine(*invoice, lineCount + 1, Gbk("(以下空白)"), family.isFillerInProductNo);
    if (rc < 0) {
      m_ui.Warn(m_dm.ADOConnect().LastError().text);
      return;
    }
  }
  WriteSendLog(Gbk("双击时取得值tradetype：") + std::to_string(tradeType));

  // The invoice's own printer, as its press printed it; the settings file
  // and the session keep theirs.
  const InvoicePrinter printer = PrinterOfInvoice(tradeType, head.invCode, CurrentPrinterSessionValues(m_state));
  // The roll printer is settled before the profile is looked up, because a roll print needs no
  // entry form.
  if (printer.isRoll) {
    m_ui.PrintRoll(printer.roll, printer.isNarrow);
    return;
  }
  // The preview needs a profile that names an entry form; a type without either is stopped with a
  // message.
  const TradeTypeProfile* profile = FindTradeTypeProfile(tradeType);
  if (profile == nullptr || profile->entryForm == nullptr) {
    m_ui.Warn(Gbk("可能尚未正确设置采集器开票行业，请先设置！"), Gbk("温馨提示"));
    return;
  }
  m_ui.ShowInvoicePreview(tradeType);
}

int RecordDtlFlow::StubReport(const RecordRange& range, const std::string& printDateGbk, print::ReportLayout& layout) {
  std::vector<RecordInvoiceRow> heads;
  std::vector<RecordLineRow> lines;
  int rc = 0;
  std::string rangeText;
  if (range.isByNumbers) {
    rc = m_store.StubByNumbers(range.startNo, range.endNo, heads, lines);
    rangeText = print::NumberRangeText(range.startNo, range.endNo);
  } else {
    const TDateTime start = std::floor(range.startDate);
    // The query gets the day after the last day as its end, while the printed range text names the
    // last day itself.
    rc = m_store.StubByDates(IsoDay(start), IsoDay(std::floor(range.endDate) + 1), heads, lines);
    rangeText = print::DateRangeText(base::time::DateText(start), base::time::DateText(std::floor(range.endDate)));
  }
  // On failure the layout is left untouched. A range without invoices is no failure: it still
  // builds a report and answers 0.
  if (rc < 0) return rc;
  std::vector<StubInvoice> invoices;
  invoices.reserve(heads.size());
  // The lines come in key order; each invoice takes its own.
  std::map<std::tuple<std::string, std::string, int>, std::vector<StubLine>> byKey;
  std::map<std::string, std::string> taxItemNames;  // by stored index
  for (const RecordLineRow& line : lines) {
    // Each index is resolved once and then taken from the map: 100 lines with 2 different indexes
    // cost at most 2 name queries. Empty names are remembered as well, and an index without card
    // text gets one without a query.
    auto name = taxItemNames.find(line.taxItemIndex);
    if (name == taxItemNames.end()) {
      const std::string cardIndex = CardTextOfNumber(line.taxItemIndex);
      name = taxItemNames.emplace(line.taxItemIndex, cardIndex.empty() ? "" : m_store.TaxItemName(cardIndex)).first;
    }
    // The kind is part of the key, so a normal and a returned record under the same code and
    // number keep their lines apart. Appending keeps the lines of an invoice in the order the
    // query gave them.
    byKey[{line.key.invCode, line.key.invNo, line.key.kind}].push_back(
        StubLine{line.taxItemIndex, line.itemName, line.quantity, line.moneyFen, name->second});
  }
  for (const RecordInvoiceRow& head : heads) {
    StubInvoice inv;
    inv.invCode = head.key.invCode;
    inv.invNo = head.key.invNo;
    inv.kind = head.key.kind;
    inv.moneyFen = head.moneyFen;
    inv.date = head.date;
    inv.checkCode = head.checkCode;
    inv.customer = head.customer;
    inv.oldInvNo = head.oldInvNo;
    // The lines are moved out of the map, which relies on each head having its own key: a second
    // head with the same key would find an empty list. A head without lines is still reported.
    if (auto it = byKey.find({inv.invCode, inv.invNo, inv.kind}); it != byKey.end()) inv.lines = std::move(it->second);
    invoices.push_back(std::move(inv));
  }
  const auto& mac = m_state.taxpayer.CurrUserMacTime;
  layout = BuildStubReport({mac.TaxNo, mac.CompName, mac.MacNo}, rangeText, invoices, printDateGbk);
  return static_cast<int>(invoices.size());
}

RecordReadOutcome RecordDtlFlow::PrintStubReport(const RecordRange& range) {
  // The range is read from the collector again first; a report follows only
  // a read that stored what it read. A store that failed has been told; a
  // read the collector failed is told here, or the report would just not
  // come.
  const RecordReadOutcome read = Read(range);
  if (!read.isOk) {
    if (read.hasRun && read.status != 0) m_ui.Warn(read.infoText, Gbk("温馨提示"));
    return read;
  }
  // A No here cancels only the printing; what Read stored stays stored, so its outcome is returned
  // as it is.
  if (!m_ui.Ask(Gbk("将要打印电子存根，确认已经换上空白纸么？？？"), Gbk("确认"))) return read;
  // StubReport takes the report's taxpayer and machine values from the session, so they are loaded
  // before it runs.
  if (!m_session.LoadUserMacInfo()) return read;
  print::ReportLayout layout;
  if (StubReport(range, base::time::DateText(base::time::TodayLocal()), layout) < 0) {
    m_ui.Warn(m_dm.ADOConnect().LastError().text);
    return read;
  }
  m_ui.ShowReport(layout, "TFrm_PrtDtl", Gbk("电子存根报表"));
  return read;
}

bool RecordDtlFlow::LoadUserMacInfo() { return m_session.LoadUserMacInfo(); }

void RecordDtlFlow::Close() { m_session.LoadCurInvNo(); }

}  // namespace desk
