#include "data/InvoiceStore.h"

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "time/DateTime.h"
#include "core/CardTaxIndex.h"
#include "core/Common.h"
#include "core/InvoiceKind.h"
#include "core/TradeTypeProfile.h"
#include "data/InvoiceRowCopy.h"
#include "data/PayerStore.h"
#include "data/Schema.h"
#include "data/StagedRows.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;
using base::text::TrimBlanks;
using Row = std::vector<std::pair<std::string, db::Value>>;

constexpr char kDiscountName[] = "折扣";
constexpr char kFillerText[] = "(以下空白)";

bool IsExtendedType(int tradeType) { return TradeTypeProfileOf(tradeType).hasExtendedPart; }

// A whole number of fen (or any integer text), an optional sign allowed;
// false for anything else, so that no outside text ever throws.
bool ParseInteger(const std::string& raw, int64_t& value) {
  const std::string text = TrimBlanks(raw);
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i >= text.size() || text.size() - i > 18) return false;
  for (size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
  }
  value = std::stoll(text);
  return true;
}

std::string IsoDateTime(TDateTime t) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  base::time::DecodeDate(t, y, mo, d);
  base::time::DecodeTime(t, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

std::string TodayIso() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// "yyyy/mm/dd" (the collector's short date) as the database's "yyyy-mm-dd".
bool ShortDateToIso(const std::string& raw, std::string& iso) {
  const std::string text = TrimBlanks(raw);
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if (std::sscanf(text.c_str(), "%4d/%2d/%2d%c", &y, &m, &d, &tail) != 3) return false;
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02d-%02d", y, m, d);
  iso = out;
  return true;
}

// The last 12 characters of an invoice code (the whole code when shorter):
// the tables key a roll by them.

// The quantity of the discount row: what is left of line 0 after the
// discount, as a share. A line of amount 0 leaves no share to divide.
std::string DiscountShare(int64_t discountFen, int64_t line0Fen) { return ShareLeftText(line0Fen, discountFen); }

// A vehicle invoice read back without its own price without tax: the price
// is `baseFen` split at the rate as the entry form splits it, and the VAT
// what that split leaves (for a negative base, what is left of the amount's
// size after the negative price). A rate not above -100 gives no price.
PriceSplit VehicleReadBackSplit(int64_t baseFen, int64_t magnitudeFen, const Decimal& rate) {
  const std::optional<PriceSplit> split = SplitByRate(baseFen, rate);
  if (!split) return {0, magnitudeFen};
  if (baseFen >= 0) return *split;
  return {split->priceExclFen, magnitudeFen - split->priceExclFen};
}

int WriteRow(db::Dataset& ds, const Row& row) {
  for (const auto& [name, value] : row) {
    if (int rc = ds.SetField(name, value); rc != db::kDbOk) return rc;
  }
  return db::kDbOk;
}

const db::TableDef& TableOf(bool isBackup, const char* name) {
  return *db::FindTable(isBackup ? db::BackupTables() : db::MainTables(), name);
}

// The station code of the card (hex) in decimal; empty when it is no hex.
std::string StationDecimal(const std::string& hex) {
  const std::string text = TrimBlanks(hex);
  if (text.empty() || text.size() > 15 || !std::all_of(text.begin(), text.end(), base::text::IsHexDigit)) return "";
  return std::to_string(std::strtoull(text.c_str(), nullptr, 16));
}

// The used-car buyer's name, address and telephone out of the payer text.
void SplitUsedCarBuyer(const std::string& customer, std::string& name, std::string& addr, std::string& tel) {
  auto cut = [&](size_t from, size_t count) {
    return from < customer.size() ? TrimBlanks(customer.substr(from, count)) : std::string();
  };
  const size_t p = customer.find("##");
  if (p != std::string::npos) {
    name = TrimBlanks(customer.substr(0, p));
    addr = cut(p + 2, 60);
    tel = cut(p + 62, 20);
  } else {
    name = cut(0, 40);
    addr = cut(40, 60);
    tel = cut(100, 20);
  }
}

std::string BeforeMarks(const std::string& customer) {
  const size_t p = customer.find("##");
  return p == std::string::npos ? customer : customer.substr(0, p);
}

// The rows of one invoice are built here and only here, for staging, for
// read-back and for import alike; where the three differ, the difference is
// a parameter of the builder that makes it.

// The extended header part of trade types 4, 6 and 7 (route, contract, means
// of transport, freight), its texts trimmed by every writer.
void AddExtendedPart(Row& h, const std::string& fromAddr, const std::string& toAddr, const std::string& bz,
                     const std::string& htNo, const std::string& myfs, int64_t ybfFen) {
  for (auto& [name, value] : Row{{"FromAddr", TrimBlanks(fromAddr)},
                                 {"ToAddr", TrimBlanks(toAddr)},
                                 {"BZ", TrimBlanks(bz)},
                                 {"HTNo", TrimBlanks(htNo)},
                                 {"MYFS", TrimBlanks(myfs)},
                                 {"YBF", FenText(ybfFen)}}) {
    h.emplace_back(name, value);
  }
}

// The numbers of one item line, in fen and digits.
struct LineNumbers {
  int64_t moneyFen = 0;
  int64_t priceFen = 0;
  bool hasPrice = false;
  int64_t itemNum = 0;
  int64_t numDec = 0;
  int64_t discountFen = 0;
};

// False when a number of the line is no number. `isPriceRequired` and
// `isDiscountRequired` say whether a blank price or discount is refused.
bool ParseLine(const TInvoiceDTL& l, bool isPriceRequired, bool isDiscountRequired, LineNumbers& n) {
  n.hasPrice = isPriceRequired || !TrimBlanks(l.ItemPrice).empty();
  const bool hasDiscount = isDiscountRequired || !TrimBlanks(l.Discount).empty();
  return ParseInteger(l.ItemMoney, n.moneyFen) && (!n.hasPrice || ParseInteger(l.ItemPrice, n.priceFen)) &&
         ParseInteger(l.ItemNum, n.itemNum) && ParseInteger(l.NumDec, n.numDec) && n.numDec >= 0 && n.numDec <= 9 &&
         (!hasDiscount || ParseInteger(l.Discount, n.discountFen));
}

// How a line's texts are stored: staging keeps the collector's copies
// (DtlString*, the product number) as they came, the read-back trims them.
struct LineTexts {
  std::string name;  // ItemCName, already decided by the caller
  bool trimCopies = false;
  std::string date;  // Invoice_Date of the line
};

// One item line row under `key`; a red-letter line carries a negative amount.
Row ItemLineRow(const Row& key, size_t index, const TInvoiceDTL& l, const LineNumbers& n, const LineTexts& t,
                bool isRed) {
  auto copy = [&](const std::string& v) { return t.trimCopies ? TrimBlanks(v) : v; };
  const int64_t money = n.moneyFen;
  Row row = key;
  for (auto& [name, value] : Row{{"Item_NO", static_cast<int64_t>(index)},
                                 {"Item_Money", FenText(isRed ? -money : money)},
                                 {"Item_Price", FenText(n.hasPrice ? n.priceFen : money)},
                                 {"Item_Num", DecimalText(Decimal{n.itemNum, static_cast<int>(n.numDec)})},
                                 {"ItemCName", t.name},
                                 {"Item_Unit", TrimBlanks(l.ItemUnit)},
                                 // One spelling whichever path wrote the line: the
                                 // issue sends "01", the read-back gives "1".
                                 {"ItemTaxIndex", StoredTaxIndex(l.TaxItemIndex)},
                                 {"Product_NO", copy(l.ProductNo)},
                                 {"DtlNumber1", FenText(n.discountFen)},
                                 {"DtlString1", copy(l.ProductNo)},
                                 {"DtlString2", copy(l.DtlString2)},
                                 {"DtlString3", copy(l.ItemUnit)},
                                 {"DtlString4", copy(l.ItemCode)},
                                 {"Invoice_Date", t.date}}) {
    row.emplace_back(name, value);
  }
  return row;
}

// The discount row after `lineCount` lines: the discount of line 0 as a
// line of its own, against the sign of the invoice.
Row DiscountRow(const Row& key, size_t lineCount, int64_t discountFen, int64_t line0Fen, const std::string& date,
                bool isRed) {
  const std::string d = FenText(isRed ? discountFen : -discountFen);
  Row row = key;
  for (auto& [name, value] : Row{{"Item_NO", static_cast<int64_t>(lineCount) + 1},
                                 {"Item_Money", d},
                                 {"Item_Price", d},
                                 {"Item_Num", DiscountShare(discountFen, line0Fen)},
                                 {"Invoice_Date", date},
                                 {"ItemCName", Gbk(kDiscountName)}}) {
    row.emplace_back(name, value);
  }
  return row;
}

// One read-back record, normalised and laid out as the rows it becomes.
struct RecordRows {
  std::string invNo12;
  std::string invoiceNo8;
  int64_t kind = 0;
  Row header;
  std::vector<Row> lines;
  bool hasDiscount = false;
  Row discount;
};

// Fills the record's blank fields in place, as the callers then see them.
void Normalise(TInvPrtData& r) {
  int64_t tradeType = 0;
  ParseInteger(r.TradeType, tradeType);
  if (IsExtendedType(static_cast<int>(tradeType))) {
    if (TrimBlanks(r.YBF).empty()) r.YBF = "0";
    if (TrimBlanks(r.RQ).empty()) r.RQ = "1899/01/01";
  }
  for (TInvoiceDTL& l : r.Lines) {
    if (TrimBlanks(l.ItemMoney).empty()) l.ItemMoney = l.ItemPrice;
    if (TrimBlanks(l.NumDec).empty()) l.NumDec = "2";
    if (TrimBlanks(l.Discount).empty()) l.Discount = "0";
  }
}

class RecordLayout {
 public:
  RecordLayout(TDm_Tax& dm, const InvoiceIssuer& issuer, bool isStatement)
      : m_dm(dm), m_issuer(issuer), m_isStatement(isStatement) {}

  // 0, or kStoreBadNumber with the field named in `error`.
  int Build(const TInvPrtData& r, RecordRows& out, std::string& error) {
    int64_t number = 0, kind = 0, tradeType = 0, moneyFen = 0, oldNo = 0;
    if (!ParseInteger(r.InvNo, number) || number < 0 || !ParseInteger(r.InvKind, kind) ||
        !ParseInteger(r.TradeType, tradeType) || !ParseInteger(r.InvMoney, moneyFen)) {
      error = "InvNo/InvKind/TradeType/InvMoney";
      return kStoreBadNumber;
    }
    const bool hasOld = ParseInteger(r.OldInvNo, oldNo) && oldNo != 0;
    out.invNo12 = base::text::LastTwelve(r.InvCode);
    out.invoiceNo8 = base::text::PadStr(std::to_string(number), "0", "L", 8);
    out.kind = kind;
    const std::optional<InvoiceKind> invKind = InvoiceKindOf(kind);
    const std::string dateTime = IsoDateTime(r.InvDateTime);
    const int64_t signedMoneyFen = hasOld ? -moneyFen : moneyFen;

    std::string words;
    // A void record, or one of no known kind, is worded as the entry mode stands.
    const bool isRed = invKind == InvoiceKind::RedLetter || (invKind != InvoiceKind::Normal && m_issuer.isRedMode);
    MoneyToChinese(words, moneyFen, isRed);
    std::string check;
    Group4Digits(r.CheckCode, check);

    Row& h = out.header;
    h = {{"Inv_No", out.invNo12},
         {"Invoice_NO", out.invoiceNo8},
         {"Invoice_Type", kind},
         {"Trade_Type", tradeType},
         // The collector pads the names and numbers to their fields; the row
         // keeps them as they were typed and staged, whichever writer.
         {"Customer", TrimBlanks(BeforeMarks(r.Customer))},
         {"CustomerID", TrimBlanks(r.CustomerID)},
         {"String9", TrimBlanks(r.String9)},
         {"String10", TrimBlanks(r.String10)},
         {"Memo1", r.Memo},
         {"Invoice_Date", dateTime},
         {"Invoice_Money", FenText(signedMoneyFen)},
         {"Trans_Money", words},
         {"Old_Inv_No", hasOld ? base::text::PadStr(std::to_string(oldNo), "0", "L", 8) : std::string("0")},
         {"Check_Code", check},
         {"UserDTLNO", base::text::PadStr(r.UserDTLNO, "0", "L", 4)},
         {"UserName", TrimBlanks(r.UserName)},
         {"payee", m_issuer.payeeName},
         {"MAC_NO", m_issuer.macTime.MacNo},
         {"Tax_NO", m_issuer.macTime.TaxNo},
         {"Comp_Name", m_issuer.macTime.CompName},
         {"StationNO", StationDecimal(m_issuer.macTime.StationNo)}};

    if (IsExtendedType(static_cast<int>(tradeType))) {
      auto text = [&](const std::string& v) { return m_isStatement ? v : TrimBlanks(v); };
      int64_t ybfFen = 0;
      std::string rq;
      if (!ParseInteger(r.YBF, ybfFen) || !ShortDateToIso(r.RQ, rq)) {
        error = "YBF/RQ";
        return kStoreBadNumber;
      }
      // The collector keeps a red-letter vehicle invoice's price without tax
      // as its size; the row keeps it negative like the invoice's amount, as
      // the invoice was staged, whichever way the row is written. Other
      // families' YBF (the export freight) is kept as the collector has it.
      const FamilyRow& family = FamilyRowOfType(static_cast<int>(tradeType));
      const bool isVehicle = family.storesVehiclePrice;
      const bool isUsedCar = family.hasUsedCarParties;
      const int64_t storedYbfFen = isVehicle && !m_isStatement && hasOld && ybfFen > 0 ? -ybfFen : ybfFen;
      AddExtendedPart(h, r.FromAddr, r.ToAddr, r.BZ, r.HTNo, r.MYFS, storedYbfFen);
      h.emplace_back("RQ", rq);
      const bool isVoid = invKind == InvoiceKind::Void;
      const bool hasLine0 = !r.Lines.empty();
      if (isVehicle) {
        // The price without tax: the invoice's own value when it carries one,
        // else the amount less the tax at the invoice's own rate. The
        // session's rate is the entry form's and stays as it is.
        // The statement writer knows no rate but the invoice's own.
        // Split as the entry form splits, on the rate's digits.
        const Decimal rate = ParseDecimal(r.BZ).value_or(m_isStatement ? Decimal{} : m_issuer.levyRate);
        const int64_t baseFen = m_isStatement ? signedMoneyFen : moneyFen;
        const int64_t magnitudeFen = moneyFen < 0 ? -moneyFen : moneyFen;
        PriceSplit split{ybfFen, magnitudeFen - ybfFen};
        if (ybfFen == 0) split = VehicleReadBackSplit(baseFen, magnitudeFen, rate);
        const char* unit = m_isStatement ? "" : "元";
        h.emplace_back("String2", FenText(split.priceExclFen) + Gbk(unit));
        h.emplace_back("String4", FenText(split.vatFen) + Gbk(unit));
      }
      if (isUsedCar) {
        std::string name, addr, tel;
        SplitUsedCarBuyer(r.Customer, name, addr, tel);
        h.emplace_back("String1", name);
        h.emplace_back("String2", addr);
        h.emplace_back("String3", tel);
        if (m_isStatement) h.emplace_back("String4", std::string());
      }
      if (family.storesVehicleLine) {
        if (!isVoid && hasLine0) {
          const TInvoiceDTL& l0 = r.Lines[0];
          h.emplace_back("String12", text(l0.DtlString2));
          h.emplace_back("String13", text(l0.ProductNo));
          if (isVehicle) {
            h.emplace_back("String14", m_isStatement ? TrimBlanks(l0.ItemCode) : l0.ItemCode);
          } else {
            h.emplace_back("String14", TrimBlanks(l0.ItemName));
          }
          h.emplace_back("String15", l0.ItemUnit);
        } else if (m_isStatement) {
          for (const char* c : {"String12", "String13", "String14", "String15"}) h.emplace_back(c, std::string());
        }
      }
    }

    // Item lines: as many as the record says it has, never beyond those it carries.
    int64_t lineCount = 0;
    if (!ParseInteger(r.LineCount, lineCount) || lineCount < 0) lineCount = static_cast<int64_t>(r.Lines.size());
    const size_t n = std::min(static_cast<size_t>(lineCount), r.Lines.size());
    const Row key = {{"Inv_No", out.invNo12}, {"Invoice_NO", out.invoiceNo8}, {"Invoice_Type", kind}};
    std::string previousName, previousProduct;
    for (size_t j = 0; j < n; ++j) {
      const TInvoiceDTL& l = r.Lines[j];
      LineNumbers numbers;
      if (!ParseLine(l, false, true, numbers)) {
        error = "Lines";
        return kStoreBadNumber;
      }
      const std::string product = TrimBlanks(l.ProductNo);
      std::string name = TrimBlanks(l.ItemName);
      if (!m_isStatement && name.empty()) {
        name = TaxItemName(TrimBlanks(l.TaxItemIndex));
        if (j > 0 && product == previousProduct && !previousName.empty()) name = previousName;
      }
      previousName = name;
      previousProduct = product;
      out.lines.push_back(
          ItemLineRow(key, j, l, numbers, LineTexts{name, true, dateTime}, invKind == InvoiceKind::RedLetter));
    }
    int64_t discountFen = 0;
    const bool mayDiscount = invKind == InvoiceKind::Normal || invKind == InvoiceKind::RedLetter;
    if (mayDiscount && n > 0 && ParseInteger(r.Lines[0].Discount, discountFen) && discountFen != 0) {
      int64_t line0Fen = 0;
      ParseInteger(r.Lines[0].ItemMoney, line0Fen);
      out.hasDiscount = true;
      out.discount = DiscountRow(key, n, discountFen, line0Fen, dateTime, invKind == InvoiceKind::RedLetter);
    }
    return 0;
  }

 private:
  std::string TaxItemName(const std::string& index) {
    const auto it = m_taxNames.find(index);
    if (it != m_taxNames.end()) return it->second;
    std::string name;
    db::RowSet rows;
    // The record's index is decimal; Tax_Item keeps the card's spelling.
    const std::string cardIndex = CardTextOfNumber(index);
    if (!cardIndex.empty() &&
        m_dm.ADOConnect().Query("Select ItemCName From Tax_Item Where TaxItemIndex = ?", {cardIndex}, rows) > 0) {
      name = db::AsText(rows.At(0, 0));
    }
    m_taxNames.emplace(index, name);
    return name;
  }

  TDm_Tax& m_dm;
  const InvoiceIssuer& m_issuer;
  bool m_isStatement;
  std::map<std::string, std::string> m_taxNames;
};

// Columns of an invoice row that the counter fills and the collector only
// copies: the payer as typed, the drawer and the payee. A read-back adds them
// to a new row but never replaces what is stored.
bool IsCounterColumn(const std::string& name) { return name == "Customer" || name == "UserName" || name == "payee"; }

// Whether a stored value equals one being located: texts as texts, numbers
// as numbers.
bool SameStoredValue(const db::Value& a, const db::Value& b) {
  if (db::IsNull(a) || db::IsNull(b)) return db::IsNull(a) && db::IsNull(b);
  if (std::holds_alternative<std::string>(a) || std::holds_alternative<std::string>(b)) {
    return db::AsText(a) == db::AsText(b);
  }
  return db::AsDouble(a) == db::AsDouble(b);
}

// Writes rows of one table by its own statements, the values converted as
// the table's columns store them. The statement texts of a row shape are made
// once and the connection keeps them prepared, so a list of invoices costs
// the engine's work and little more.
class TableWriter {
 public:
  TableWriter(db::Database& conn, const db::TableDef& table) : m_conn(conn), m_table(table) {}

  // Adds the row: the columns it names, and every yes/no column it leaves out
  // says "no", as a new row says elsewhere. A column named twice takes its
  // last value. kDbOk or the failing status; the new rowid in `rowId`.
  int Insert(const Row& row, int64_t& rowId) {
    if (int rc = Fill(row, nullptr); rc != db::kDbOk) return rc;
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
      if (!m_isSet[c] && m_table.columns[c].type == db::ColumnType::Bool) {
        m_isSet[c] = true;
        m_values[c] = int64_t{0};
      }
    }
    const std::string& sql = Text(m_inserts, [&](std::string& text) {
      std::string marks;
      text = "INSERT INTO " + Quote(m_table.name) + " (";
      bool isFirst = true;
      for (size_t c = 0; c < m_table.columns.size(); ++c) {
        if (!m_isSet[c]) continue;
        text += (isFirst ? "" : ", ") + Quote(m_table.columns[c].name);
        marks += isFirst ? "?" : ", ?";
        isFirst = false;
      }
      text += ") VALUES (" + marks + ")";
    });
    const int rc = m_conn.Exec(sql, Bound());
    if (rc < 0) return rc;
    rowId = m_conn.LastInsertRowId();
    return db::kDbOk;
  }

  // Writes the row's columns, but those `isKept` names, into the row of
  // `rowId`. kDbNoRow when that row is gone.
  int Update(int64_t rowId, const Row& row, bool (*isKept)(const std::string&)) {
    if (int rc = Fill(row, isKept); rc != db::kDbOk) return rc;
    const std::string& sql = Text(m_updates, [&](std::string& text) {
      text = "UPDATE " + Quote(m_table.name) + " SET ";
      bool isFirst = true;
      for (size_t c = 0; c < m_table.columns.size(); ++c) {
        if (!m_isSet[c]) continue;
        text += (isFirst ? "" : ", ") + Quote(m_table.columns[c].name) + " = ?";
        isFirst = false;
      }
      // Nothing to write: the row must still be there for the save to count.
      if (isFirst)
        text = "SELECT 1 FROM " + Quote(m_table.name) + " WHERE rowid = ?";
      else
        text += " WHERE rowid = ?";
    });
    db::Params& params = Bound();
    params.emplace_back(std::in_place_type<int64_t>, rowId);
    int rc = 0;
    if (params.size() == 1) {
      db::RowSet found;
      rc = m_conn.Query(sql, params, found);
    } else {
      rc = m_conn.Exec(sql, params);
    }
    if (rc < 0) return rc;
    return rc == 0 ? db::kDbNoRow : db::kDbOk;
  }

 private:
  static std::string Quote(const std::string& name) { return "\"" + name + "\""; }

  // The row's values by column; kDbUnknownField for a name the table lacks.
  int Fill(const Row& row, bool (*isKept)(const std::string&)) {
    const size_t n = m_table.columns.size();
    m_isSet.assign(n, false);
    m_values.resize(n);
    if (m_names.size() < row.size()) m_names.resize(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
      const auto& [name, value] = row[i];
      // Rows of one shape come again and again: the column found for the
      // same name at the same place last time is the column now.
      auto& [knownName, index] = m_names[i];
      if (knownName != name) {
        const db::ColumnDef* col = m_table.Column(name);
        if (col == nullptr) {
          knownName.clear();
          return db::kDbUnknownField;
        }
        knownName = name;
        index = static_cast<size_t>(col - m_table.columns.data());
      }
      if (isKept != nullptr && isKept(name)) continue;
      m_isSet[index] = true;
      m_values[index] = value;
    }
    return db::kDbOk;
  }

  db::Params& Bound() {
    m_params.clear();
    for (size_t c = 0; c < m_table.columns.size(); ++c) {
      if (m_isSet[c]) m_params.push_back(db::StoredValue(m_table.columns[c], m_values[c]));
    }
    return m_params;
  }

  // The statement text of the columns set now, made once per set of columns.
  template <typename Make>
  const std::string& Text(std::vector<std::pair<std::vector<bool>, std::string>>& texts, Make make) {
    for (const auto& [columns, text] : texts) {
      if (columns == m_isSet) return text;
    }
    texts.emplace_back(m_isSet, std::string());
    make(texts.back().second);
    return texts.back().second;
  }

  db::Database& m_conn;
  const db::TableDef& m_table;
  std::vector<std::pair<std::string, size_t>> m_names;
  std::vector<bool> m_isSet;
  std::vector<db::Value> m_values;
  db::Params m_params;
  std::vector<std::pair<std::vector<bool>, std::string>> m_inserts;
  std::vector<std::pair<std::vector<bool>, std::string>> m_updates;
};

