#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/OperatorUi.h"
#include "core/SessionState.h"
#include "data/RollStore.h"
#include "session/RollDialogRules.h"

// The roll management's commands without their widgets: rebuilding the roll
// table, the trade type of a roll, taking a roll into use, restoring the roll
// list, the roll totals, the hand-out, the download of bought rolls and the
// surrender. The form (session/ui/FrmInvoice) shows the grid and buttons and
// answers the questions and dialogs through RollUi.
namespace desk {

class CollectorSession;
class InvoiceUploader;
class TaxBusiness;
class TDm_Tax;

// The boxes, Yes/No questions and busy cursor are the kit's.
class RollUi : public OperatorUi {
 public:
  using OperatorUi::Progress;
  // An OK/Cancel question with the question icon; true on OK.
  virtual bool AskOkCancel(const std::string& textGbk, const std::string& captionGbk) = 0;
  // The range confirmation over `preset`; true on OK with the numbers.
  virtual bool ConfirmRange(const RangePreset& preset, std::string& beginNo, std::string& endNo) = 0;
  // The download dialog; true on OK with the ranges entered (maybe none).
  virtual bool EnterNetRanges(std::vector<NetRangeRow>& ranges) = 0;
  // The roll-count dialog: the count and the text of its code edit.
  virtual bool AskRollCount(int& count, std::string& code) = 0;
  // The roll usage declaration.
  virtual void ShowReport() = 0;
  virtual void Progress(int value, int maximum) = 0;
};

// The kind of a roll and the trade-type choice the form shows for it.
struct RollKindView {
  std::string kindText;  // GBK
  // 0 no choice, 1 the "03,05" group, 2 the "04,06,07" group.
  int group = 0;
  bool isGroupVisible = false;
  int presetItem = -1;  // -1 none
  int tradeType = -1;   // the type the template picture shows
};

// The trade type an item of a choice group stands for (255: no item).
int TradeTypeOfItem(int group, int item);

// The roll a clerk takes next when no roll is in use: the first of `rows`
// (in the grid's order) that is not used up and whose code names a paper of
// `tradeType`; none when no such roll is listed.
std::optional<size_t> NextRollOfPaper(const std::vector<RollRow>& rows, int tradeType);

// A roll's totals of issued, returned and void invoices.
using RollTotals = RollStore::Totals;

class RollManagement {
 public:
  RollManagement(TDm_Tax& dm, CollectorSession& session, RollUi& ui, TaxBusiness* business, InvoiceUploader* uploader,
                 std::string programDir);

  // Rebuilds the main roll table from the collector and marks the roll in
  // use. The status of the roll list read, or 1 when the link is not up.
  int RebuildRollTable();
  RollKindView ShowRollKind(const std::string& code, const std::string& beginNo);
  // The template picture of a trade type; empty when there is none.
  std::string TemplatePicture(int tradeType) const;
  // The rolls of the roll table, as the grid lists them.
  std::vector<RollRow> Rolls() const;
  // The bought rolls not yet downloaded.
  std::vector<RollRow> PendingRolls() const;
  // The totals of the roll `code`/`beginNo`; false when it has none.
  bool FindTotals(const std::string& code, const std::string& beginNo, RollTotals& totals) const;

  // Takes `selected` into use, with the items the two choice groups show.
  // True when the current number now lies in a roll and the form closes.
  bool TakeIntoUse(const RollRow& selected, int group1Item, int group2Item);
  void Restore();
  void ReadTotals(const RollRow& selected);
  void HandOut();
  // The download of bought rolls. The roll to take into use next (the
  // collector has no roll in use), when there is one.
  std::optional<RollRow> Download();
  void Surrender(const RollRow& selected);
  void ShowReport();
  // The roll usage declaration of the days `start` to `end` (whole days)
  // with the user-card PIN; `running` is told when the collector works on it.
  // True when it succeeded and the dialog closes.
  bool ReportUsage(TDateTime start, TDateTime end, const std::string& pin, const std::function<void(bool)>& running);
  // What closing the form does.
  void Close();

  // The range dialog's preset for `row` in the current modes.
  RangePreset PresetFor(const RollRow& row);
  // The user-card PIN of the settings, for the declaration dialog.
  std::string CardPin() const;

 private:
  bool LinkUp();
  void Warn(const std::string& text, const std::string& caption);
  void Inform(const std::string& text, const std::string& caption);
  std::string ErrorText(int status) const;
  int TradeTypeForRoll(const std::string& code, int group1Item, int group2Item, bool& isOk);

  TDm_Tax& m_dm;
  CollectorSession& m_session;
  SessionState& m_state;
  RollUi& m_ui;
  TaxBusiness* m_business;
  InvoiceUploader* m_uploader;
  std::string m_programDir;
  TInvTotal m_rolls;
  THandoutInvoice m_roll;
};

}  // namespace desk
