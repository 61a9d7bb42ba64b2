/*
 * Loads the original of a red-letter invoice, turns its rows into negative entry lines and later
 * checks that the refund still matches it. LoadOriginal finds the invoice and returns it,
 * TakeOriginalLines fills the form's lines and records key and total in m_held, and MayReverse
 * compares the form with that record before issue. The order matters, because a loaded original
 * counts as held only once its lines were taken. The remaining methods pass tax item and payer
 * list requests to the data layer.
 */
#include "entry/EntryFlow.h"

#include <cmath>

#include "core/CardTaxIndex.h"
#include "core/Money.h"
#include "core/SessionState.h"
#include "entry/InvoiceLines.h"
#include "session/CommonSession.h"
#include "taxserver/InvoiceUploader.h"
#include "text/Gbk.h"
#include "text/GbkText.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::TakeHeadDBCS;

namespace desk {

namespace {

int64_t Magnitude(int64_t fen) { return fen < 0 ? -fen : fen; }

// A name of the original that the product list lacks, as the list keeps it.
ProductEntry ProductOfOriginalLine(const StoredInvoiceLine& line) {
  // Rows are matched to products by trimmed name, so the name is trimmed here as in
  // TakeOriginalLines; otherwise the entry just added might not be found.
  ProductEntry entry;
  entry.Name = base::text::TrimBlanks(line.ItemCName);
  // The stored line keeps the index as the collector booked it, in decimal;
  // the list keeps the card's spelling, as Tax_Item does.
  entry.TaxItemIndex = CardTextOfNumber(line.ItemTaxIndex);
  entry.ProductNo = base::text::TrimBlanks(line.Product_NO);
  entry.ShortName = base::text::TrimBlanks(line.TaxItemName);
  entry.Price = FenText(line.Item_PriceFen);
  entry.Unit = base::text::TrimBlanks(line.Item_Unit);
  return entry;
}

}  // namespace

// The uploader may be null; LoadOriginal then uses an empty one.
EntryFlow::EntryFlow(TDm_Tax& dm, SessionState& state, EntryUi& ui, CollectorSession* session, TaxBusiness* business,
                     InvoiceUploader* uploader)
    : m_dm(dm),
      m_state(state),
      m_ui(ui),
      m_session(session),
      m_business(business),
      m_uploader(uploader),
      m_invoices(dm),
      m_products(dm),
      m_values(dm),
      m_currencies(dm),
      m_buyers(dm),
      m_dealers(dm),
      m_payers(dm) {}

EntryFlow::~EntryFlow() = default;

// Brings typed keys to one form, so that number "123" and "00000123" count as the same invoice.
// With either field blank it returns false and leaves both outputs as they were.
bool EntryFlow::OriginalKey(const std::string& codeText, const std::string& numberText, std::string& code,
                            std::string& number) {
  const std::string trimmedNumber = base::text::TrimBlanks(numberText);
  const std::string trimmedCode = base::text::TrimBlanks(codeText);
  if (trimmedNumber.empty() || trimmedCode.empty()) return false;
  number = base::text::PadStr(trimmedNumber, "0", "L", 8);
  code = base::text::PadStr(trimmedCode, "0", "L", 12);
  return true;
}

OriginalLoad EntryFlow::LoadOriginal(const std::string& codeText, const std::string& numberText) {
  OriginalLoad load;
  if (!OriginalKey(codeText, numberText, load.code, load.number)) return load;
  const std::string trimmedNumber = base::text::TrimBlanks(numberText);
  const std::string trimmedCode = base::text::TrimBlanks(codeText);
  // Leaving the second field after the first loads nothing twice.
  if (HoldsOriginal(load.code, load.number)) {
    load.step = OriginalStep::AlreadyHeld;
    return load;
  }
  // Dropped before the search, so that after a failed one MayReverse refuses instead of accepting
  // the previous original.
  ForgetOriginal();
  BusyScope busy(m_ui);
  RedLetterUi boxes;
  boxes.Warn = [this](const std::string& textGbk) { m_ui.Warn(textGbk); };
  boxes.Inform = [this](const std::string& textGbk) { m_ui.Inform(textGbk); };
  boxes.AskingServer = [this](const std::string& paddedCode, const std::string& typedNumber) {
    m_ui.AskingServerFor(paddedCode, typedNumber);
  };
  // The lookup takes a reference, so a default uploader stands in for a null pointer; it is
  // declared first to outlive the lookup.
  InvoiceUploader noServer;
  RedLetterOriginal lookup(m_state, m_dm.ADOConnect(), m_session, m_business,
                           m_uploader != nullptr ? *m_uploader : noServer, std::move(boxes));
  RedLetterLookup found = lookup.Find(trimmedCode, trimmedNumber);
  switch (found.outcome) {
    case RedLetterOutcome::Found:
      load.step = OriginalStep::Found;
      load.original = std::move(found.original);
      break;
    case RedLetterOutcome::Cleared:
      load.step = OriginalStep::Cleared;
      break;
    // Any outcome besides Found and Cleared leaves load.original empty.
    default:
      load.step = OriginalStep::NotTaken;
      break;
  }
  return load;
}

OriginalHeader EntryFlow::TakeOriginalLines(const OriginalLoad& found, InvoiceLines& lines) {
  const StoredInvoice& original = found.original;
  OriginalHeader header;
  header.payer = LastChars(original.Inv_No, 12) + " " + base::text::TrimBlanks(original.Invoice_NO);
  header.payee = original.payee;
  header.drawer = original.UserName;
  std::string memo = original.Memo1;
  // Each remark takes the next piece, up to 80, from the front of the copy; what remains after the
  // last remark is dropped.
  for (std::string& remark : header.remarks) TakeHeadDBCS(80, memo, remark);
  header.tradeName = base::text::TrimBlanks(original.CustomerID) + base::text::TrimBlanks(original.String9);

  // At least one line is used and at most kMaxInvoiceLines: a configured count of 0 gives 1.
  const size_t lineCount = std::min(kMaxInvoiceLines, static_cast<size_t>(std::max(m_state.taxpayer.InvLineCount, 1)));
  size_t next = 0;
  bool isDiscountTaken = false;
  for (size_t n = 1; n <= kMaxInvoiceLines; ++n) {
    InvoiceLine& line = lines.Line(n);
    // Every line is emptied first, including those past the limit, so nothing from an earlier
    // entry survives into the totals.
    line = InvoiceLine{};
    if (n > lineCount || isDiscountTaken || next >= original.Lines.size()) continue;
    const StoredInvoiceLine& row = original.Lines[next++];
    const std::string name = base::text::TrimBlanks(row.ItemCName);
    // A missing product has to be added before ItemIndex is looked up below.
    if (lines.FindProduct(name) < 0) lines.AddProductEntry(ProductOfOriginalLine(row));
    line.Item = name;
    line.ItemIndex = lines.FindProduct(name);
    // The sign is forced: stored 5000 and -5000 fen both become -5000. The price keeps its stored
    // sign.
    line.Money = FenText(-Magnitude(row.Item_MoneyFen));
    line.Price = FenText(row.Item_PriceFen);
    line.Unit = row.Item_Unit;
    line.ProdNo = row.Product_NO;
    // Tiny quantities, zero included, get eight fixed decimals: 0.000005 becomes 0.00000500.
    line.Num = std::fabs(row.Item_Num) <= 0.00001 ? FixedDecimal(row.Item_Num, 8) : ShortestDecimal(row.Item_Num);
    if (row.DtlNumber1Fen != 0 && next < original.Lines.size()) {
      // The row after a discounted line is its discount: taken over, and
      // nothing is read behind it.
      const StoredInvoiceLine& discount = original.Lines[next++];
      lines.TakeOverDiscount({base::text::Gbk("折扣"), FenText(discount.Item_PriceFen),
                              FixedDecimal(std::fabs(discount.Item_Num), 2),
                              FenText(Magnitude(discount.Item_MoneyFen))});
      isDiscountTaken = true;
    }
  }
  // Totals come first, because the amount held next is the form's own total, not one stored with
  // the original.
  lines.UpdateTotals();
  HoldOriginal(found.code, found.number, m_state.invoice.InvTotalMoney);
  return header;
}

void EntryFlow::HoldOriginal(const std::string& code, const std::string& number, int64_t totalFen) {
  m_held = {true, code, number, totalFen};
}

void EntryFlow::ForgetOriginal() { m_held = HeldOriginal{}; }

bool EntryFlow::HoldsOriginal(const std::string& codeText, const std::string& numberText) const {
  return m_held.isHeld && m_held.code == base::text::PadStr(base::text::TrimBlanks(codeText), "0", "L", 12) &&
         m_held.number == base::text::PadStr(base::text::TrimBlanks(numberText), "0", "L", 8);
}

// A blank code or number means no original was named, so there is nothing to compare. The total is
// asked for only once the original is known to be held, and must then equal the held total
// exactly, sign included.
bool EntryFlow::MayReverse(const std::string& codeText, const std::string& numberText,
                           const std::function<int64_t()>& totalFen) {
  if (base::text::TrimBlanks(numberText).empty() || base::text::TrimBlanks(codeText).empty()) return true;
  if (!HoldsOriginal(codeText, numberText)) {
    m_ui.Warn(base::text::Gbk("未找到原票记录，不能作退票！"));
    return false;
  }
  if (totalFen() != m_held.totalFen) {
    m_ui.Warn(base::text::Gbk("红字发票金额必须与原发票金额一致！"));
    return false;
  }
  return true;
}

// Empty when the list cannot be read or has no items.
std::string EntryFlow::FirstTaxItemIndex() {
  std::vector<TaxItemRow> items;
  if (!m_products.ListTaxItems(items) || items.empty()) return {};
  return items.front().TaxItemIndex;
}

// The desk:: prefix is needed here and in ExportPayers: the bare name would find the member
// itself, which takes no data module.
PayerImportResult EntryFlow::ImportPayers(std::string_view fileGbk) { return desk::ImportPayers(m_dm, fileGbk); }

std::string EntryFlow::ExportPayers(size_t& lineCount) { return desk::ExportPayers(m_dm, lineCount); }

}  // namespace desk