// The invoice tables of one database, written for a whole list.
struct InvoiceWriter {
  InvoiceWriter(db::Database& c, bool isBackup)
      : conn(c), header(c, TableOf(isBackup, "Invoice")), lines(c, TableOf(isBackup, "Invoice_Dtl")) {}
  db::Database& conn;
  TableWriter header;
  TableWriter lines;
};

// Stores one record's rows in one database as one transaction. The writers
// of a read-back update the invoice stored under the same code, number and
// kind (a void read back for a normal invoice gets its own row beside it),
// its lines by their number and the discount line by its name; the statement
// writer only adds.
int StoreRows(InvoiceWriter& w, const RecordRows& rows, bool isUpdate) {
  db::Database& conn = w.conn;
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  const db::Params key = {rows.invNo12, rows.invoiceNo8, rows.kind};
  db::RowSet found;
  int rc = db::kDbOk;
  int64_t rowId = 0;
  if (isUpdate) {
    rc = conn.Query(
        "SELECT rowid FROM Invoice WHERE Inv_No = ? And Invoice_NO = ? And Invoice_Type = ? "
        "ORDER BY rowid LIMIT 1",
        key, found);
    if (rc < 0) return rc;
  }
  if (found.RowCount() > 0) {
    rc = w.header.Update(db::AsInt(found.At(0, size_t{0})), rows.header, IsCounterColumn);
  } else {
    rc = w.header.Insert(rows.header, rowId);
  }
  if (rc != db::kDbOk) return rc;

  // The invoice's lines as stored, then as written here: a line is found
  // among them by its number, the discount line by its name.
  struct StoredLine {
    int64_t rowId;
    db::Value itemNo;
    db::Value name;
  };
  std::vector<StoredLine> stored;
  if (isUpdate) {
    rc = conn.Query(
        "SELECT rowid, Item_NO, ItemCName FROM Invoice_Dtl WHERE Inv_No = ? And Invoice_NO = ? And "
        "Invoice_Type = ? ORDER BY rowid",
        key, found);
    if (rc < 0) return rc;
    rc = db::kDbOk;  // the query answered the row count
    for (size_t r = 0; r < found.RowCount(); ++r) {
      stored.push_back({db::AsInt(found.At(r, size_t{0})), found.At(r, size_t{1}), found.At(r, size_t{2})});
    }
  }
  const db::ColumnDef& itemNoCol = *TableOf(false, "Invoice_Dtl").Column("Item_NO");
  const db::ColumnDef& nameCol = *TableOf(false, "Invoice_Dtl").Column("ItemCName");
  auto valueOf = [](const Row& row, const char* field) {
    db::Value v;
    for (const auto& [name, value] : row) {
      if (name == field) v = value;
    }
    return v;
  };
  auto store = [&](const Row& row, bool isByName, const db::Value& value) {
    StoredLine* line = nullptr;
    if (isUpdate) {
      for (StoredLine& s : stored) {
        if (SameStoredValue(isByName ? s.name : s.itemNo, value)) {
          line = &s;
          break;
        }
      }
    }
    const db::Value itemNo = db::StoredValue(itemNoCol, valueOf(row, "Item_NO"));
    const db::Value name = db::StoredValue(nameCol, valueOf(row, "ItemCName"));
    if (line != nullptr) {
      const int status = w.lines.Update(line->rowId, row, nullptr);
      if (status == db::kDbOk) *line = {line->rowId, itemNo, name};
      return status;
    }
    int64_t newRowId = 0;
    const int status = w.lines.Insert(row, newRowId);
    if (status == db::kDbOk && isUpdate) stored.push_back({newRowId, itemNo, name});
    return status;
  };
  for (size_t j = 0; j < rows.lines.size() && rc == db::kDbOk; ++j) {
    rc = store(rows.lines[j], false, static_cast<int64_t>(j));
  }
  if (rc == db::kDbOk && rows.hasDiscount) rc = store(rows.discount, true, Gbk(kDiscountName));
  if (rc != db::kDbOk) return rc;
  return tx.Commit();
}

