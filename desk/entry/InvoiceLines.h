#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Money.h"
#include "core/SessionState.h"

// The item lines of an entry form and their rules: quantity, price and amount
// kept consistent in both entry modes, the one discount of a single-line
// invoice, the totals in figures and in capitals, clearing and enabling. The
// texts are those of the form's edits; every entry form of every invoice
// family keeps its lines here and its own fields beside it. Process-wide
// modes (red-letter, money-first, the swapped columns, the quantity decimals,
// the discount in LineDiscounts[0]) are read from the session values when a
// rule runs, as the forms set them.
namespace desk {

constexpr size_t kMaxInvoiceLines = 6;
// The collector carries a quantity as an unsigned 3-byte number scaled by its
// decimals; 167772.15 is the largest at two decimals.
constexpr double kMaxQuantity = 167772.15;
constexpr int64_t kMaxQuantityField = 0xFFFFFF;
// Digits a quantity keeps after its decimal point.
constexpr size_t kMaxQuantityDecimals = 8;

enum class LineField { Item, Num, Price, Money, Unit, ProdNo };

// --- Calculation modes ([Login] Calculate).

enum class CalcMode {
  QuantityTimesPrice = 0,  // the amount follows from quantity and price
  QuantityFollows = 1,     // amount and price typed
  PriceFollows = 2,        // amount and quantity typed
};
// The setting's value as a mode; an unknown value is the first mode.
CalcMode CalcModeOf(int setting);

struct DerivedEdits {
  std::string Num;         // the quantity edit (ednumN) afterwards
  std::string Price;       // the price edit (edpriceN) afterwards
  std::string MessageGbk;  // a refusal: the edits stay as they were
};

// Leaving an amount edit whose text `amount` the common handling has already
// rounded: the quantity or the price follows as the mode and the swapped
// captions say. A derived quantity that does not fit the collector's 3-byte
// quantity field at its decimals is refused in every mode.
DerivedEdits DeriveFromAmount(CalcMode mode, bool isSwapped, const std::string& amount, const std::string& num,
                              const std::string& price, int numberDecimals);

struct InvoiceLine {
  std::string Item;    // GBK, the item combo's text
  int ItemIndex = -1;  // the selected catalogue entry, -1 none
  std::string Num = "0";
  std::string Price = "0";
  std::string Money = "0";
  std::string Unit;  // GBK
  std::string ProdNo;
  bool IsEnabled = true;
};

// The products the item combos offer, parallel lists by entry index.
struct ProductEntry {
  std::string Name;  // GBK, trimmed
  std::string TaxItemIndex;
  std::string ProductNo;
  std::string ShortName;
  std::string Price;  // text as the form shows it
  std::string Unit;
};

// Where new products are stored; the form's catalogue answers.
class ProductSource {
 public:
  virtual ~ProductSource() = default;
  // Stores a product of this name unless one exists; the new entry when one
  // was made, nothing when it existed. False when there are no tax items (the
  // form cannot issue then).
  virtual bool AddNewProduct(const std::string& nameGbk, std::optional<ProductEntry>& added) = 0;
};

// The outcome of a rule for the form: a warning to show, where the focus goes
// and whether the rule stopped there.
struct RuleResult {
  std::string MessageGbk;  // empty: no box
  std::optional<LineField> Focus;
  bool IsStopped = false;
  // The rule ran to its end but the totals were not recomputed.
  bool HasTotals = false;
};

// The discount row below the lines.
struct DiscountRow {
  std::string Caption;  // "折扣" or empty
  std::string Price;
  std::string Num;  // the rate
  std::string Money;
};

// What the discount dialog answered: a rate as a fraction of the amount that
// is paid, or an allowance in fen; both 0 when it was cancelled.
struct DiscountAnswer {
  Decimal Rate;  // 0.9 for 90%
  int64_t AllowanceFen = 0;
  std::string MessageGbk;  // a refusal to show
};

// The shortest decimal text of a value ("1.00" gives "1", 0.5 gives "0.5").
std::string ShortestDecimal(double value);
// A value with a fixed number of decimals ("%.2f").
std::string FixedDecimal(double value, int decimals);
// The text as a number: the whole text must be one (blanks around allowed);
// an empty text is not.
std::optional<double> ParseNumber(const std::string& text);
// Money on the decimal digits as typed, never through binary fractions:
// the text rounded half away from zero to `decimals` places ("0.125" gives
// "0.13"), nothing when it is no plain decimal number.
std::optional<std::string> RoundDecimalText(const std::string& text, int decimals);
// Quantity times price in fen, from the digits of both, rounded half away
// from zero once (2.5 x 1.39 gives 348); nothing when either is no number or
// the product does not fit.
std::optional<int64_t> ProductFen(const std::string& quantityText, const std::string& priceText);

// True when the quantity text, scaled by its own decimals, fits the
// collector's 3-byte field.
bool QuantityFitsField(const std::string& quantityText);

class InvoiceLines {
 public:
  // The entry settings and the invoice being issued are read from `state`;
  // the discount and the total are written back to its invoice.
  explicit InvoiceLines(SessionState& state, size_t lineCount = kMaxInvoiceLines);

