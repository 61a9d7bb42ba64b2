#include "entry/InvoiceLines.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "core/Common.h"
#include "core/ExportMarks.h"
#include "core/Money.h"
#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

// Digits after the decimal point of a number text.
size_t DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : text.size() - point - 1;
}

double ValueOf(const std::string& text) { return ParseNumber(text).value_or(0); }

// A number text in general notation on its own digits ("1.50" is "1.5", ".5"
// is "0.5"), so that a price is never rounded through a binary fraction
// before its fen are; a text of more digits than an exact decimal holds is
// written from its value.
std::string GeneralText(const std::string& text, double value) {
  const std::optional<Decimal> exact = ParseDecimal(text);
  return exact ? DecimalText(*exact) : ShortestDecimal(value);
}

// A plain decimal text as sign, digits and scale; at most 30 digits, so that
// products fit 128 bits.
struct DecimalDigits {
  bool isNegative = false;
  __int128 mantissa = 0;
  int scale = 0;
};

std::optional<DecimalDigits> ParseDigits(const std::string& text) {
  std::string t = base::text::TrimBlanks(text);
  DecimalDigits d;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    d.isNegative = t[0] == '-';
    t.erase(0, 1);
  }
  const size_t point = t.find('.');
  std::string digits = t;
  if (point != std::string::npos) {
    digits = t.substr(0, point) + t.substr(point + 1);
    d.scale = static_cast<int>(t.size() - point - 1);
  }
  if (digits.empty() || digits.size() > 30 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  for (char c : digits) d.mantissa = d.mantissa * 10 + (c - '0');
  return d;
}

__int128 Pow10(int n) {
  __int128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// |mantissa| / 10^drop rounded half away from zero.
__int128 DropDigits(__int128 mantissa, int drop) {
  if (drop <= 0) return mantissa * Pow10(-drop);
  const __int128 unit = Pow10(drop);
  __int128 kept = mantissa / unit;
  if ((mantissa % unit) * 2 >= unit) ++kept;
  return kept;
}

// The sign of a decimal text as written, before any rounding: -1, 0 or 1;
// 0 for a text that is no number.
int SignOf(const std::string& text) {
  const auto d = ParseDigits(text);
  if (!d || d->mantissa == 0) return 0;
  return d->isNegative ? -1 : 1;
}

std::string CheckDerivedQuantity(const std::string& num) {
  if (ValueOf(num) > kMaxQuantity) return base::text::Gbk("数量不能大于167772.15！");
  if (!QuantityFitsField(ShortestDecimal(ValueOf(num)))) {
    return base::text::Gbk("数量的有效位数超出范围，请减少数量的小数位数！");
  }
  return {};
}

// The digits of a decimal text without its sign, and how many of them
// follow the point; false for anything else (exponents included).
bool UnsignedDigits(const std::string& text, std::string& digits, int& scale) {
  std::string t = base::text::TrimBlanks(text);
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
  const size_t point = t.find('.');
  const std::string whole = point == std::string::npos ? t : t.substr(0, point);
  const std::string frac = point == std::string::npos ? std::string() : t.substr(point + 1);
  if (whole.empty() && frac.empty()) return false;
  for (const std::string* part : {&whole, &frac})
    for (char c : *part)
      if (c < '0' || c > '9') return false;
  digits = whole + frac;
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  if (digits.empty()) digits = "0";
  scale = static_cast<int>(frac.size());
  return true;
}

// True for a text that is no number or spells zero, on its digits: nothing
// to divide by.
bool IsZeroOrNoNumber(const std::string& text) {
  std::string digits;
  int scale = 0;
  return !UnsignedDigits(text, digits, scale) || digits == "0";
}

// |dividend / divisor| at `decimals` decimals, rounded half up once on the
// decimal digits typed (0.25 / 2 is 0.13, where the binary 0.125 gives
// 0.12); through doubles only for texts too long to hold exactly.
std::string QuotientText(const std::string& dividend, const std::string& divisor, int decimals) {
  std::string a, b;
  int sa = 0, sb = 0;
  const bool isExact = UnsignedDigits(dividend, a, sa) && UnsignedDigits(divisor, b, sb) && b != "0" &&
                       a.size() + static_cast<size_t>(sb + decimals) <= 36 && b.size() + static_cast<size_t>(sa) <= 36;
  if (!isExact) return FixedDecimal(std::fabs(ValueOf(dividend) / ValueOf(divisor)), decimals);
  const auto value = [](const std::string& digits, int zeros) {
    __int128 v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    for (int i = 0; i < zeros; ++i) v *= 10;
    return v;
  };
  const __int128 n = value(a, sb + decimals), d = value(b, sa);
  __int128 q = (2 * n + d) / (2 * d);
  std::string text;
  do {
    text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(q % 10)));
    q /= 10;
  } while (q > 0);
  if (decimals <= 0) return text;
  if (text.size() <= static_cast<size_t>(decimals))
    text.insert(0, static_cast<size_t>(decimals) + 1 - text.size(), '0');
  text.insert(text.size() - static_cast<size_t>(decimals), ".");
  return text;
}

}  // namespace