std::string Identity(const TInvPrtData& r) { return r.InvCode + "/" + r.InvNo; }

}  // namespace

int InvoiceStore::SaveRecords(TInvDatas& list, const InvoiceIssuer& issuer, Target target, ProgressBar* bar,
                              bool isStatement, size_t* failedIndex) {
  const bool isBackup = target == Target::Backup;
  db::Database& conn = isBackup ? m_dm.BkConnection() : m_dm.ADOConnect();
  if (bar != nullptr) {
    bar->SetMaximum(static_cast<int>(list.Items.size()));
    bar->SetPosition(0);
  }
  if (!conn.IsOpen()) {
    m_errorText = Gbk("备份数据库未连接");
    return isBackup ? kStoreNoBackup : db::kDbNotOpen;
  }
  int first = 0;
  // Inside a caller's transaction the first failure ends the list: the
  // engine may have rolled that transaction back already (a full disk, an
  // I/O error), and every later invoice would then be committed on its own.
  const bool isInCallersTransaction = conn.Depth() > 0;
  RecordLayout layout(m_dm, issuer, isStatement);
  InvoiceWriter writer(conn, isBackup);
  for (size_t i = 0; i < list.Items.size(); ++i) {
    TInvPrtData& record = list.Items[i];
    Normalise(record);
    RecordRows rows;
    std::string field;
    int rc = layout.Build(record, rows, field);
    if (rc == 0) rc = StoreRows(writer, rows, !isStatement);
    if (rc != 0 && first == 0) {
      first = rc;
      if (failedIndex != nullptr) *failedIndex = i;
      m_errorText = Identity(record) + " " + (rc == kStoreBadNumber ? field : conn.LastError().text);
    }
    if (bar != nullptr) bar->Step();
    if (first != 0 && isInCallersTransaction) break;
  }
  return first;
}

