#pragma once

#include <string>
#include <vector>

#include "K7K8Link.h"
#include "data/CardBackupStore.h"
#include "data/InvInfoStore.h"
#include "verify/VerifyCollector.h"
#include "verify/VerifyUi.h"

// The invoice verification without its widgets: the online verification
// (the collector's summary, stored, noticed to the tax server and confirmed
// on the collector), its sheet and reprint; and the verification of what only
// the backup database knows after a restore (uploaded, summed, stored,
// printed and completed). The forms (verify/ui) show the records and buttons.
namespace desk {

class CollectorSession;
class InvoiceUploader;
class SystemClock;
class TaxBusiness;
class TDm_Tax;
struct SessionState;

// Stores the record of a verification summary (main database, and the
// backup one when `alsoBackup`): the earlier record of the same period and
// first roll replaced, the red-letter and void numbers sorted through the
// scratch table. False with the failure shown; nothing is stored then.
bool StoreVerifyRecord(TDm_Tax& dm, VerifyUi& ui, const TInvTotData& data, bool alsoBackup, InvInfoRow& stored,
                       std::string& noticeRolls);

// The values a sheet prints for a stored record, filled in on the day of
// `today`.
struct VerifySheetValues;
VerifySheetValues SheetValuesOf(const SessionState& state, const InvInfoRow& row, int tradeType, bool isBackupSheet,
                                const std::string& limitText, TDateTime today);

class InvInfoFlow {
 public:
  // `clock` is the computer's as the program reads it; the collector the
  // link library's unless `collector` is given.
  InvInfoFlow(TDm_Tax& dm, CollectorSession& session, TaxBusiness& business, InvoiceUploader* uploader, VerifyUi& ui,
              std::string dataRoot, SystemClock& clock, VerifyCollector* collector = nullptr);

  // Opening: the counters cleared, the two tables aligned, the records read.
  void Open();
  const std::vector<InvInfoRow>& Rows() const { return m_rows; }
  // "验旧[&F]".
  void Verify();
  // The sheet of record `index` (the printer checked first by the caller).
  void Print(size_t index);
  // "再次打印", a double-click or "补打验旧表".
  void Reprint(size_t index);
  // After a verification, the record it stored (its index in Rows()).
  int CurrentIndex() const { return m_current; }

 private:
  bool LinkUp();
  void SendVerifyNotice();
  void Reload();
  void Box(const std::string& text, BoxIcon icon, const std::string& caption = {});

  TDm_Tax& m_dm;
  CollectorSession& m_session;
  SessionState& m_state;
  TaxBusiness& m_business;
  InvoiceUploader* m_uploader;
  VerifyUi& m_ui;
  std::string m_dataRoot;
  SystemClock& m_clock;
  GivenOrOwn<VerifyCollector> m_collector;  // the link library's unless one was given
  TInvTotData m_verifyData;
  std::string m_noticeRolls;
  std::vector<InvInfoRow> m_rows;
  int m_current = -1;
};

// The buttons of the backup verification: "验旧[&F]" at first, "打印[&P]"
// for the sheet after reading, "完成[&F]" after printing.
enum class BackupVerifyStage { Start, Print, Complete };

class BackupVerifyFlow {
 public:
  // The collector the link library's unless `collector` is given.
  BackupVerifyFlow(TDm_Tax& dm, CollectorSession& session, TaxBusiness& business, VerifyUi& ui, std::string dataRoot,
                   SystemClock& clock, VerifyCollector* collector = nullptr);

  // Opening: the counters cleared; the backup invoices after BkVerifyDate read.
  void Open();
  const std::vector<BackupInvoice>& Invoices() const { return m_invoices; }
  BackupVerifyStage Stage() const { return m_stage; }
  // "验旧[&F]": upload, summary, record, then the sheet.
  void Verify();
  // "打印[&P]".
  void Print();
  // "完成[&F]". True when the verification is complete and the form closes.
  bool Complete();
  // Whether the form may close now (asks while a verification is open).
  bool MayClose();

 private:
  bool LinkUp();
  bool SendBackupDetails();
  void Box(const std::string& text, BoxIcon icon, const std::string& caption = {});

  TDm_Tax& m_dm;
  CollectorSession& m_session;
  SessionState& m_state;
  TaxBusiness& m_business;
  VerifyUi& m_ui;
  std::string m_dataRoot;
  SystemClock& m_clock;
  GivenOrOwn<VerifyCollector> m_collector;  // the link library's unless one was given
  std::vector<BackupInvoice> m_invoices;
  TInvTotData m_verifyData;
  std::string m_noticeRolls;
  InvInfoRow m_stored;
  BackupVerifyStage m_stage = BackupVerifyStage::Start;
};

}  // namespace desk
