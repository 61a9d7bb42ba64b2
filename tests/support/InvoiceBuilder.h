#pragma once

#include <string>
#include <utility>
#include <vector>

#include "K7K8Link.h"

namespace k7test {

// One item line of an invoice record as a test wants it: a name and an
// amount (integer text in fen, the price the same unless set), a quantity of
// 1 with no decimals, tax item 1 and item code 0; everything else empty
// until set.
class LineBuilder {
 public:
  LineBuilder(std::string name, std::string moneyFen) {
    m_line.ItemName = std::move(name);
    m_line.NumDec = "0";
    m_line.ItemNum = "1";
    m_line.TaxItemIndex = "1";
    m_line.ItemMoney = moneyFen;
    m_line.ItemPrice = std::move(moneyFen);
    m_line.ItemCode = "0";
  }

  // `number` is the quantity scaled by 10^decimals, as the record carries it.
  LineBuilder& Quantity(std::string number, std::string decimals) {
    m_line.ItemNum = std::move(number);
    m_line.NumDec = std::move(decimals);
    return *this;
  }
  LineBuilder& PriceFen(std::string price) { return Set(&TInvoiceDTL::ItemPrice, std::move(price)); }
  LineBuilder& TaxItem(std::string index) { return Set(&TInvoiceDTL::TaxItemIndex, std::move(index)); }
  LineBuilder& ItemCode(std::string code) { return Set(&TInvoiceDTL::ItemCode, std::move(code)); }
  LineBuilder& ProductNo(std::string no) { return Set(&TInvoiceDTL::ProductNo, std::move(no)); }
  LineBuilder& Spec(std::string spec) { return Set(&TInvoiceDTL::DtlString2, std::move(spec)); }
  LineBuilder& Unit(std::string unit) { return Set(&TInvoiceDTL::ItemUnit, std::move(unit)); }
  LineBuilder& FullName(std::string name) { return Set(&TInvoiceDTL::ItemNameFull, std::move(name)); }
  LineBuilder& DiscountFen(std::string discount) { return Set(&TInvoiceDTL::Discount, std::move(discount)); }

  TInvoiceDTL Build() const { return m_line; }
  operator TInvoiceDTL() const { return m_line; }

 private:
  LineBuilder& Set(std::string TInvoiceDTL::*field, std::string value) {
    m_line.*field = std::move(value);
    return *this;
  }

  TInvoiceDTL m_line;
};

// An invoice record for the link's issue calls: the lines given, LineCount
// their number unless set, everything else empty until set.
class RecordInBuilder {
 public:
  RecordInBuilder& Line(TInvoiceDTL line) {
    m_record.Lines.push_back(std::move(line));
    return *this;
  }
  RecordInBuilder& Lines(std::vector<TInvoiceDTL> lines) {
    m_record.Lines = std::move(lines);
    return *this;
  }
  // Set LineCount apart from the lines carried (a record may carry more).
  RecordInBuilder& LineCount(std::string count) {
    m_lineCount = std::move(count);
    return *this;
  }
  RecordInBuilder& Set(std::string TrecordIn::*field, std::string value) {
    m_record.*field = std::move(value);
    return *this;
  }

  TrecordIn Build() const {
    TrecordIn record = m_record;
    record.LineCount = m_lineCount.empty() ? std::to_string(record.Lines.size()) : m_lineCount;
    return record;
  }

 private:
  TrecordIn m_record;
  std::string m_lineCount;
};

}  // namespace k7test