namespace {

// The data module's own views of the main invoice tables show what was stored.
void RefreshMainInvoiceTables(TDm_Tax& dm) {
  for (const char* name : {"Invoice", "Invoice_Dtl"}) {
    if (db::Dataset* table = dm.Table(name); table != nullptr && table->IsOpen()) table->Refresh();
  }
}

}  // namespace

int InvoiceStore::SaveFromInvData(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar) {
  const int rc = SaveRecords(list, issuer, Target::Main, bar, false, nullptr);
  RefreshMainInvoiceTables(m_dm);
  if (rc != 0) Warn(Gbk("数据保存失败！(SaveFromInvData)") + "\r" + m_errorText);
  return rc;
}

int InvoiceStore::SaveFromInvDataBk(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar*) {
  return SaveRecords(list, issuer, Target::Backup, nullptr, false, nullptr);
}

int InvoiceStore::InsertInvoice(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar) {
  if (bar != nullptr) {
    bar->SetMaximum(static_cast<int>(list.Items.size()));
    bar->SetPosition(0);
  }
  int first = 0;
  RecordLayout layout(m_dm, issuer, true);
  InvoiceWriter mainWriter(m_dm.ADOConnect(), false);
  InvoiceWriter backupWriter(m_dm.BkConnection(), true);
  for (TInvPrtData& record : list.Items) {
    Normalise(record);
    RecordRows rows;
    std::string field;
    int rc = layout.Build(record, rows, field);
    std::string text = field;
    // The main database first; the backup only after it, so the backup never
    // holds an invoice the main database lacks.
    if (rc == 0) {
      rc = StoreRows(mainWriter, rows, false);
      if (rc != 0) text = m_dm.ADOConnect().LastError().text;
    }
    if (rc == 0) {
      rc = m_dm.BkConnection().IsOpen() ? StoreRows(backupWriter, rows, false) : kStoreNoBackup;
      if (rc != 0) text = Gbk("备份数据库: ") + m_dm.BkConnection().LastError().text;
    }
    if (rc != 0 && first == 0) {
      first = rc;
      m_errorText = Identity(record) + " " + text;
    }
    if (bar != nullptr) bar->Step();
  }
  RefreshMainInvoiceTables(m_dm);
  if (first != 0) Warn(Gbk("数据保存失败！(InsertInvoice)") + "\r" + m_errorText);
  return first;
}