  size_t LineCount() const { return m_lines.size(); }
  // Line n is 1-based, as the controls' tags are.
  InvoiceLine& Line(size_t n) { return m_lines.at(n - 1); }
  const InvoiceLine& Line(size_t n) const { return m_lines.at(n - 1); }

  // The product list the item combos show.
  void SetProducts(std::vector<ProductEntry> products) { m_products = std::move(products); }
  // The catalogue read again after it was maintained, with the lines left as
  // they are: a line on a product stays on the catalogue's entry of that name
  // while it has the same tax item and number, and one whose product the
  // catalogue changed, renamed or deleted keeps it whole as an entry of its
  // own, so that it is issued as it stands: one product, never the shown
  // name and price under another product's tax item or number.
  void ReloadProducts(std::vector<ProductEntry> products);
  const std::vector<ProductEntry>& Products() const { return m_products; }
  // The entry whose name equals the trimmed text, -1 when none.
  int FindProduct(const std::string& nameGbk) const;
  // Appends a product to the list (a product brought in from elsewhere).
  int AddProductEntry(ProductEntry entry);

  // Leaving the item combo of line n: the product's price, unit and number
  // follow from the selection; a name not in the catalogue becomes a product.
  // After ItemEntered, a visit that left the item as it found it keeps the
  // line as the clerk typed it: passing through a filled line never rewrites
  // its quantity, price or amount from the catalogue.
  RuleResult ItemExit(size_t n, ProductSource& source);
  // The focus entered the item combo of line n, whose item is as it stands.
  void ItemEntered(size_t n);
  // Families whose product-number column holds free marks and numbers:
  // leaving an item keeps a marks text there (IsMarksText), and leaving the
  // column looks its text up unchanged among the catalogue's numbers.
  void KeepMarksTexts(bool isKept) { m_isMarksKept = isKept; }
  // Leaving the product-number edit of line n with marks kept: an exact
  // catalogue number fills the line from that product; any other text stays.
  RuleResult MarksExit(size_t n, ProductSource& source);
  // A product chosen in the search grid for line n.
  RuleResult ProductChosen(size_t n, const std::string& nameGbk, const std::string& priceText);
  // Leaving the quantity or the price edit of line n.
  RuleResult NumOrPriceExit(size_t n, LineField field);
  // Leaving the amount edit of line n.
  RuleResult MoneyExit(size_t n);
  // A family whose paper knows the third calculation mode (the price follows
  // from amount and quantity) hands its [Login] Calculate here; without it,
  // money-first entry derives the quantity (or, swapped, the price).
  void SetCalculateSetting(int calculate) { m_calculate = calculate; }
  // Empties line n and removes the discount; the totals follow.
  void ClearLine(size_t n);
  // Every line and the discount back to an empty invoice; totals empty.
  void ResetLines();

  // Total in figures and in capitals; sets InvTotalMoney. The discount of
  // line 1 is first recomputed from line 1 as it stands.
  void UpdateTotals();
  const std::string& TotalText() const { return m_totalText; }
  const std::string& CapitalsText() const { return m_capitalsText; }
  // A line's amount in fen: the very number the amount edit shows.
  int64_t LineAmountFen(size_t n) const;

  // The discount (element 0 of LineDiscounts).
  const DiscountRow& Discount() const { return m_discount; }
  // Refusal text when another line than the first holds an item.
  std::string DiscountRefusal() const;
  // Turns the dialog's values into an answer (rate in percent as its edit
  // holds it, allowance in yuan).
  static DiscountAnswer AnswerFromDialog(bool isOk, const std::string& rateText, const std::string& allowanceText);
  // Applies the answer to line 1; a refusal to show, empty when applied or
  // when nothing was to be done.
  std::string ApplyDiscount(const DiscountAnswer& answer);
  // The discount row of an invoice taken over as it was stored (a reversed
  // invoice): line 1 carries it by rate.
  void TakeOverDiscount(const DiscountRow& row);

  // Enables or disables every line; lines beyond what the paper or the trade
  // type allows stay disabled.
  void EnableLines(bool isEnabled, int tradeType, int rollPaperKind, int invLineCount);
  // Trade type 13 uses three lines and one remark line.
  static bool IsLineUsable(size_t n, int tradeType, int rollPaperKind, int invLineCount);
  static bool IsRemarkUsable(size_t remark, int tradeType);

 private:
  bool HasDiscount() const;
  CalcMode CurrentCalcMode() const;
  void ClearDiscount();
  void RecomputeDiscount();
  void SelectEntry(size_t n, int index);

  SessionState& m_state;
  std::vector<InvoiceLine> m_lines;
  std::vector<ProductEntry> m_products;
  DiscountRow m_discount;
  bool m_isDiscountTakenOver = false;
  std::string m_totalText;
  std::string m_capitalsText;
  std::optional<int> m_calculate;
  bool m_isMarksKept = false;
  // The item of each line as its current visit found it.
  struct ItemVisit {
    std::string item;
    int index = -1;
  };
  std::vector<std::optional<ItemVisit>> m_visits;
};

}  // namespace desk
