#include "batch/BatchIssue.h"

#include <optional>

#include "text/GbkText.h"
#include "data/StagedFamilyColumns.h"
#include "data/dmMain.h"
#include "issue/GbkLimit.h"
#include "entry/InvoiceLines.h"
#include "session/CommonSession.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::TakeHeadDBCS;
using base::text::TakeHeadWithin;

namespace desk {
namespace {

// A plain decimal as digits and a scale, exact.
struct Decimal {
  __int128 mantissa = 0;
  int scale = 0;
};

std::optional<Decimal> ParseDecimal(const std::string& text) {
  const std::string t = base::text::TrimBlanks(text);
  if (t.empty() || t.size() > 30) return std::nullopt;
  Decimal d;
  bool seenPoint = false, seenDigit = false;
  for (char c : t) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (c >= '0' && c <= '9') {
      d.mantissa = d.mantissa * 10 + (c - '0');
      if (seenPoint) ++d.scale;
      seenDigit = true;
    } else {
      return std::nullopt;
    }
  }
  if (!seenDigit) return std::nullopt;
  return d;
}

std::string NumberText(const std::optional<double>& value) {
  return value ? ShortestDecimal(*value) : std::string("0");
}

std::string Msg(const std::string& utf8) { return base::text::Gbk(utf8); }

const char kBadData[] = "准备发票打印数据出错，请确认文件格式无误";

// One line's figures as the entry form works them out: the price rounded
// half up to fen, the amount the quantity times that price in fen, rounded
// half up once (2.5 x 1.39 gives 3.48).
struct LineFigures {
  std::string quantityText;
  int64_t priceFen = 0;
  int64_t amountFen = 0;
};

std::optional<LineFigures> LineFiguresOf(const BatchLineRow& line) {
  LineFigures f;
  const double priceValue = line.Price.value_or(0);
  const std::optional<int64_t> price = TextToFen(ShortestDecimal(priceValue < 0 ? -priceValue : priceValue));
  f.quantityText = NumberText(line.Number);
  if (!price || !ParseDecimal(f.quantityText)) return std::nullopt;
  f.priceFen = *price;
  if (f.priceFen > IssueSequence::kMaxFen) {
    f.amountFen = f.priceFen;  // refused as too large by the caller
    return f;
  }
  const std::optional<int64_t> amount = ProductFen(f.quantityText, FenText(f.priceFen));
  if (!amount) return std::nullopt;
  f.amountFen = *amount < 0 ? -*amount : *amount;
  return f;
}

// The discount in fen, rounded half up once as the entry form rounds an
// allowance; 0 when there is none.
std::optional<int64_t> DiscountFen(const BatchRow& row) {
  if (!row.Zhekou1 || *row.Zhekou1 == 0) return 0;
  return TextToFen(ShortestDecimal(*row.Zhekou1 < 0 ? -*row.Zhekou1 : *row.Zhekou1));
}

// The file's field index of a line's member: line 1 holds fields 5 to 8 and
// the discount 9, the later lines four fields each from 10 on.
size_t BatchFileField(size_t line, size_t member) { return line == 0 ? 5 + member : 10 + (line - 1) * 4 + member; }

}  // namespace

std::optional<BatchAmountFault> BatchAmountFaultOf(const BatchRow& row) {
  const std::optional<int64_t> discountFen = DiscountFen(row);
  if (!discountFen) return BatchAmountFault{Msg(kBadData), 9};
  int64_t sumFen = 0;
  for (size_t n = 0; n < kBatchLines; ++n) {
    const std::optional<LineFigures> f = LineFiguresOf(row.Lines[n]);
    if (!f) return BatchAmountFault{Msg(kBadData), BatchFileField(n, 1)};
    if (f->amountFen == 0) continue;
    if (*discountFen > f->amountFen) return BatchAmountFault{Msg("折扣金额不能大于发票金额！"), 9};
    if (f->priceFen > IssueSequence::kMaxFen)
      return BatchAmountFault{Msg("输入金额不能超过42949672.95元，请重新输入！"), BatchFileField(n, 1)};
    if (f->amountFen > IssueSequence::kMaxFen)
      return BatchAmountFault{Msg("输入金额不能超过42949672.95元，请重新输入！"), BatchFileField(n, 2)};
    if (!QuantityFitsField(f->quantityText))
      return BatchAmountFault{Msg("数量" + std::to_string(n + 1) + "超出采集器能记录的范围，不能开票！"),
                              BatchFileField(n, 2)};
    sumFen += f->amountFen;
    if (sumFen > IssueSequence::kMaxFen)
      return BatchAmountFault{Msg("输入金额不能超过42949672.95元，请重新输入！"), BatchFileField(n, 2)};
    if (*discountFen > 0) break;
  }
  if (sumFen == 0) return BatchAmountFault{Msg("金额不能等于0！"), BatchFileField(0, 1)};
  return std::nullopt;
}

