#pragma once

#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "data/RecordGrids.h"
#include "records/RecordColumns.h"
#include "data/RecordStore.h"
#include "records/RecordTable.h"
#include "records/RecordsCollector.h"
#include "records/RecordsUi.h"

// The invoice detail records without their widgets: reading the invoices the
// collector issued by dates or by numbers into both databases, the lists of
// the five family tabs, the reprint of a stored invoice and the electronic
// stub report. The form (records/ui/FrmRecordDtl) lays out the controls and
// copies their values.
namespace desk {

class CollectorSession;
class TDm_Tax;

// The range of the form's edits.
struct RecordRange {
  bool isByNumbers = false;
  TDateTime startDate = 0;  // the time of day is dropped
  TDateTime endDate = 0;
  std::string startNo;  // as the edits hold them
  std::string endNo;
  std::string invCode;
};

// How a read ended: refused before the collector was asked (nothing
// changes), or run with the collector's answer.
struct RecordReadOutcome {
  bool hasRun = false;
  bool isOk = false;     // read and stored
  int count = 0;         // invoices read
  int status = 0;        // the collector's answer to the read
  std::string infoText;  // for LbInfo (GBK)
};

// The tabs in the order the page control holds them: the general tab lists
// every type other than 4 to 7.
constexpr int kRecordTabs[] = {0, 4, 6, 7, 5};

// The tab that lists an invoice of `tradeType`.
int TabOfTradeType(int tradeType);

// The kind text of the lists: "正常票", "退票", "废票"; other values as stored.
std::string InvoiceKindText(int kind);

// The lists as the grids show them (records/RecordTable), amounts with two
// decimals. The invoice list's fields: "code", "number", "date", "kind" (its
// text), "money", "customer", "customerId", "checkCode", "oldNumber", "memo",
// "userName", "fromAddr", "toAddr", "freight", "currency", "contractNo",
// "contractDay", "tradeMode" and "text1" to "text28". The lines' fields:
// "itemNo", "productNo", "itemName", "quantity", "price", "money".
RecordTable InvoiceListTable(const std::vector<RecordInvoiceRow>& rows);
RecordTable LineTable(const std::vector<RecordLineRow>& rows);
// A quantity as the lists write it: all its digits, no trailing zeros.
std::string NumberText(double value);

// The edits' normalising: the start and end numbers padded with "0" to 8
// digits, the code to 12. A text that is no whole number is warned about
// ("请输入正确的开始票号！", "请输入正确的截止票号！", "请输入正确的发票代码！")
// and kept padded; an empty text stays empty.
std::string NormaliseStartNo(const std::string& text, RecordsUi& ui);
std::string NormaliseEndNo(const std::string& text, RecordsUi& ui);
std::string NormaliseInvCode(const std::string& text, RecordsUi& ui);

class RecordDtlFlow {
 public:
  // Over the link library's collector unless `collector` is given.
  RecordDtlFlow(TDm_Tax& dm, SessionState& state, CollectorSession& session, RecordsUi& ui,
                RecordsCollector* collector = nullptr);

  // The columns of the tab listing `tabTradeType` (one of kRecordTabs): its
  // grids and its workbook.
  static const RecordTabColumns& TabColumns(int tabTradeType) { return RecordTabColumnsOf(tabTradeType); }
  // The same as the tab's forms show them: its invoice grid and its line
  // grid (empty: the tab has none).
  static std::vector<RecordColumn> InvoiceColumns(int tabTradeType) {
    return RecordColumnsOf(RecordTabColumnsOf(tabTradeType).invoices);
  }
  static std::vector<RecordColumn> LineColumns(int tabTradeType) {
    return RecordColumnsOf(RecordTabColumnsOf(tabTradeType).lines);
  }

  // The tabs to show: one per stored family, the tab of CurTradeType when no
  // invoice is stored; in page order.
  std::vector<int> TabsToShow();
  // The invoices of one tab. The row count or a negative status (shown).
  int ListTab(int tabTradeType, std::vector<RecordInvoiceRow>& list);
  // The lines of one invoice of the list.
  int ListLines(const InvoiceKey& key, std::vector<RecordLineRow>& lines);

  // Reads by the range and stores both databases; shows its refusals and the
  // handshake's failure, and answers the text for LbInfo.
  RecordReadOutcome Read(const RecordRange& range);

  // Reprints the invoice (null: the list is empty) on the printer its code
  // names, through the preview of its trade type or the roll printer.
  void Reprint(const InvoiceKey* invoice);

  // Reads the range again; only after a read that succeeded, and a Yes to the
  // paper question, shows the report of the range's stored invoices. A read
  // the collector failed is told with its text. Answers the read's outcome.
  RecordReadOutcome PrintStubReport(const RecordRange& range);

  // The taxpayer's values from the collector (shown when it fails).
  bool LoadUserMacInfo();

  // The form closes: the current invoice number is read again.
  void Close();

  // The report of the invoices of the range as it is stored (for the stub
  // report and its tests). `printDate` is the date of printing.
  int StubReport(const RecordRange& range, const std::string& printDateGbk, print::ReportLayout& layout);

 private:
  TDm_Tax& m_dm;
  SessionState& m_state;
  CollectorSession& m_session;
  RecordsUi& m_ui;
  GivenOrOwn<RecordsCollector> m_collector;  // the link library's unless one was given
  RecordStore m_store;
  TInvDatas m_invDatas;  // the last read
};

}  // namespace desk
