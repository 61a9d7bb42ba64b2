#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the invoice previews read of the staged invoice (TempInvoice and its
// lines) and the print texts they leave in its row. The previews work on the
// data module's open copies of the staging tables, as the stores that save,
// void and recover the staged invoice do: Reopen reads them afresh, and the
// print texts go in through the same copy, so every later reader sees them.
namespace desk {

class TDm_Tax;

// One staged line as the general preview shows it; texts GBK.
struct StagedPreviewLine {
  std::string itemName;  // ItemCName
  std::string unit;      // Item_Unit
  std::string numText;   // Item_Num as stored
  double num = 0;        // Item_Num
  int64_t priceFen = 0;  // Item_Price, in fen
  int64_t moneyFen = 0;  // Item_Money, signed as staged
};

// The staged row's fields the general preview shows and builds its print
// texts from; texts GBK.
struct StagedPreviewHead {
  std::string invoiceDate;  // ISO date text
  std::string checkCode;
  std::string amountInWords;
  int64_t moneyFen = 0;  // Invoice_Money, signed as staged
  std::string invoiceNo;
  std::string invCode;  // Inv_No, the roll's code
  std::string macNo;
  std::string userName;
  std::string payee;
  std::string customerId;
  std::string string9;
  std::string customer;
  std::string compName;
  std::string memo1;
  std::string taxNo;
};

struct StagedPreviewInvoice {
  bool hasHead = false;
  StagedPreviewHead head;
  std::vector<StagedPreviewLine> lines;  // in table order
};

// The print texts of the general invoice's page: the payer and the taxpayer
// over two lines each, three remark lines and the two column captions.
struct StagedPrintTexts {
  std::array<std::string, 2> payer;     // String1, String2
  std::array<std::string, 2> taxpayer;  // String4, String5
  std::array<std::string, 3> remarks;   // String11..String13
  std::string numberCaption;            // String8
  std::string priceCaption;             // String3
};

class StagedPreviewStore {
 public:
  explicit StagedPreviewStore(TDm_Tax& dm) : m_dm(dm) {}

  // Reads the staging tables and the page layouts afresh: the staged rows
  // may have been written since the copies were last read.
  void Reopen();
  // The staged invoice as the copies hold it; no head when the table is
  // empty or cannot be read.
  StagedPreviewInvoice Read();
  // Writes `texts` into the staged row and posts it. kDbOk or the status;
  // a failed post leaves the row unchanged, and LastErrorText says why.
  int WritePrintTexts(const StagedPrintTexts& texts);
  // The text of the database's last error (GBK).
  std::string LastErrorText() const;

 private:
  TDm_Tax& m_dm;
};

}  // namespace desk