bool StoreBatchCatalogue::FindProduct(const std::string& nameGbk, std::string& productNo, std::string& taxItemIndex) {
  return ProductStore(m_dm).FindProductByName(nameGbk, productNo, taxItemIndex);
}

bool StoreBatchCatalogue::FindTaxItem(const std::string& nameGbk, TaxItemRow& item) {
  return ProductStore(m_dm).FindTaxItemByName(nameGbk, item);
}

bool StoreBatchCatalogue::AddProduct(const std::string& nameGbk, const std::string& unit, const TaxItemRow& item,
                                     std::string& productNo) {
  const std::string next = m_dm.NextProductNo(m_width);
  if (next.empty()) return false;
  productNo = base::text::PadStr(next, "0", "L", m_width);
  return ProductStore(m_dm).AddProduct(productNo, nameGbk, unit, item) == db::kDbOk;
}

bool BuildBatchInvoice(const BatchRow& row, BatchCatalogue& catalogue, int productNoWidth, BatchInvoice& invoice,
                       std::string& messageGbk) {
  invoice = BatchInvoice{};
  const int width = productNoWidth > 0 ? productNoWidth : 6;
  IssueInput& in = invoice.Input;
  in.Payer = row.Customer;
  in.Drawer = row.UserName;
  in.TradeName = row.TradeName;
  invoice.Payee = row.Payee;
  // The remark in three lines of at most 80 bytes, never splitting a
  // double-byte character: what does not fit the first line starts the next.
  std::string memo = row.Memo1;
  for (std::string& remark : in.Remarks) TakeHeadWithin(80, memo, remark);

  const std::optional<int64_t> discountFen = DiscountFen(row);
  if (!discountFen) {
    messageGbk = Msg(kBadData);
    return false;
  }
  int64_t sumFen = 0;
  for (size_t n = 0; n < kBatchLines; ++n) {
    const BatchLineRow& line = row.Lines[n];
    const std::string name = base::text::TrimBlanks(line.ItemName);
    const std::string lineNo = std::to_string(n + 1);
    invoice.LineItemNames[n] = name;
    const double quantity = line.Number.value_or(0);
    if (quantity < 0) {
      messageGbk = Msg("数量" + lineNo + "不能为负数，不能开票！");
      return false;
    }
    const std::optional<LineFigures> figures = LineFiguresOf(line);
    if (!figures) {
      messageGbk = Msg(kBadData);
      return false;
    }
    const std::string& quantityText = figures->quantityText;
    const bool isTaken = figures->amountFen != 0;

    std::string productNo, taxItemIndex;
    if (!name.empty()) {
      TaxItemRow item;
      if (catalogue.FindProduct(name, productNo, taxItemIndex)) {
        productNo = base::text::PadStr(base::text::TrimBlanks(productNo), "0", "L", width);
      } else if (catalogue.FindTaxItem(name, item)) {
        if (!catalogue.AddProduct(name, line.Unit, item, productNo)) {
          messageGbk = Msg(kBadData);
          return false;
        }
        taxItemIndex = item.TaxItemIndex;
      } else if (isTaken) {
        // Issued under some other tax item, the invoice would declare the
        // sale under the wrong tax: the item must be known first.
        messageGbk = Msg("经营项目" + lineNo + "“") + name + Msg("”既不是商品也不是税目，不能开票！");
        return false;
      }
    }
    if (!isTaken) continue;
    const std::optional<int64_t> amountFen = figures->amountFen;
    if (*discountFen > *amountFen) {
      messageGbk = Msg("折扣金额不能大于发票金额！");
      return false;
    }
    const int64_t priceFen = figures->priceFen;
    if (*amountFen > IssueSequence::kMaxFen || priceFen > IssueSequence::kMaxFen) {
      messageGbk = Msg("输入金额不能超过42949672.95元，请重新输入！");
      return false;
    }
    if (!QuantityFitsField(quantityText)) {
      messageGbk = Msg("数量" + lineNo + "超出采集器能记录的范围，不能开票！");
      return false;
    }
    IssueLineInput issueLine;
    issueLine.ItemText = name;
    issueLine.ItemSelected = true;
    issueLine.NumText = quantityText;
    issueLine.MoneyText = FenText(*amountFen);
    issueLine.PriceText = FenText(priceFen);
    issueLine.Unit = line.Unit;
    issueLine.TaxItemIndex = base::text::TrimBlanks(taxItemIndex);
    issueLine.ProductNo = productNo;
    in.Lines.push_back(std::move(issueLine));
    invoice.LineAmounts[n] = FenText(*amountFen);
    sumFen += *amountFen;
    // A discounted batch invoice carries its first line only.
    if (*discountFen > 0) break;
  }
  if (in.Lines.empty()) {
    messageGbk = Msg("金额不能等于0！");
    return false;
  }
  if (*discountFen > 0) in.DiscountText = FenText(*discountFen);
  invoice.TotalFen = sumFen - *discountFen;
  if (sumFen > IssueSequence::kMaxFen) {
    messageGbk = Msg("输入金额不能超过42949672.95元，请重新输入！");
    return false;
  }
  return true;
}