int InvoiceStore::SaveBackupShown(TInvDatas& list, const InvoiceIssuer& issuer) {
  const int rc = SaveFromInvDataBk(list, issuer);
  if (rc != 0) ShowBackupFailure();
  return rc;
}

void InvoiceStore::ShowBackupFailure() { Warn(Gbk("数据保存失败！(SaveFromInvDataBk)") + "\r" + m_errorText); }

int InvoiceStore::StoreReadBack(TInvDatas& list, const InvoiceIssuer& issuer) {
  if (const int rc = SaveFromInvData(list, issuer); rc != 0) return rc;
  return SaveBackupShown(list, issuer);
}

int InvoiceStore::StoreRange(TInvDatas& list, const InvoiceIssuer& issuer, ProgressBar* bar) {
  for (const Target target : {Target::Main, Target::Backup}) {
    const bool isBackup = target == Target::Backup;
    db::Database& conn = isBackup ? m_dm.BkConnection() : m_dm.ADOConnect();
    const std::string where = isBackup ? Gbk("备份数据库: ") : std::string();
    int rc = 0;
    if (!conn.IsOpen()) {
      rc = isBackup ? kStoreNoBackup : db::kDbNotOpen;
      m_errorText = Gbk("备份数据库未连接");
    } else {
      db::Transaction tx(conn);
      if (!tx.IsActive()) {
        rc = tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
        m_errorText = conn.LastError().text;
      } else {
        rc = SaveRecords(list, issuer, target, isBackup ? nullptr : bar, false, nullptr);
        if (rc == 0 && (rc = tx.Commit()) != db::kDbOk) m_errorText = conn.LastError().text;
      }
    }
    if (!isBackup) RefreshMainInvoiceTables(m_dm);
    if (rc != 0) {
      m_errorText = where + m_errorText;
      Warn(Gbk(isBackup ? "数据保存失败！(SaveFromInvDataBk)" : "数据保存失败！(SaveFromInvData)") + "\r" +
           m_errorText);
      return rc;
    }
  }
  return 0;
}

int InvoiceStore::CatchUpBackup(const std::string& invCode, const std::string& invNo) {
  db::Database& main = m_dm.ADOConnect();
  db::Database& backup = m_dm.BkConnection();
  const std::string code = base::text::LastTwelve(invCode);
  const std::string number = base::text::PadStr(invNo, "0", "L", 8);
  const std::string who = code + "/" + number + " ";
  if (!backup.IsOpen()) {
    m_errorText = who + Gbk("备份数据库未连接");
    return kStoreNoBackup;
  }
  db::RowSet kinds;
  int rc = main.Query("Select Invoice_Type From Invoice Where Inv_No = ? And Invoice_NO = ? Order By rowid",
                      {code, number}, kinds);
  if (rc < 0) {
    m_errorText = who + main.LastError().text;
    return rc;
  }
  db::Transaction tx(backup);
  if (!tx.IsActive()) {
    m_errorText = who + backup.LastError().text;
    return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  }
  auto failed = [&](int status, const db::Database& conn) {
    m_errorText = who + (&conn == &backup ? Gbk("备份数据库: ") : std::string()) + conn.LastError().text;
    return status;
  };
  for (size_t i = 0; i < kinds.RowCount(); ++i) {
    const InvoiceRowKey key{code, number, db::AsInt(kinds.At(i, size_t{0}))};
    rc = HoldsInvoiceRow(backup, key);
    if (rc < 0) return failed(rc, backup);
    if (rc > 0) continue;
    // The main row's values go over as they are stored: both databases'
    // tables come from the same definitions.
    db::Database* failedIn = &backup;
    if ((rc = CopyInvoiceRow(main, backup, db::BackupTables(), key, failedIn)) < 0) return failed(rc, *failedIn);
  }
  if ((rc = tx.Commit()) != db::kDbOk) return failed(rc, backup);
  return 0;
}

int InvoiceStore::ClearTempInvoice() {
  db::Database& conn = m_dm.ADOConnect();
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = conn.Exec("Delete From TempInvoice");
  if (rc >= 0) rc = conn.Exec("Delete From TempInvoice_Dtl");
  if (rc < 0) return rc;
  return tx.Commit();
}

int InvoiceStore::ReadTempInvoice(db::RowSet& head, db::RowSet& lines) {
  db::Database& conn = m_dm.ADOConnect();
  int rc = conn.Query("Select * From TempInvoice Limit 1", {}, head);
  if (rc <= 0) return rc;
  rc = conn.Query(
      "Select * From TempInvoice_Dtl Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = ? "
      "Order By Inv_No, Invoice_NO, Invoice_Type, Item_NO",
      {head.At(0, "Inv_No"), head.At(0, "Invoice_NO"), head.At(0, "Invoice_Type")}, lines);
  return rc < 0 ? rc : 1;
}

