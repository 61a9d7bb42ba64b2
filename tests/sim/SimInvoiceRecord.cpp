/*
 * Moves an invoice between three forms: the request's bytes, fields kept by name, and the
 * read-back record. Decoding walks the request front to back into maps, encoding writes them out
 * in that same order, and RecordBody puts the same fields at the record's own offsets. The tables
 * for the two layouts share nothing but field names, so a name has to be spelled alike in both;
 * one that is not found comes out as zero bytes instead of an error.
 */
#include "SimInvoiceRecord.h"

#include <cstdint>

#include "SimBytes.h"

namespace k7sim {
namespace {

// A slot's position is the sum of the widths before it, so the order of a table is part of the
// layout. The extended widths add up to 156 and the line widths to 171, the two sizes
// DecodeIssueBody measures with.
struct Slot {
  const char* name;
  size_t width;
};

// The fixed texts of the request head, after the payer and the remarks.
constexpr Slot kHeadTexts[] = {{"UserName", 10}, {"CustomerID", 20}, {"String9", 20}, {"String10", 20}};

// The extended part, in request order.
constexpr Slot kExtRequest[] = {{"FromAddr", 60}, {"ToAddr", 40}, {"YBF", 4},  {"BZ", 8},
                                {"HTNo", 20},     {"RQ", 4},      {"MYFS", 20}};

// One item line as the request sends it, in order.
constexpr Slot kLineRequest[] = {{"ItemName", 80},   {"NumDec", 1},    {"ItemNum", 3},  {"TaxItemIndex", 1},
                                 {"ItemMoney", 4},   {"ItemPrice", 4}, {"ItemCode", 4}, {"ProductNo", 20},
                                 {"DtlString2", 30}, {"ItemUnit", 20}, {"Discount", 4}};

// Here the position is written out. Entries have to meet without overlap: HTNo at 112 with 20
// bytes ends where RQ starts, at 132.
struct Placed {
  const char* name;
  size_t offset;
  size_t width;
};

// The record's extended part, by offset within it. MYFS closes the part:
// it takes its last 20 bytes.
constexpr Placed kExtRecord[] = {{"FromAddr", 0, 60}, {"ToAddr", 60, 40}, {"YBF", 100, 4},  {"BZ", 104, 8},
                                 {"HTNo", 112, 20},   {"RQ", 132, 4},     {"MYFS", 136, 20}};

// The record's item line, by offset within it.
constexpr Placed kLineRecord[] = {{"ItemName", 0, 80},     {"NumDec", 80, 1},     {"ItemNum", 81, 3},
                                  {"TaxItemIndex", 84, 1}, {"ItemMoney", 85, 4},  {"ItemPrice", 89, 4},
                                  {"ItemCode", 93, 4},     {"ProductNo", 97, 20}, {"DtlString2", 117, 30},
                                  {"ItemUnit", 147, 20},   {"Discount", 167, 4}};

// A field's bytes, exactly `width` of them (zeros for a field never sent).
std::string Sized(const SimFieldBytes& fields, const std::string& name, size_t width) {
  auto it = fields.find(name);
  std::string out = it == fields.end() ? std::string() : it->second;
  // Pads at the end or cuts there. A number must therefore be stored at its full width: a lone
  // byte 5 widened to 4 bytes would read big-endian as 0x05000000.
  out.resize(width, '\0');
  return out;
}

// Overwrites in place, so the record keeps its size as long as `at` plus the bytes stays within
// it; past the end it would grow.
void Put(std::string& record, size_t at, const std::string& bytes) { record.replace(at, bytes.size(), bytes); }

}  // namespace

uint64_t FieldNumber(const SimFieldBytes& fields, const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? 0 : Number(it->second);
}

bool DecodeIssueBody(std::string_view body, SimInvoiceFields& out) {
  // Filled apart from `out`, so a refused request leaves the caller's fields as they were.
  SimInvoiceFields f;
  Cursor r(body);
  f.head["UserDTLNO"] = r.Take(2);
  // The inner Take runs first and reads the length byte, then the outer one takes that many bytes.
  f.head["Customer"] = r.Take(Number(r.Take(1)));
  f.head["Memo"] = r.Take(Number(r.Take(2)));
  for (const Slot& s : kHeadTexts) f.head[s.name] = r.Take(s.width);
  size_t lineCount = Number(r.Take(1));
  if (!r.Ok()) return false;
  // The line count is known by now, so the two lengths cannot be confused: with one line, 327
  // bytes left mean an extended part and 171 mean none.
  if (r.Left() == kSimExtBytes + lineCount * kSimLineBytes) {
    f.hasExt = true;
    for (const Slot& s : kExtRequest) f.head[s.name] = r.Take(s.width);
  } else if (r.Left() != lineCount * kSimLineBytes) {
    return false;
  }
  for (size_t i = 0; i < lineCount; ++i) {
    SimFieldBytes line;
    for (const Slot& s : kLineRequest) line[s.name] = r.Take(s.width);
    f.lines.push_back(std::move(line));
  }
  if (!r.Ok()) return false;
  out = std::move(f);
  return true;
}

std::string EncodeIssueBody(const SimInvoiceFields& f) {
  const std::string customer = Sized(f.head, "Customer", f.head.count("Customer") ? f.head.at("Customer").size() : 0);
  const std::string memo = Sized(f.head, "Memo", f.head.count("Memo") ? f.head.at("Memo").size() : 0);
  std::string out = Sized(f.head, "UserDTLNO", 2) + Be(customer.size(), 1) + customer + Be(memo.size(), 2) + memo;
  for (const Slot& s : kHeadTexts) out += Sized(f.head, s.name, s.width);
  out += Be(f.lines.size(), 1);
  // hasExt decides, not whether the names are present, because the part's presence changes the
  // length that DecodeIssueBody goes by.
  if (f.hasExt) {
    for (const Slot& s : kExtRequest) out += Sized(f.head, s.name, s.width);
  }
  for (const SimFieldBytes& line : f.lines) {
    for (const Slot& s : kLineRequest) out += Sized(line, s.name, s.width);
  }
  return out;
}

std::string RecordBody(const SimInvoiceFields& f, bool withExt) {
  const std::string customer = f.head.count("Customer") ? f.head.at("Customer") : std::string();
  const std::string memo = f.head.count("Memo") ? f.head.at("Memo") : std::string();
  // Offsets below count from the record's start; its 37-byte head comes first.
  constexpr size_t kHeadBytes = 37;
  const size_t c = customer.size(), m = memo.size();
  // 113 is the head's 37, the payer length 1, the remarks length 2, the fixed texts 70, the line
  // count 1 and the sub-account number 2. With a 2-byte payer and no remarks this gives 115.
  const size_t extAt = 113 + c + m;
  const size_t linesAt = extAt + (withExt ? kSimExtBytes : 0);
  std::string record(linesAt + f.lines.size() * kSimLineBytes, '\0');
  Put(record, 37, Be(c, 1));
  Put(record, 38, customer);
  Put(record, 38 + c, Be(m, 2));
  Put(record, 40 + c, memo);
  Put(record, 40 + c + m, Sized(f.head, "UserName", 10));
  Put(record, 50 + c + m, Sized(f.head, "CustomerID", 20));
  Put(record, 70 + c + m, Sized(f.head, "String9", 20));
  Put(record, 90 + c + m, Sized(f.head, "String10", 20));
  Put(record, 110 + c + m, Be(f.lines.size(), 1));
  Put(record, 111 + c + m, Sized(f.head, "UserDTLNO", 2));
  // For an invoice without the part the 156 zero bytes stay in place, and the lines still start
  // behind them.
  if (withExt && f.hasExt) {
    for (const Placed& p : kExtRecord) Put(record, extAt + p.offset, Sized(f.head, p.name, p.width));
  }
  for (size_t k = 0; k < f.lines.size(); ++k) {
    for (const Placed& p : kLineRecord)
      Put(record, linesAt + k * kSimLineBytes + p.offset, Sized(f.lines[k], p.name, p.width));
  }
  return record.substr(kHeadBytes);
}

}  // namespace k7sim
