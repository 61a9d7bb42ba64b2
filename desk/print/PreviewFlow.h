#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/StagedPreviewStore.h"
#include "print/PrinterFunc.h"

// What the invoice previews read and write, without Qt: the staged invoice
// and its print texts, the layout's paper and the settings they follow.
namespace desk {

class TDm_Tax;

// A preview label that shows a printed item's value: `label` names it (with
// `isLineStem` the stem of the labels of every item line, "lbItem" for
// "lbItem1".."lbItem6"), `field` the item, `otherField` the item a layout
// may print in its place.
struct PaperLabel {
  std::string_view label;
  std::string_view field;
  bool isLineStem = false;
  std::string_view otherField = {};
};

// A label's text as the paper prints it: the lines of its item, and the size
// they print at against the item's own (1 at the item's own size).
struct PaperText {
  std::string text;  // GBK, the printed lines joined by '\n'
  double scale = 1;
};
// A value the paper cannot print whole: the item, as the print setup names
// it, and what is left off at its end.
struct PaperCut {
  std::string item;     // GBK
  std::string leftOff;  // GBK
};
struct PaperTexts {
  std::map<std::string, PaperText> labels;
  std::vector<PaperCut> cuts;
};

// Label texts (label name -> GBK) as the layout's items print them: a label
// whose item the layout prints shows that item's lines at its size; any
// other label its text as it is.
PaperTexts FitToPaper(const std::map<std::string, std::string>& texts, std::span<const PaperLabel> labels,
                      const PaperItems& items);

// The warning that names each item the paper cuts and what it leaves off
// (GBK); empty when nothing is cut.
std::string PaperCutsMessage(const std::vector<PaperCut>& cuts);

// The labels of the general invoice's preview and the items they show.
std::span<const PaperLabel> GeneralPaperLabels();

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

  // The printed items of the stored layout of `tradeType`: Ok, NoLayout or
  // DataError.
  PrintResult PaperItemsOf(int tradeType, PaperItems& items) { return ReadPaperItems(m_dm, tradeType, items); }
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