void BatchIssueEnv::MarkRow() {
  if (m_isMarked || m_batchStore == nullptr || m_listNo == 0) return;
  const int marked = m_batchStore->MarkIssued(m_listNo);
  m_isMarked = marked > 0;
  m_markFailed = !m_isMarked;
  // A write that failed leaves a row that could be issued again; a row gone
  // from the store cannot be.
  if (marked < 0) m_unmarkedRow = m_listNo;
}

int BatchIssueEnv::MarkBatchRow(int64_t rowId) {
  const int marked = DeskIssueEnv::MarkBatchRow(rowId);
  if (marked < 0)
    m_unmarkedRow = rowId;
  else if (m_unmarkedRow == rowId)
    m_unmarkedRow = 0;
  return marked;
}

int BatchIssueEnv::ClearPendingIssue() {
  if (m_unmarkedRow != 0) return 1;
  return DeskIssueEnv::ClearPendingIssue();
}

void BatchIssueEnv::ShowIssuedCode(const std::string& grouped, TDateTime issuedAt) {
  MarkRow();
  DeskIssueEnv::ShowIssuedCode(grouped, issuedAt);
}

StagedColumns BatchIssueEnv::FamilyPrintColumns(const TrecordIn& rec) {
  // The payer as the staged row keeps it: trimmed, up to a "##".
  std::string payer = base::text::TrimBlanks(rec.Customer);
  payer = payer.substr(0, payer.find("##"));
  std::string taxpayer = m_state.taxpayer.TaxpayerName;
  PreviewPrintFields fields;
  TakeHeadDBCS(30, payer, fields.payer.first);
  TakeHeadDBCS(42, payer, fields.payer.second);
  TakeHeadDBCS(30, taxpayer, fields.taxpayer.first);
  TakeHeadDBCS(42, taxpayer, fields.taxpayer.second);
  fields.numberCaption = base::text::Gbk("数量");
  fields.priceCaption = base::text::Gbk("单价");
  return BatchPrintColumnsOf(fields);
}

int BatchIssueEnv::Stage(const IssuedInvoice& invoice) {
  // Whichever way the sequence learnt that the collector issued it, the row
  // is issued before anything is staged.
  MarkRow();
  // The record kept for an unmarked row names the invoice as the collector
  // numbered it, which may differ from the number it was sent under.
  if (m_unmarkedRow != 0 && m_unmarkedRow == m_listNo) DeskIssueEnv::SavePendingIssue(invoice);
  return DeskIssueEnv::Stage(invoice);
}

void BatchIssueEnv::SyncRollsAndManage() {
  // The run stops here; the roll form is the operator's next step, not one
  // to open in the middle of a run.
  m_noNextNumber = true;
  m_session.SyncInvoiceRolls();
}

void BatchIssueEnv::SetRowTexts(const BatchInvoice& invoice) {
  m_rowTexts = IssuedInvoice{};
  for (size_t i = 0; i < m_rowTexts.LineItemNames.size(); ++i) {
    m_rowTexts.LineItemNames[i] = i < kBatchLines ? invoice.LineItemNames[i] : std::string();
    m_rowTexts.LineAmounts[i] = i < kBatchLines ? invoice.LineAmounts[i] : std::string();
  }
  for (size_t i = 0; i < m_rowTexts.RemarkLines.size(); ++i) m_rowTexts.RemarkLines[i] = invoice.Input.Remarks[i];
  m_rowTexts.PayeeName = invoice.Payee;
  m_rowTexts.DrawerName = base::text::PadStr(base::text::TrimBlanks(invoice.Input.Drawer), " ", "R", 10);
  m_hasRowTexts = true;
}

void BatchIssueEnv::TakePrintTexts(IssueInput& /*input*/, IssuedInvoice& invoice) {
  if (!m_hasRowTexts) return;
  invoice.LineItemNames = m_rowTexts.LineItemNames;
  invoice.LineAmounts = m_rowTexts.LineAmounts;
  invoice.RemarkLines = m_rowTexts.RemarkLines;
  invoice.PayeeName = m_rowTexts.PayeeName;
  invoice.DrawerName = m_rowTexts.DrawerName;
}

namespace {

std::string RowMarkFailed(int64_t listNo) {
  return "发票已开具，但未能标记批量开票第 " + std::to_string(listNo) + " 行为已打印，已停止开票，请勿重复开票。";
}

}  // namespace