std::optional<std::string> RoundDecimalText(const std::string& text, int decimals) {
  const auto d = ParseDigits(text);
  if (!d) return std::nullopt;
  const __int128 kept = DropDigits(d->mantissa, d->scale - decimals);
  std::string digits = Int128Text(kept);
  if (decimals > 0) {
    if (digits.size() <= static_cast<size_t>(decimals))
      digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<size_t>(decimals), ".");
  }
  return (d->isNegative && kept != 0 ? "-" : "") + digits;
}

std::optional<int64_t> ProductFen(const std::string& quantityText, const std::string& priceText) {
  const auto q = ParseDigits(quantityText);
  const auto p = ParseDigits(priceText);
  if (!q || !p || q->scale + p->scale > 30) return std::nullopt;
  const __int128 limit = static_cast<__int128>(1) << 62;
  if (q->mantissa != 0 && p->mantissa > (static_cast<__int128>(1) << 100) / q->mantissa) return std::nullopt;
  const __int128 fen = DropDigits(q->mantissa * p->mantissa, q->scale + p->scale - 2);
  if (fen > limit) return std::nullopt;
  const int64_t value = static_cast<int64_t>(fen);
  return q->isNegative != p->isNegative ? -value : value;
}

std::string ShortestDecimal(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // Fifteen significant digits, as a value typed into an edit carries, in
  // plain notation and without trailing zeros.
  char buffer[64];
  const int exponent = static_cast<int>(std::floor(std::log10(std::fabs(value))));
  const int decimals = std::max(0, 14 - exponent);
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0") text = "0";
  return text;
}

