#pragma once

#include <string>

#include "K7K8Link.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"
#include "session/SessionUi.h"

// Unit Common's invoice store: the one place where invoices reach the tables
// Invoice and Invoice_Dtl of the main and the backup database.
//
// - WriteTempInvoice stages the invoice just issued (CurRecordIn,
//   CurRecordOut and the session values) in TempInvoice/TempInvoice_Dtl,
//   which every print path prints from; SaveInvoiceData copies the staged
//   invoice into both databases and moves Curr_Inv_no on.
// - SaveFromInvData/SaveFromInvDataBk and InsertInvoice store invoices read
//   back from the collector or downloaded from the tax server.
//
// Each database's part of one invoice is one transaction: an invoice is in a
// database whole or not at all. Values travel as bound parameters.
namespace desk {

// Store statuses beyond the database layer's codes.
constexpr int kStoreBadNumber = -30;  // a number field of the record is no number
constexpr int kStoreNoBackup = -31;   // the backup database is not connected

// A progress bar of the calling form.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetMaximum(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void Step() = 0;  // one further and repainted
};

class InvoiceStore : public ReadBackStore {
 public:
  InvoiceStore(TDm_Tax& dm, SessionState& state, SessionUi& ui);

  // Empties and refills the staging tables from the invoice being issued;
  // TempInvoice then holds the staged header as its current row. 0, or the
  // failing status (nothing is staged then).
  int WriteTempInvoice();
  // The staged invoice into Invoice/Invoice_Dtl of both databases, then
  // Curr_Inv_no := CurInvNo + 1. Shows its own failure; 0 or that status.
  int SaveInvoiceData();

  // The list into the main database: an invoice already stored under the same
  // code, number and kind is updated in the columns the collector holds (the
  // payer, drawer and payee typed at the counter stay), others are added; so
  // a normal invoice read back as void gets a second row of kind 3. Blank fields of the list are filled in place. Shows a failure
  // with the invoice's code and number; 0 or the first failing status (the
  // other invoices are stored all the same).
  int SaveFromInvData(TInvDatas& list, ProgressBar* bar = nullptr);
  // The same into the backup database, without a message.
  int SaveFromInvDataBk(TInvDatas& list, ProgressBar* bar = nullptr);
  // Adds every invoice of the list to both databases (the caller removed the
  // date range first). Shows a failure; 0 or the first failing status.
  int InsertInvoice(TInvDatas& list, ProgressBar* bar = nullptr);

  // Main, then backup; a backup failure is shown with the invoice's code and
  // number while the main rows stay.
  void StoreReadBack(TInvDatas& list) override;

  // The text of the last failure (GBK).
  const std::string& LastErrorText() const { return m_errorText; }

 private:
  enum class Target { Main, Backup };
  int SaveRecords(TInvDatas& list, Target target, ProgressBar* bar, bool isStatement, size_t* failedIndex);

  TDm_Tax& m_dm;
  SessionState& m_state;
  SessionUi& m_ui;
  std::string m_errorText;
};

}  // namespace desk