bool BatchRun::SettleEarlier(BatchResult& result) {
  PendingIssue pending;
  if (!m_env.LoadPendingIssue(pending)) return true;
  m_env.SetCurrentRow(nullptr, 0);
  // The pending record names its own batch row, if it has one; the sequence
  // marks that row and no other when the collector issued it.
  IssueSequence sequence(m_state, m_env, m_uploader);
  const IssueOutcome outcome = sequence.SettlePending();
  if (outcome == IssueOutcome::Pending) return false;
  if (outcome == IssueOutcome::Stopped) return true;
  if (pending.BatchRowId != 0) {
    BatchRow row;
    if (!m_store.Find(pending.BatchRowId, row) || !row.Isprint) return false;
    m_progress.RowIssued(pending.BatchRowId, 0);
    ++result.Settled;
  }
  // A fault while settling was shown; the operator looks before the run.
  return outcome != IssueOutcome::IssuedWithFault;
}

bool BatchRun::IssueRow(const BatchRow& listed, bool& issued) {
  issued = false;
  // The row's issued mark as the store holds it now, not as the run listed
  // it: whatever issued it since is never issued again.
  BatchRow row;
  if (!m_store.Find(listed.ListNO, row)) {
    m_env.ShowMessage("批量开票第 " + std::to_string(listed.ListNO) + " 行无法读取，已停止开票。");
    return false;
  }
  if (row.Isprint) return true;
  BatchInvoice invoice;
  std::string message;
  if (!BuildBatchInvoice(row, m_catalogue, m_state.taxpayer.ProductNoWidth, invoice, message)) {
    // The run stops here: the clerk is told which row and why.
    m_env.ShowMessage("第" + std::to_string(row.ListNO) + "行：" + base::text::GbkToUtf8(message));
    return false;
  }
  // The texts the page and roll layouts read besides the staged record.
  m_env.SetRowTexts(invoice);
  m_state.invoice.RedInvoiceMode = false;

  invoice.Input.BatchRowId = row.ListNO;
  m_env.SetCurrentRow(&m_store, row.ListNO);
  IssueSequence sequence(m_state, m_env, m_uploader);
  const IssueOutcome outcome = sequence.Run(invoice.Input);
  switch (outcome) {
    case IssueOutcome::Stopped:
      return false;
    case IssueOutcome::Pending:
      // In doubt: the next run asks the collector before anything else.
      return false;
    case IssueOutcome::Settled:
      // An earlier invoice was settled instead; this row waits for the next run.
      return false;
    case IssueOutcome::Issued:
    case IssueOutcome::Recovered:
    case IssueOutcome::IssuedWithFault:
      break;
  }
  issued = true;
  if (!m_env.RowMarked() && !m_env.MarkFailed()) {
    if (m_store.MarkIssued(row.ListNO) <= 0) {
      m_env.ShowMessage(RowMarkFailed(row.ListNO));
      return false;
    }
  }
  if (m_env.MarkFailed()) {
    m_env.ShowMessage(RowMarkFailed(row.ListNO));
    return false;
  }
  m_progress.RowIssued(row.ListNO, 0);
  m_progress.CurInvNoChanged(m_state.invoice.CurInvNo);
  // A fault after the issue was shown; the operator looks before the next.
  if (outcome == IssueOutcome::IssuedWithFault || m_env.NoNextNumber()) return false;
  return true;
}

BatchResult BatchRun::IssueMarked(int count) {
  BatchResult result;
  if (!SettleEarlier(result)) {
    result.End = BatchEnd::Failed;
    return result;
  }
  std::vector<BatchRow> rows;
  if (m_store.List(rows) < 0) {
    m_env.ShowMessage(kBadData);
    result.End = BatchEnd::Failed;
    return result;
  }
  for (const BatchRow& row : rows) {
    if (result.Issued >= count) break;
    if (row.Isprint || !row.Canprint) continue;
    bool issued = false;
    const bool goOn = IssueRow(row, issued);
    if (issued) ++result.Issued;
    if (!goOn) {
      result.End = BatchEnd::Failed;
      return result;
    }
    if (result.Issued >= count) break;
    if (m_progress.PauseAndCheckStop(result.Issued == 1 ? m_firstPauseMs : m_laterPauseMs)) {
      result.End = BatchEnd::Stopped;
      return result;
    }
  }
  return result;
}

BatchResult BatchRun::IssueOne(int64_t listNo) {
  BatchResult result;
  BatchRow row;
  if (!m_store.Find(listNo, row) || row.Isprint) return result;
  if (!SettleEarlier(result)) {
    result.End = BatchEnd::Failed;
    return result;
  }
  bool issued = false;
  const bool goOn = IssueRow(row, issued);
  if (issued) result.Issued = 1;
  if (!goOn) result.End = BatchEnd::Failed;
  return result;
}

}  // namespace desk