namespace {

// The rows the staging of `invoice` writes: its header and its lines, the
// discount as a line of its own; the filler is the writer's. 0, or
// kStoreBadNumber with the field named in `errorText`.
struct TempInvoiceRows {
  Row head;
  Row key;  // Inv_No, Invoice_NO and Invoice_Type of every line
  std::vector<Row> lines;
  std::string customer;   // as staged: trimmed, without the export marks
  std::string lineCount;  // the record's line count, the discount line counted
};

int MakeTempInvoiceRows(const InvoiceToStage& invoice, TempInvoiceRows& rows, std::string& errorText) {
  const int tradeType = invoice.tradeType;
  const bool isRed = invoice.isRed;
  const InvoiceKind kind = IssuedKind(isRed);
  const int64_t invoiceType = StoredKind(kind);
  const std::string invNo12 = base::text::LastTwelve(invoice.invCode);
  const TrecordIn& in = invoice.recordIn;
  rows.customer = BeforeMarks(TrimBlanks(in.Customer));
  std::string check;
  Group4Digits(invoice.isTest ? invoice.taxCtrlCode : invoice.recordOut.CheckCode, check);
  const std::string invoiceDate = invoice.isTest ? TodayIso() : IsoDateTime(invoice.recordOut.InvDateTime);
  const std::string lineDate = invoiceDate.substr(0, 10);

  Row& h = rows.head;
  h = {{"Inv_No", invNo12},
       {"Invoice_NO", invoice.invNo},
       {"MAC_NO", invoice.machineNo},
       {"Tax_NO", invoice.taxNo},
       {"StationNO", invoice.stationNo},
       {"Trade_Type", int64_t{tradeType}},
       {"Comp_Name", invoice.taxpayerName},
       {"UserName", invoice.drawerName},
       {"payee", invoice.payeeName},
       {"BankInfo", invoice.compBank},
       {"Customer", rows.customer},
       {"CustomerID", TrimBlanks(in.CustomerID)},
       {"String9", TrimBlanks(in.String9)},
       {"String10", TrimBlanks(in.String10)}};
  if (IsExtendedType(tradeType)) {
    int64_t ybfFen = 0;
    std::string rq;
    if (!ParseInteger(in.YBF, ybfFen)) {
      errorText = "YBF";
      return kStoreBadNumber;
    }
    AddExtendedPart(h, in.FromAddr, in.ToAddr, in.BZ, in.HTNo, in.MYFS, ybfFen);
    if (!TrimBlanks(in.RQ).empty()) {
      if (!ShortDateToIso(in.RQ, rq)) {
        errorText = "RQ";
        return kStoreBadNumber;
      }
      h.emplace_back("RQ", rq);
    }
  }
  h.emplace_back("Memo1", in.Memo);
  h.emplace_back("String11", invoice.remarkLines[0]);
  h.emplace_back("String12", invoice.remarkLines[1]);
  h.emplace_back("String13", invoice.remarkLines[2]);
  h.emplace_back("Invoice_Type", invoiceType);
  if (NamesOriginal(kind)) {
    h.emplace_back("Old_NO", in.OldInvCode);
    h.emplace_back("Old_Inv_No", in.OldInvNo);
  }
  const int64_t totalFen = invoice.totalFen < 0 ? -invoice.totalFen : invoice.totalFen;
  h.emplace_back("Invoice_Money", FenText(isRed ? -totalFen : totalFen));
  h.emplace_back("Trans_Money", invoice.amountInWords);
  h.emplace_back("Check_Code", check);
  h.emplace_back("Invoice_Date", invoiceDate);
  h.emplace_back("UserDTLNO", in.UserDTLNO);

  int64_t count = 0;
  if (!ParseInteger(in.LineCount, count) || count < 0 || static_cast<size_t>(count) > in.Lines.size()) {
    errorText = "LineCount";
    return kStoreBadNumber;
  }
  const size_t n = static_cast<size_t>(count);
  rows.key = {{"Inv_No", invNo12}, {"Invoice_NO", invoice.invNo}, {"Invoice_Type", invoiceType}};
  for (size_t i = 0; i < n; ++i) {
    const TInvoiceDTL& l = in.Lines[i];
    LineNumbers numbers;
    if (!ParseLine(l, true, false, numbers)) {
      errorText = "Lines";
      return kStoreBadNumber;
    }
    rows.lines.push_back(
        ItemLineRow(rows.key, i, l, numbers, LineTexts{TrimBlanks(l.ItemName), false, lineDate}, isRed));
  }
  rows.lineCount = in.LineCount;
  int64_t discountFen = 0;
  if (n > 0 && ParseInteger(in.Lines[0].Discount, discountFen) && discountFen != 0) {
    int64_t line0Fen = 0;
    ParseInteger(in.Lines[0].ItemMoney, line0Fen);
    rows.lines.push_back(DiscountRow(rows.key, n, discountFen, line0Fen, invoiceDate, isRed));
    rows.lineCount = std::to_string(n + 1);
  }
  return 0;
}

// `rows` as the table `tableName` of the staging stores them.
db::RowSet AsStored(const char* tableName, const std::vector<Row>& rows) {
  db::RowSet set;
  const db::TableDef* table = db::FindTable(db::MainTables(), tableName);
  if (table == nullptr) return set;
  std::vector<std::string> columns;
  for (const db::ColumnDef& column : table->columns) columns.push_back(column.name);
  set.SetColumns(columns);
  for (const Row& row : rows) {
    std::vector<db::Value> cells(table->columns.size());
    for (const auto& [name, value] : row) {
      if (const db::ColumnDef* column = table->Column(name)) {
        cells[static_cast<size_t>(column - table->columns.data())] = db::StoredValue(*column, value);
      }
    }
    for (db::Value& cell : cells) set.AddCell(std::move(cell));
  }
  return set;
}

}  // namespace

bool StagedAsWritten(const InvoiceToStage& invoice, StagedPreviewInvoice& staged) {
  TempInvoiceRows rows;
  std::string errorText;
  if (MakeTempInvoiceRows(invoice, rows, errorText) != 0) return false;
  staged = StagedRowsOf(AsStored("TempInvoice", {rows.head}), AsStored("TempInvoice_Dtl", rows.lines));
  return true;
}

int InvoiceStore::WriteTempInvoice(InvoiceToStage& invoice) {
  TempInvoiceRows rows;
  if (const int made = MakeTempInvoiceRows(invoice, rows, m_errorText); made != 0) return made;
  db::Database& conn = m_dm.ADOConnect();
  db::Dataset* header = m_dm.Table("TempInvoice");
  db::Dataset* lines = m_dm.Table("TempInvoice_Dtl");
  if (header == nullptr || lines == nullptr) return db::kDbNotOpen;
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = conn.Exec("Delete From TempInvoice");
  if (rc >= 0) rc = conn.Exec("Delete From TempInvoice_Dtl");
  if (rc < 0) return rc;
  header->Close();
  lines->Close();
  if ((rc = header->Open()) < 0 || (rc = lines->Open()) < 0) return rc;

  const int tradeType = invoice.tradeType;
  if ((rc = header->Append()) != db::kDbOk || (rc = WriteRow(*header, rows.head)) != db::kDbOk ||
      (rc = header->Post()) != db::kDbOk) {
    header->Cancel();
    m_errorText = conn.LastError().text;
    return rc;
  }

  // The payers the entry forms offer: every new payer of a normal invoice,
  // but the used-car buyer, whose text carries the address as well.
  if (AddsPayer(IssuedKind(invoice.isRed)) && !FamilyRowOfType(tradeType).hasUsedCarParties && !rows.customer.empty()) {
    rc = PayerStore(m_dm).AddIfNew(rows.customer, TrimBlanks(invoice.recordIn.String10));
    if (rc < 0) {
      m_errorText = conn.LastError().text;
      return rc;
    }
  }

  auto append = [&](const Row& row) {
    int status = lines->Append();
    if (status == db::kDbOk) status = WriteRow(*lines, row);
    if (status == db::kDbOk) status = lines->Post();
    if (status != db::kDbOk) {
      lines->Cancel();
      m_errorText = conn.LastError().text;
    }
    return status;
  };
  for (const Row& row : rows.lines) {
    if ((rc = append(row)) != db::kDbOk) return rc;
  }
  invoice.recordIn.LineCount = rows.lineCount;

  int64_t lastLine = 0;
  ParseInteger(rows.lineCount, lastLine);
  const FamilyRow& family = FamilyRowOfType(tradeType);
  if (lines->RecordCount() < static_cast<size_t>(std::max(invoice.invLineCount, 0)) && family.hasFillerLine) {
    Row row = rows.key;
    row.emplace_back("Item_NO", lastLine + 1);
    row.emplace_back("Item_Money", db::FenValue(0));
    row.emplace_back(family.isFillerInProductNo ? "Product_NO" : "ItemCName", Gbk(kFillerText));
    if ((rc = append(row)) != db::kDbOk) return rc;
  }
  if ((rc = tx.Commit()) != db::kDbOk) return rc;
  header->Refresh();
  header->First();
  lines->Refresh();
  return 0;
}

