#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "config/Settings.h"
#include "data/DeclareStore.h"
#include "data/dmMain.h"
#include "declare/DeclareCollector.h"
#include "declare/DeclareRules.h"
#include "declare/DeclareUi.h"
#include "taxserver/CollectionServer.h"
#include "taxserver/InvoiceUploader.h"
#include "taxserver/TaxBusiness.h"

// The declarations at a period's end: the hub's commands, the network period
// declaration, the detail declaration to the tax and the collection server,
// tax completion, the audit card and the sub-account declaration. Every flow
// shows its own boxes through DeclareUi and writes only through the stores.
namespace desk {

// What the flows use besides the session and the database.
struct DeclareServices {
  DeclareCollector* collector = nullptr;
  TaxBusiness* business = nullptr;
  InvoiceUploader* uploader = nullptr;
  CollectionServerClient* collectionServer = nullptr;  // null: no collection server
  std::function<bool()> loadUserMacInfo;               // reads CurrUserMacTime; shows its own failure
  std::function<TDateTime()> pcNow;                    // the computer's clock
  std::string dataRoot;
};

// Class names of the forms the hub opens.
constexpr char kFormReportAll[] = "TFrm_ReportAll";
constexpr char kFormReportDtl[] = "TFrm_ReportDtl";
constexpr char kFormControlOver[] = "TFrm_ControlOver";
constexpr char kFormInvInfo[] = "TFrm_InvInfo";
constexpr char kFormCJFWQIP[] = "TFrm_CJFWQIP";

// Text of a collector status for the operator (GBK).
std::string CollectorText(int status);

// The catalogue's name of a tax item by the card's index as Tax_Item keeps
// it (GBK); nothing for an index it does not have. The collection server's
// records name their items.
std::function<std::optional<std::string>(const std::string&)> TaxItemNames(TDm_Tax& dm);

class DeclareFlowBase {
 public:
  DeclareFlowBase(SessionState& state, TDm_Tax& dm, DeclareUi& ui, DeclareServices services)
      : m_state(state), m_dm(dm), m_ui(ui), m_s(std::move(services)) {}

 protected:
  // ReaderOpened and ReaderLinked, else the box.
  bool LinkReady();
  void WarnStatus(int status) { m_ui.Warn(CollectorText(status)); }
  // Handshake between a short and the long time-out.
  bool RefreshLink();
  // Copies the taxpayer's values of CurrUserMacTime into the session.
  void CopyTaxpayer();
  // The name of a tax item by a report's decimal index, for the stored lines.
  std::string TaxItemName(const std::string& index);
  PeriodReportRow ReportRow(const TPeriodReport& report);
  Day PcToday() const;
  // The day before the collector's day with the link up (its failure shown),
  // else the day before the computer's.
  Day DayBeforeCollectorDay();

  SessionState& m_state;
  TDm_Tax& m_dm;
  DeclareUi& m_ui;
  DeclareServices m_s;
};

// The hub (TFrm_ReportTax).
class DeclareHubFlow : public DeclareFlowBase {
 public:
  using DeclareFlowBase::DeclareFlowBase;

  // The process-wide modes the period declaration reads at its show.
  struct Modes {
    bool month = false;
    bool repeat = false;
  };

  // On show: the period list of this year and the end date (the collector's
  // day minus one when the link is up, else the computer's).
  void Show();
  void LoadPeriodList(int year);
  const PeriodList& Periods() const { return m_periods; }
  void SelectPeriod(int index);
  // The start of the selected period; nothing selected: the zero day.
  const Day& PeriodStart() const { return m_periodStart; }
  bool HasPeriod() const { return m_hasPeriod; }
  Day EndDate() const { return m_endDate; }
  void SetEndDate(const Day& d) { m_endDate = d; }

  // The period reports the collector gave before, with their tax lines.
  std::vector<PeriodReportRow> PeriodReports();

  bool CheckAllVerified();
  // "申报[&W]", "自然月申报[&M]", "重复申报[&T]": the modes, then the
  // period declaration when everything is verified.
  void Declare(bool month, bool repeat);
  static Modes& CurrentModes();
  // "上传申报[&S]".
  void ReadPeriodReport();
  // "临时申报[&Z]".
  void TempDeclare();
  // "打印[&P]" (BtnPrt): the collector prints the totals.
  void PrintTotals();
  // "打印[&P]" (the preview): the rows ending on the end date; false (box
  // shown) when there is nothing to print.
  bool ReportData(std::vector<PeriodReportRow>& rows);
  // "分户申报[&F]".
  void SubAccountDeclare();

 private:
  PeriodList m_periods;
  Day m_periodStart{};
  bool m_hasPeriod = false;
  Day m_endDate{};
};

// The network period declaration (TFrm_ReportAll).
class PeriodDeclareFlow : public DeclareFlowBase {
 public:
  using DeclareFlowBase::DeclareFlowBase;

  // On show, in the modes the hub set: the caption's suffix ("" for the
  // ordinary declaration), the end date and whether it may be edited.
  struct ShowResult {
    std::string captionGbk;
    Day endDate{};
    bool isEditable = true;
  };
  ShowResult Show(bool month, bool repeat);
  // "数据申报[&D]" with the picker's date.
  void Declare(const Day& endDate);

  const TNetRepAll& Package() const { return m_package; }

 private:
  bool NetDeclare();
  bool CollectNetPackage();
  // Reads the period's report; true with `row` when it is to be stored
  // once the server accepted the summary.
  bool ReadPeriodReport(PeriodReportRow& row);

  bool m_isRepeat = false;
  Day m_declareBegin{};
  Day m_declareEnd{};
  Day m_pickerEnd{};
  std::string m_reportText;
  TNetRepAll m_package;
};

// Joins the day texts of the records the collector filled.
std::string JoinDayData(const TDayDatas& days);

// The detail declaration (TFrm_ReportDtl).
enum class DetailTarget { TaxServer, CollectionServer, Both };
class DetailDeclareFlow : public DeclareFlowBase {
 public:
  using DeclareFlowBase::DeclareFlowBase;
  // WXSys 1 offers the collection server.
  bool OffersCollectionServer();
  // The pickers' day on show.
  Day ShowDay();
  void Declare(const Day& begin, const Day& end, DetailTarget target);

 private:
  void SendTo(bool isCollectionServer, const Day& begin, const Day& end);
};

// Tax completion (TFrm_ControlOver).
class TaxCompletionFlow : public DeclareFlowBase {
 public:
  using DeclareFlowBase::DeclareFlowBase;
  void Complete(bool isNetwork);

 private:
  void CardTaxCompletion();
  void NetTaxCompletion();
};

// The audit card (TFrm_CheckCard). True when the form is to close.
class AuditCardFlow : public DeclareFlowBase {
 public:
  using DeclareFlowBase::DeclareFlowBase;
  bool Write(const Day& begin, const Day& end, const std::string& pin);
};

// The audit write's card loop as a state machine: each collector answer
// gives the next step; the operator's answer to a question the one after.
class AuditWriteLoop {
 public:
  enum class Step { Write, AskCardFull, AskRetry, Cancel, Success, Fail, Paused };
  // After a WriteCheckData status.
  Step OnWrite(int status);
  // After the operator's answer to AskCardFull or AskRetry.
  Step OnAnswer(YesNoCancel answer);
  bool AsksCardFull() const { return m_askFull; }

 private:
  bool m_askFull = false;
  bool m_isInLoop = false;  // a card-full answer has been seen
  Step m_last = Step::Write;
};

}  // namespace desk
