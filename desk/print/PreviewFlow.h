#pragma once

#include <string>

#include "data/StagedPreviewStore.h"
#include "print/PrinterFunc.h"

// What the invoice previews read and write, without Qt: the staged invoice
// and its print texts, the layout's paper and the settings they follow.
namespace desk {

class TDm_Tax;

class PreviewFlow {
 public:
  explicit PreviewFlow(TDm_Tax& dm);

  // The data root the data module was opened in: the settings the previews
  // follow and the folder the PDF printer writes to.
  const std::string& DataRoot() const { return m_dataRoot; }
  // [Login] NumPrice: the quantity and price columns swapped.
  bool IsNumPriceSwapped() const;

  // Reads the staged invoice and the layouts afresh (they may have been
  // written since they were last read).
  void Reopen() { m_store.Reopen(); }
  StagedPreviewInvoice ReadStaged() { return m_store.Read(); }
  // The general invoice's print texts into the staged row: kDbOk or the
  // status, LastErrorText then says why.
  int WritePrintTexts(const StagedPrintTexts& texts) { return m_store.WritePrintTexts(texts); }
  std::string LastErrorText() const { return m_store.LastErrorText(); }

  // The paper of the stored layout of `tradeType`: Ok, NoLayout or DataError.
  PrintResult LayoutPaper(int tradeType, double& pageLengthMm, double& pageWidthMm);
  // The print job's name for the staged invoice, "code-number"; empty
  // without one.
  std::string StagedJobName();

  TDm_Tax& Dm() { return m_dm; }

 private:
  TDm_Tax& m_dm;
  std::string m_dataRoot;
  StagedPreviewStore m_store;
};

}  // namespace desk