int InvoiceStore::SaveInvoiceData(const std::string& curInvNo) {
  auto fail = [&](int rc, const std::string& text) {
    m_errorText = text;
    Warn(Gbk("发票保存数据库失败!(SaveInvoiceData)") + "\r" + text);
    return rc;
  };
  db::Dataset* staged = m_dm.Table("TempInvoice");
  db::Dataset* stagedLines = m_dm.Table("TempInvoice_Dtl");
  if (staged == nullptr || stagedLines == nullptr) return fail(db::kDbNotOpen, "TempInvoice");
  if (!staged->IsOpen()) staged->Open();
  if (staged->Eof()) staged->First();
  if (staged->IsEmpty()) return fail(db::kDbNoRow, "TempInvoice");
  const db::Value invNo = staged->Field("Inv_No"), invoiceNo = staged->Field("Invoice_NO");
  const db::Value invoiceType = staged->Field("Invoice_Type");
  const std::string identity = db::AsText(invNo) + "/" + db::AsText(invoiceNo);
  db::Dataset lineRows(m_dm.ADOConnect(), stagedLines->Table());
  int rc =
      lineRows.Open("Inv_No = ? And Invoice_NO = ? And Invoice_Type = ?", {invNo, invoiceNo, invoiceType}, "Item_NO");
  if (rc < 0) return fail(rc, m_dm.ADOConnect().LastError().text);

  // Every staged line is stored, one of amount 0 too; only the filler row
  // is staging alone.
  auto isFiller = [&](db::Dataset& ds) {
    const std::string filler = Gbk(kFillerText);
    return db::AsFen(ds.Field("Item_Money")) == 0 &&
           (db::AsText(ds.Field("ItemCName")) == filler || db::AsText(ds.Field("Product_NO")) == filler);
  };
  auto copyInto = [&](db::Database& conn, bool isBackup) {
    db::Transaction tx(conn);
    if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
    db::Dataset header(conn, TableOf(isBackup, "Invoice"));
    db::Dataset lines(conn, TableOf(isBackup, "Invoice_Dtl"));
    int status = header.Open("0 = 1");
    if (status >= 0) status = lines.Open("0 = 1");
    if (status < 0) return status;
    if ((status = header.Append()) != db::kDbOk) return status;
    for (const db::ColumnDef& col : staged->Table().columns) {
      if ((status = header.SetField(col.name, staged->Field(col.name))) != db::kDbOk) return status;
    }
    if ((status = header.Post()) != db::kDbOk) return status;
    for (lineRows.First(); !lineRows.Eof(); lineRows.Next()) {
      if (isFiller(lineRows)) continue;
      if ((status = lines.Append()) != db::kDbOk) return status;
      for (const db::ColumnDef& col : lineRows.Table().columns) {
        if ((status = lines.SetField(col.name, lineRows.Field(col.name))) != db::kDbOk) return status;
      }
      if ((status = lines.Post()) != db::kDbOk) return status;
    }
    return tx.Commit();
  };

  if ((rc = copyInto(m_dm.ADOConnect(), false)) != db::kDbOk) {
    return fail(rc, identity + " " + m_dm.ADOConnect().LastError().text);
  }
  if (!m_dm.BkConnection().IsOpen()) return fail(kStoreNoBackup, identity + " " + Gbk("备份数据库未连接"));
  if ((rc = copyInto(m_dm.BkConnection(), true)) != db::kDbOk) {
    return fail(rc, identity + " " + Gbk("备份数据库: ") + m_dm.BkConnection().LastError().text);
  }

  // The next number, eight digits at least; the one after 99999999 keeps
  // all nine.
  int64_t current = 0;
  if (!ParseInteger(curInvNo, current) || current < 0 || current >= INT64_MAX) {
    return fail(kStoreBadNumber, "CurInvNo " + curInvNo);
  }
  const std::string next = base::text::PadStr(std::to_string(current + 1), "0", "L", 8);
  rc = m_dm.ExeSQL("Update sys_UserInfo Set Curr_Inv_no = ? Where rowid = (Select min(rowid) From sys_UserInfo)",
                   {next});
  if (rc < 0) return fail(rc, m_dm.ADOConnect().LastError().text);
  return 0;
}

bool InvoiceStore::LastInvoiceCode(std::string& invCode) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query("Select Inv_NO From Invoice", {}, rows) <= 0) return false;
  invCode = db::AsText(rows.At(rows.RowCount() - 1, "Inv_NO"));
  return true;
}

int64_t InvoiceStore::CountInvoices() {
  db::RowSet rows;
  const int rc = m_dm.ADOConnect().Query("Select Count(*) As CountNum From Invoice", {}, rows);
  if (rc < 0) return rc;
  return rc > 0 ? db::AsInt(rows.At(0, 0)) : 0;
}

int InvoiceStore::TallyNumbers(const std::string& fromIso, const std::string& toIso, InvoiceTally& tally) {
  tally = InvoiceTally{};
  db::RowSet rows;
  // One row per number: void when any of its rows is, else its kind and the
  // amount of its one row of that kind.
  const int rc = m_dm.ADOConnect().Query(
      "Select Kind, Count(*), Coalesce(Sum(Money), 0) From (Select Case When Max(Invoice_Type = 3) = 1 Then 3 "
      "Else Max(Invoice_Type) End As Kind, Max(Case When Invoice_Type <> 3 Then Invoice_Money End) As Money "
      "From Invoice Where Invoice_Date >= ? And Invoice_Date < ? Group By Inv_No, Invoice_NO) Group By Kind",
      {fromIso, toIso}, rows);
  if (rc < 0) return rc;
  for (size_t i = 0; i < rows.RowCount(); ++i) {
    const int64_t kind = db::AsInt(rows.At(i, 0));
    const int count = static_cast<int>(db::AsInt(rows.At(i, 1)));
    const int64_t fen = db::AsInt(rows.At(i, 2));
    if (kind == 3) {
      tally.Voided += count;
    } else if (kind == 2) {
      tally.RedLetter += count;
      tally.RedFen += fen > 0 ? -fen : fen;
    } else {
      tally.Normal += count;
      tally.NormalFen += fen;
    }
  }
  return 0;
}