std::string FixedDecimal(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  std::string text = buffer;
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::optional<double> ParseNumber(const std::string& text) {
  const std::string trimmed = base::text::TrimBlanks(text);
  if (trimmed.empty()) return std::nullopt;
  // Only plain decimal texts: no hex, no exponent, no inf or nan.
  if (trimmed.find_first_not_of("+-.0123456789") != std::string::npos) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const double value = std::strtod(trimmed.c_str(), &end);
  if (end != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
  return value;
}

bool QuantityFitsField(const std::string& quantityText) {
  const auto value = ParseNumber(quantityText);
  if (!value) return false;
  const size_t decimals = DecimalsOf(base::text::TrimBlanks(quantityText));
  if (decimals > kMaxQuantityDecimals) return false;
  const double scaled = std::fabs(*value) * std::pow(10.0, static_cast<double>(decimals));
  return std::llround(scaled) <= kMaxQuantityField;
}

InvoiceLines::InvoiceLines(SessionState& state, size_t lineCount) : m_state(state), m_lines(lineCount) {}

int InvoiceLines::FindProduct(const std::string& nameGbk) const {
  const std::string name = base::text::TrimBlanks(nameGbk);
  for (size_t i = 0; i < m_products.size(); ++i) {
    if (m_products[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

void InvoiceLines::ReloadProducts(std::vector<ProductEntry> products) {
  const std::vector<ProductEntry> held = std::exchange(m_products, std::move(products));
  // The entry a line or an item visit held, in the new list. A line issues
  // its name, price and unit as shown and the tax item and number of its
  // entry: it moves to the catalogue's entry of its name only while that is
  // still the same product. One the catalogue changed, renamed or deleted
  // meanwhile stays an entry of its own, once for every line on it.
  std::map<int, int> moved;
  auto reindex = [this, &held, &moved](int index) {
    if (index < 0 || static_cast<size_t>(index) >= held.size()) return -1;
    if (const auto at = moved.find(index); at != moved.end()) return at->second;
    const ProductEntry& product = held[static_cast<size_t>(index)];
    int found = FindProduct(product.Name);
    if (found < 0 || m_products[static_cast<size_t>(found)].TaxItemIndex != product.TaxItemIndex ||
        m_products[static_cast<size_t>(found)].ProductNo != product.ProductNo) {
      found = AddProductEntry(product);
    }
    moved.emplace(index, found);
    return found;
  };
  for (InvoiceLine& line : m_lines) line.ItemIndex = reindex(line.ItemIndex);
  for (auto& visit : m_visits) {
    if (visit) visit->index = reindex(visit->index);
  }
}

int InvoiceLines::AddProductEntry(ProductEntry entry) {
  entry.Name = base::text::TrimBlanks(entry.Name);
  m_products.push_back(std::move(entry));
  return static_cast<int>(m_products.size()) - 1;
}

bool InvoiceLines::HasDiscount() const { return m_state.invoice.LineDiscounts[0].Mode != 0; }

void InvoiceLines::SelectEntry(size_t n, int index) {
  InvoiceLine& line = Line(n);
  line.ItemIndex = index;
  if (index >= 0) line.Item = m_products[static_cast<size_t>(index)].Name;
}

void InvoiceLines::ItemEntered(size_t n) {
  if (m_visits.size() < m_lines.size()) m_visits.resize(m_lines.size());
  const InvoiceLine& line = Line(n);
  m_visits[n - 1] = ItemVisit{base::text::TrimBlanks(line.Item), line.ItemIndex};
}

RuleResult InvoiceLines::ItemExit(size_t n, ProductSource& source) {
  RuleResult result;
  InvoiceLine& line = Line(n);
  if (n <= m_visits.size() && m_visits[n - 1]) {
    const ItemVisit visit = *m_visits[n - 1];
    m_visits[n - 1].reset();
    const std::string item = base::text::TrimBlanks(line.Item);
    // The same item, and one the line already carries: nothing to refill.
    if (!item.empty() && item == visit.item && (line.ItemIndex == visit.index || line.ItemIndex < 0)) return result;
  }
  // While a discount stands, only the first line may hold an item.
  if (n > 1 && HasDiscount()) {
    line.Item.clear();
    line.ItemIndex = -1;
    result.IsStopped = true;
    return result;
  }
  // A typed name selects its entry when the catalogue has one; otherwise it
  // becomes a new product.
  if (line.ItemIndex < 0 && !base::text::TrimBlanks(line.Item).empty()) {
    int index = FindProduct(line.Item);
    if (index < 0) {
      std::optional<ProductEntry> added;
      if (!source.AddNewProduct(base::text::TrimBlanks(line.Item), added)) {
        result.MessageGbk = base::text::Gbk("税种税目数据无数据，不能打印");
        result.IsStopped = true;
        return result;
      }
      if (added)
        index = AddProductEntry(*added);
      else
        index = FindProduct(line.Item);
    }
    SelectEntry(n, index);
  }
  if (line.ItemIndex >= 0 && static_cast<size_t>(line.ItemIndex) < m_products.size()) {
    const ProductEntry& product = m_products[static_cast<size_t>(line.ItemIndex)];
    if (m_state.printer.SwapNumPrice) {
      line.Num = product.Price;
      line.Price = "1.00";
    } else {
      line.Price = product.Price;
      line.Num = "1.00";
    }
    line.Money = product.Price;
    line.Unit = product.Unit;
    // A family whose product-number column holds marks and numbers keeps
    // the typed marks; an empty or all-digit entry takes the catalogue's.
    if (!m_isMarksKept || !IsMarksText(line.ProdNo)) line.ProdNo = product.ProductNo;
    result.Focus = LineField::Money;
  }
  if (!m_state.invoice.RedInvoiceMode && base::text::TrimBlanks(line.Item).empty()) {
    ClearLine(n);
    result.Focus.reset();
  }
  // The line's amount may have changed: the total shown follows at once, not
  // only when the amount box is left.
  UpdateTotals();
  return result;
}

RuleResult InvoiceLines::MarksExit(size_t n, ProductSource& source) {
  InvoiceLine& line = Line(n);
  const std::string typed = base::text::TrimBlanks(line.ProdNo);
  if (typed.empty() || (n > 1 && HasDiscount())) return {};
  // Looked up as typed: marks are no numbers to be filled with zeros.
  for (size_t i = 0; i < m_products.size(); ++i) {
    if (m_products[i].ProductNo != typed) continue;
    SelectEntry(n, static_cast<int>(i));
    return ItemExit(n, source);
  }
  return {};
}

RuleResult InvoiceLines::ProductChosen(size_t n, const std::string& nameGbk, const std::string& priceText) {
  RuleResult result;
  if (n > 1 && HasDiscount()) {
    result.IsStopped = true;
    return result;
  }
  InvoiceLine& line = Line(n);
  const int index = FindProduct(nameGbk);
  line.Item = base::text::TrimBlanks(nameGbk);
  line.ItemIndex = index;
  const std::optional<double> priceValue = ParseNumber(priceText);
  const std::string price = priceValue ? GeneralText(priceText, *priceValue) : priceText;
  if (m_state.printer.SwapNumPrice) {
    line.Num = price;
    line.Price = "1.00";
  } else {
    line.Price = price;
    line.Num = "1.00";
  }
  // The form moves the focus through the combo and the edits next, which
  // runs their exit rules; the unit and number follow from the entry.
  if (index >= 0) {
    line.Unit = m_products[static_cast<size_t>(index)].Unit;
    if (!m_isMarksKept || !IsMarksText(line.ProdNo)) line.ProdNo = m_products[static_cast<size_t>(index)].ProductNo;
  }
  result.Focus = LineField::Money;
  return result;
}

RuleResult InvoiceLines::NumOrPriceExit(size_t n, LineField field) {
  RuleResult result;
  InvoiceLine& line = Line(n);
  std::string& own = field == LineField::Num ? line.Num : line.Price;
  if (base::text::TrimBlanks(own).empty()) own = "0";
  const auto ownValue = ParseNumber(own);
  if (!ownValue || *ownValue < 0) {
    // A text that is no number is refused like a negative one: the edit
    // filter admits only digits and one point, so this is a pasted text.
    result.MessageGbk = base::text::Gbk("数量不能小于0！");
    result.Focus = field;
    result.IsStopped = true;
    return result;
  }
  own = GeneralText(own, *ownValue);
  if (n > 1 && HasDiscount()) {
    own = "0";
    result.IsStopped = true;
    return result;
  }

  // The quantity edit first, as the controls were created.
  std::string num = base::text::TrimBlanks(line.Num);
  if (num.empty()) num = "0";
  const size_t point = num.find('.');
  if ((point != std::string::npos && num.size() - point - 1 > kMaxQuantityDecimals) ||
      (point == std::string::npos && num.size() > kMaxQuantityDecimals)) {
    num.pop_back();
  }
  if (!num.empty() && num[0] == '.') num.insert(0, "0");
  line.Num = num;
  const double quantity = ValueOf(num);
  if (quantity > kMaxQuantity) {
    result.MessageGbk = base::text::Gbk("数量不能大于167772.15！");
    result.Focus = LineField::Num;
    result.IsStopped = true;
    return result;
  }
  if (!QuantityFitsField(num)) {
    result.MessageGbk = base::text::Gbk("数量的有效位数超出范围，请减少数量的小数位数！");
    result.Focus = LineField::Num;
    result.IsStopped = true;
    return result;
  }
  // The typed price is rounded on its digits: 0.125 is 0.13, as the
  // operator reads it, not the 0.12 a binary fraction would give.
  line.Price = RoundDecimalText(line.Price, 2).value_or("0.00");

  if (!m_state.printer.MoneyFirstEntry) {
    // Quantity times price in exact fen, rounded half up once: the amount
    // shown is the amount stored, printed and sent.
    int64_t fen = ProductFen(num, line.Price).value_or(0);
    if (fen < 0) fen = -fen;
    if (m_state.invoice.RedInvoiceMode) fen = -fen;
    line.Money = FenGeneralText(fen);
  }
  UpdateTotals();
  result.HasTotals = true;
  return result;
}

RuleResult InvoiceLines::MoneyExit(size_t n) {
  RuleResult result;
  InvoiceLine& line = Line(n);
  const std::optional<Fen> fen = TextToFen(line.Money);
  if (!fen) {
    result.MessageGbk = base::text::Gbk("金额输入错误！");
    line.Money = "0";
    result.Focus = LineField::Money;
    result.IsStopped = true;
    return result;
  }
  // The sign as typed decides, even of an amount that rounds to 0.00.
  const int sign = SignOf(line.Money);
  // Rounded on the typed digits: 3.465 is 3.47.
  const std::string rounded = FenText(*fen);
  if (sign > 0) line.Money = rounded;
  if (m_state.invoice.RedInvoiceMode && sign != 0) {
    line.Money = "-" + (rounded[0] == '-' ? rounded.substr(1) : rounded);
  } else if (!m_state.invoice.RedInvoiceMode && sign < 0) {
    result.MessageGbk = base::text::Gbk("金额不能小于0！");
    result.Focus = LineField::Money;
  }
  // Money-first entry: the quantity or the price follows from the amount,
  // as the calculation mode and the swapped captions say. A derived quantity
  // goes to the collector like a typed one and must fit its field as well.
  const DerivedEdits derived = DeriveFromAmount(CurrentCalcMode(), m_state.printer.SwapNumPrice, line.Money, line.Num,
                                                line.Price, m_state.printer.NumberDecimals);
  if (!derived.MessageGbk.empty()) {
    result.MessageGbk = derived.MessageGbk;
    result.Focus = LineField::Money;
    result.IsStopped = true;
    return result;
  }
  line.Num = derived.Num;
  line.Price = derived.Price;
  UpdateTotals();
  result.HasTotals = true;
  return result;
}

CalcMode InvoiceLines::CurrentCalcMode() const {
  if (!m_state.printer.MoneyFirstEntry) return CalcMode::QuantityTimesPrice;
  return m_calculate ? CalcModeOf(*m_calculate) : CalcMode::QuantityFollows;
}

void InvoiceLines::ClearDiscount() {
  m_state.invoice.LineDiscounts.fill(TLineDiscount{});
  m_discount = DiscountRow{};
  m_isDiscountTakenOver = false;
}

namespace {

// The share paid in millionths, rounded half up on its digits: the rate is
// held to a millionth, as its dialog takes it.
int64_t PaidMillionths(const Decimal& rate) { return ScaledRoundHalfUp(rate, 6).value_or(0); }

// The discount of a rate on an amount, in fen, rounded half up once on whole
// numbers.
int64_t RateDiscountFen(int64_t amountFen, const Decimal& rate) {
  constexpr int64_t kScale = 1000000;
  const int64_t paid = PaidMillionths(rate);
  const __int128 amount = amountFen < 0 ? -static_cast<__int128>(amountFen) : amountFen;
  if (paid <= 0 || paid >= kScale) return 0;
  return static_cast<int64_t>((amount * (kScale - paid) + kScale / 2) / kScale);
}

}  // namespace

void InvoiceLines::RecomputeDiscount() {
  const TLineDiscount& discount = m_state.invoice.LineDiscounts[0];
  if ((discount.Mode != 1 && discount.Mode != 2) || m_isDiscountTakenOver) return;
  // The discount belongs to line 1 as it now stands: a rate is taken of its
  // current amount, an allowance stays and its rate follows the amount.
  if (discount.Mode == 1) {
    const int64_t fen = RateDiscountFen(LineAmountFen(1), discount.Rate);
    m_discount.Price = m_discount.Money = FenText(m_state.invoice.RedInvoiceMode ? fen : -fen);
  } else {
    m_discount.Num = ShareLeftText(LineAmountFen(1), discount.Allowance);
  }
}

void InvoiceLines::ClearLine(size_t n) {
  InvoiceLine& line = Line(n);
  line.Item.clear();
  line.ItemIndex = -1;
  line.Money = line.Num = line.Price = "0";
  line.Unit.clear();
  line.ProdNo.clear();
  ClearDiscount();
  UpdateTotals();
}

void InvoiceLines::ResetLines() {
  for (auto& line : m_lines) {
    const bool isEnabled = line.IsEnabled;
    line = InvoiceLine{};
    line.IsEnabled = isEnabled;
  }
  ClearDiscount();
  m_totalText.clear();
  m_capitalsText.clear();
}

void InvoiceLines::UpdateTotals() {
  // Summed in fen, so the total is exactly the sum of the amounts shown.
  RecomputeDiscount();
  int64_t totalFen = 0;
  for (size_t n = 1; n <= m_lines.size(); ++n) totalFen += LineAmountFen(n);
  const uint8_t mode = m_state.invoice.LineDiscounts[0].Mode;
  if (mode == 1 || mode == 2) totalFen += TextToFen(m_discount.Money).value_or(0);
  m_totalText = FenText(totalFen);
  m_state.invoice.InvTotalMoney = totalFen;
  MoneyToChinese(m_capitalsText, m_state.invoice.InvTotalMoney, m_state.invoice.RedInvoiceMode);
}

int64_t InvoiceLines::LineAmountFen(size_t n) const { return TextToFen(Line(n).Money).value_or(0); }

std::string InvoiceLines::DiscountRefusal() const {
  for (size_t n = 2; n <= m_lines.size(); ++n) {
    const InvoiceLine& line = Line(n);
    if (line.ItemIndex >= 0 || !base::text::TrimBlanks(line.ProdNo).empty())
      return base::text::Gbk("有且只有第一条商品栏时才能打折！");
  }
  return {};
}

DiscountAnswer InvoiceLines::AnswerFromDialog(bool isOk, const std::string& rateText,
                                              const std::string& allowanceText) {
  DiscountAnswer answer;
  if (!isOk) return answer;
  // The percent typed, on its digits: the share paid is the same digits two
  // places further right.
  const std::optional<Decimal> rate = ParseDecimal(rateText);
  if (rate && rate->digits != 0) {
    if (rate->scale <= 30 && rate->digits >= 100 * Pow10(rate->scale)) {
      answer.MessageGbk = base::text::Gbk("折扣率必须小于100%");
      return answer;
    }
    answer.Rate = Decimal{rate->digits, rate->scale + 2};
    return answer;
  }
  answer.AllowanceFen = TextToFen(allowanceText).value_or(0);
  return answer;
}

std::string InvoiceLines::ApplyDiscount(const DiscountAnswer& answer) {
  const bool hasRate = PaidMillionths(answer.Rate) != 0;
  if (!(hasRate || answer.AllowanceFen > 0)) return {};
  const int64_t amountFen = LineAmountFen(1);
  if (amountFen == 0) {
    UpdateTotals();
    return {};
  }
  const std::string sign = m_state.invoice.RedInvoiceMode ? "" : "-";
  if (hasRate) {
    m_state.invoice.LineDiscounts[0].Mode = 1;
    m_state.invoice.LineDiscounts[0].Rate = answer.Rate;
    // From the line's amount, so that money-first lines, whose quantity is
    // rounded, get the discount of what they actually cost.
    const int64_t fen = RateDiscountFen(LineAmountFen(1), answer.Rate);
    m_discount.Caption = base::text::Gbk("折扣");
    m_discount.Price = m_discount.Money = FenText(m_state.invoice.RedInvoiceMode ? fen : -fen);
    m_discount.Num = DecimalText(answer.Rate);
    UpdateTotals();
    return {};
  }
  if ((amountFen < 0 ? -amountFen : amountFen) > answer.AllowanceFen) {
    m_state.invoice.LineDiscounts[0].Mode = 2;
    m_state.invoice.LineDiscounts[0].Allowance = answer.AllowanceFen;
    m_discount.Caption = base::text::Gbk("折扣");
    m_discount.Price = m_discount.Money = sign + FenText(answer.AllowanceFen);
    m_discount.Num = ShareLeftText(amountFen, answer.AllowanceFen);
    UpdateTotals();
    return {};
  }
  return base::text::Gbk("折让额必须小于折前金额（") + FenText(amountFen) + base::text::Gbk("）！");
}

void InvoiceLines::TakeOverDiscount(const DiscountRow& row) {
  m_state.invoice.LineDiscounts[0].Mode = 1;
  m_discount = row;
  // The reversed invoice's discount is the one it carried, never recomputed.
  m_isDiscountTakenOver = true;
}

bool InvoiceLines::IsLineUsable(size_t n, int tradeType, int rollPaperKind, int invLineCount) {
  if (rollPaperKind == 2 && static_cast<int>(n) > invLineCount) return false;
  const int entryLines = TradeTypeProfileOf(tradeType).entryLines;
  return entryLines == 0 || static_cast<int>(n) <= entryLines;
}

bool InvoiceLines::IsRemarkUsable(size_t remark, int tradeType) {
  const int entryRemarks = TradeTypeProfileOf(tradeType).entryRemarks;
  return entryRemarks == 0 || static_cast<int>(remark) <= entryRemarks;
}

void InvoiceLines::EnableLines(bool isEnabled, int tradeType, int rollPaperKind, int invLineCount) {
  for (size_t n = 1; n <= m_lines.size(); ++n) {
    Line(n).IsEnabled = isEnabled && IsLineUsable(n, tradeType, rollPaperKind, invLineCount);
  }
}

CalcMode CalcModeOf(int setting) {
  switch (setting) {
    case 1:
      return CalcMode::QuantityFollows;
    case 2:
      return CalcMode::PriceFollows;
    default:
      return CalcMode::QuantityTimesPrice;
  }
}

DerivedEdits DeriveFromAmount(CalcMode mode, bool isSwapped, const std::string& amount, const std::string& num,
                              const std::string& price, int numberDecimals) {
  DerivedEdits result{num, price, {}};
  if (mode == CalcMode::QuantityTimesPrice) return result;
  // Which edit follows: the quantity from the price, or the price from the
  // quantity, whatever the captions above the edits say.
  const bool isQuantityDerived = (mode == CalcMode::QuantityFollows) != isSwapped;
  if (isQuantityDerived) {
    if (IsZeroOrNoNumber(price)) return result;
    const std::string derived = QuotientText(amount, price, numberDecimals);
    result.MessageGbk = CheckDerivedQuantity(derived);
    if (result.MessageGbk.empty()) result.Num = derived;
    return result;
  }
  if (!IsZeroOrNoNumber(num)) result.Price = QuotientText(amount, num, 2);
  return result;
}

}  // namespace desk