std::vector<int> InvoiceStore::InvoiceKinds(const std::string& invCode, const std::string& invNo) {
  db::RowSet rows;
  std::vector<int> kinds;
  if (m_dm.ADOConnect().Query("Select Invoice_type From Invoice Where Inv_NO = ? And Invoice_NO = ?", {invCode, invNo},
                              rows) < 0) {
    return kinds;
  }
  for (size_t i = 0; i < rows.RowCount(); ++i) kinds.push_back(static_cast<int>(db::AsInt(rows.At(i, 0))));
  return kinds;
}

bool InvoiceStore::FindPurchaseFields(const std::string& invCode, const std::string& invNo, std::string& userDtlNo,
                                      std::string& partyId) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query(
          "Select UserDTLNO, String10 From Invoice Where Inv_NO = ? And Invoice_NO = ? And Invoice_type = 1",
          {invCode, invNo}, rows) <= 0)
    return false;
  userDtlNo = TrimBlanks(db::AsText(rows.At(0, size_t{0})));
  partyId = TrimBlanks(db::AsText(rows.At(0, size_t{1})));
  return true;
}

bool InvoiceStore::FindVehicleFields(const std::string& invCode, const std::string& invNo, StoredVehicleFields& out) {
  db::RowSet head;
  const std::string code = base::text::LastTwelve(invCode);
  if (m_dm.ADOConnect().Query(
          "Select Inv_No, CustomerID, String2, String3, String9, String10, String12, String13, String14, String15, "
          "FromAddr, ToAddr, HTNO, MYFS, BZ, Memo1, Tax_No, Comp_Name, UserName, YBF, Invoice_Money From Invoice "
          "Where substr(Inv_No, -12) = ? And Invoice_NO = ? And Invoice_type = 1 Order By rowid",
          {code, invNo}, head) <= 0)
    return false;
  out = StoredVehicleFields{};
  auto text = [&](const char* name) { return db::AsText(head.At(0, name)); };
  out.CustomerID = text("CustomerID");
  out.String2 = text("String2");
  out.String3 = text("String3");
  out.String9 = text("String9");
  out.String10 = text("String10");
  out.String12 = text("String12");
  out.String13 = text("String13");
  out.String14 = text("String14");
  out.String15 = text("String15");
  out.FromAddr = text("FromAddr");
  out.ToAddr = text("ToAddr");
  out.HTNO = text("HTNO");
  out.MYFS = text("MYFS");
  out.BZ = text("BZ");
  out.Memo1 = text("Memo1");
  out.Tax_No = text("Tax_No");
  out.Comp_Name = text("Comp_Name");
  out.UserName = text("UserName");
  out.YBFFen = db::AsInt(head.At(0, "YBF"));
  out.Invoice_MoneyFen = db::AsInt(head.At(0, "Invoice_Money"));
  db::RowSet lines;
  if (m_dm.ADOConnect().Query("Select DtlString1, DtlString2, DtlString3, DtlString4, Item_Money From Invoice_Dtl "
                              "Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = 1 Order By Item_NO",
                              {text("Inv_No"), invNo}, lines) > 0) {
    out.DtlString1 = db::AsText(lines.At(0, "DtlString1"));
    out.DtlString2 = db::AsText(lines.At(0, "DtlString2"));
    out.DtlString3 = db::AsText(lines.At(0, "DtlString3"));
    out.DtlString4 = db::AsText(lines.At(0, "DtlString4"));
    out.Item_MoneyFen = db::AsInt(lines.At(0, "Item_Money"));
  }
  return true;
}

int InvoiceStore::CountAgainstOriginal(const std::string& oldInvCode, const std::string& oldInvNo) {
  db::RowSet rows;
  return m_dm.ADOConnect().Query("Select Invoice_NO From Invoice Where Old_NO = ? And Old_Inv_No = ?",
                                 {oldInvCode, oldInvNo}, rows);
}

int InvoiceStore::StageStoredInvoice(const std::string& invCode, const std::string& invNo) {
  db::Database& conn = m_dm.ADOConnect();
  // The staging tables share the stored tables' columns; naming them keeps
  // the copy right whatever order a table was created in.
  auto columnList = [](const db::TableDef& table) {
    std::string list;
    for (const db::ColumnDef& c : table.columns) list += (list.empty() ? "" : ", ") + c.name;
    return list;
  };
  const std::string head = columnList(TableOf(false, "Invoice"));
  const std::string lines = columnList(TableOf(false, "Invoice_Dtl"));
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  int rc = conn.Exec("Delete From TempInvoice_Dtl");
  if (rc >= 0) rc = conn.Exec("Delete From TempInvoice");
  if (rc < 0) return rc;
  const db::Params key = {invCode, invNo};
  rc = conn.Exec("Insert Into TempInvoice (" + head + ") Select " + head +
                     " From Invoice Where Inv_No = ? And Invoice_NO = ? Order By rowid",
                 key);
  if (rc < 0) return rc;
  const int staged = rc;
  rc = conn.Exec("Insert Into TempInvoice_Dtl (" + lines + ") Select " + lines +
                     " From Invoice_Dtl Where Inv_No = ? And Invoice_NO = ? Order By Item_NO",
                 key);
  if (rc < 0) return rc;
  rc = tx.Commit();
  if (rc != db::kDbOk) return rc;
  return staged > 0 ? 1 : 0;
}

bool InvoiceStore::InvoiceDate(const std::string& invCode, const std::string& invNo, int kind, std::string& dateText) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query(
          "Select Invoice_Date From Invoice Where Inv_No = ? And Invoice_NO = ? And Invoice_Type = ?",
          {invCode, invNo, int64_t{kind}}, rows) <= 0)
    return false;
  dateText = db::AsText(rows.At(0, size_t{0}));
  return true;
}

int InvoiceStore::AddBlankVoid(const BlankVoidRow& row, bool isBackup) {
  db::Database& conn = isBackup ? m_dm.BkConnection() : m_dm.ADOConnect();
  if (isBackup && !conn.IsOpen()) return kStoreNoBackup;
  db::Transaction tx(conn);
  if (!tx.IsActive()) return tx.Status() != db::kDbOk ? tx.Status() : db::kDbError;
  const std::string code12 = base::text::LastTwelve(row.invCode);
  const int rc = conn.Exec(
      "Insert Into Invoice (Inv_NO, Invoice_NO, MAC_NO, Invoice_Type, Trade_Type, Invoice_Date, UserDTLNO, "
      "Check_Code, UserName) Values (?, ?, ?, ?, ?, ?, '0000', ?, ?)",
      {code12, base::text::PadStr(row.invNo, "0", "L", 8), row.macNo, static_cast<int64_t>(InvoiceKind::Void),
       int64_t{row.tradeType}, IsoDateTime(row.voidTime), row.checkCode, row.operatorName});
  if (rc < 0) return rc;
  return tx.Commit();
}

bool InvoiceStore::FindExportFields(const std::string& invCode, const std::string& invNo, StoredExportFields& fields) {
  db::RowSet rows;
  if (m_dm.ADOConnect().Query("Select FromAddr, ToAddr, YBF, BZ, HTNo, RQ, MYFS From Invoice Where Inv_NO = ? And "
                              "Invoice_NO = ? And Invoice_type = 1",
                              {invCode, invNo}, rows) <= 0)
    return false;
  auto text = [&rows](size_t column) { return TrimBlanks(db::AsText(rows.At(0, column))); };
  fields.FromAddr = text(0);
  fields.ToAddr = text(1);
  fields.YBFFen = db::AsInt(rows.At(0, size_t{2}));  // a money column holds fen
  fields.BZ = text(3);
  fields.HTNo = text(4);
  fields.RQ = text(5);
  fields.MYFS = text(6);
  return true;
}

}  // namespace desk
