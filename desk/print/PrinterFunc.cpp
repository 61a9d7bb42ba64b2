#include "print/PrinterFunc.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Common.h"
#include "core/ExportMarks.h"
#include "core/TradeTypeProfile.h"
#include "data/InvoiceStore.h"
#include "data/PrintLayoutStore.h"
#include "data/dmMain.h"
#include "text/Gbk.h"
#include "text/HexText.h"

using base::text::TakeHeadWithin;

namespace desk {

namespace {

using base::text::PadStr;
using base::text::TrimBlanks;

std::string Fixed(double value, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

bool DigitsAt(std::string_view s, size_t pos, size_t count) {
  if (pos + count > s.size()) return false;
  for (size_t i = pos; i < pos + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// The quantity as the operator stored it when it carries at least two
// decimals, else with two: 2.125 stays, 2.5 becomes 2.50.
std::string QuantityText(const db::Value& value) {
  const std::string stored = db::AsText(value);
  const size_t point = stored.find('.');
  if (point != std::string::npos && TrimBlanks(stored).size() >= point + 3) return stored;
  return Fixed(db::AsDouble(value), 2);
}

struct PageRow {
  int leftMargin = 0;
  int topMargin = 0;
  int rowHeight = 0;
  int moneyFormat = 0;
  int dateFormat = 0;
  int dateStringNum = 0;
  int moneyNum = 0;
  double pageLength = 0;
  double pageWidth = 0;
};

// Values of one printed item and the job it belongs to.
struct ItemContext {
  const PrintItemRow& row;
  const PageRow& page;
  const PageJobOptions& options;
  int tradeType;
};

int RoundInt(double v) { return static_cast<int>(std::lround(v)); }

// The printed text of one item: a header item reads the staged invoice row,
// a line item the line `line`. False for a line item naming no line column.
bool GetPrintFieldText(const ItemContext& item, const StagedInvoice& invoice, size_t line, std::string& text) {
  const std::string& name = item.row.FieldName;
  const LayoutField field = LayoutFieldOf(name);
  const bool isDetail = item.row.isDetail;
  const int width = RoundInt(item.row.FieldWidth);
  text.clear();
  if (isDetail) {
    const int column = invoice.lines.ColumnIndex(name);
    if (column < 0) return false;
    const db::Value& v = invoice.lines.At(line, static_cast<size_t>(column));
    if (field == LayoutField::ItemPrice) {
      // The price column holds yuan as a real number: shown in whole fen.
      if (const int64_t priceFen = db::RealYuanToFen(v); priceFen != 0) text = FenText(priceFen);
    } else if (field == LayoutField::ItemMoney) {
      if (db::AsInt(v) != 0) text = FormatPrintMoney(item.page.moneyFormat, width, db::AsInt(v), item.page.moneyNum);
    } else if (field == LayoutField::ItemNum) {
      const double quantity = db::AsDouble(v);
      if (quantity == 0) {
      } else if (const int decimals = TradeTypeProfileOf(item.options.curTradeType).quantityDecimals; decimals > 0) {
        text = Fixed(quantity, decimals);
      } else if (quantity <= 0.00001) {
        text = Fixed(quantity, 8);
      } else {
        text = QuantityText(v);
      }
    } else if (FamilyRowOfType(item.tradeType).hasMarksCell && field == LayoutField::ProductNo) {
      // The export-goods layout's marks cell: the line's product number column
      // holds the catalogue number when the clerk typed no marks, and that is
      // no mark.
      text = MarksCellText(db::AsText(v));
    } else {
      text = db::AsText(v);
    }
    return true;
  }
  const int column = invoice.head.ColumnIndex(name);
  if (column < 0) {
    if (item.options.isTestInvoiceMode) text = name;
    return true;
  }
  const db::Value& v = invoice.head.At(0, static_cast<size_t>(column));
  if (field == LayoutField::InvoiceDate) {
    text = FormatPrintDate(item.page.dateFormat, db::AsText(v), item.page.dateStringNum);
  } else if (field == LayoutField::ExportDate) {
    // The page writes its dates one way: the export date as the invoice
    // date, without a time of day.
    const int format = item.page.dateFormat == 3 ? 0 : item.page.dateFormat;
    text = FormatPrintDate(format, db::AsText(v), item.page.dateStringNum);
  } else if (field == LayoutField::InvoiceMoney || field == LayoutField::Freight) {
    // The totals keep the plain yuan format whatever the line amounts use,
    // in every currency, as their words do.
    if (db::AsInt(v) != 0) text = FormatPrintMoney(3, width, db::AsInt(v), item.page.moneyNum);
  } else if (field == LayoutField::MachineNo) {
    const std::string mac = db::AsText(v);
    if (mac.size() > 4) text = mac.substr(4, 12);
  } else {
    text = db::AsText(v);
  }
  return true;
}

// Places one item's value, adding one text per printed line to `texts`.
void PlaceItem(const ItemContext& item, std::string value, double lineOffsetMm, std::vector<PrintedText>& texts) {
  const PrintItemRow& row = item.row;
  const int width = RoundInt(row.FieldWidth);
  const double size = row.FontSize.value_or(10);
  PrintedText out;
  out.field = row.FieldName;
  out.fontSize = size;
  out.xMm = row.LeftMargin - item.page.leftMargin;
  out.yMm = row.TopMargin + lineOffsetMm - item.page.topMargin;
  const std::string prefix = TrimBlanks(row.Prefix);
  if (!row.IsLeft) {
    out.text = prefix + PadStr(value, " ", "L", width);
    texts.push_back(std::move(out));
    return;
  }
  const FittedText fitted = FitItemValue(row, item.page.rowHeight, std::move(value));
  out.fontSize = fitted.fontSize;
  // One smaller line keeps its foot where the item's own would stand.
  if (fitted.lines.size() == 1) out.yMm += (size - fitted.fontSize) * 25.4 / 72;
  for (size_t i = 0; i < fitted.lines.size(); ++i) {
    PrintedText line = out;
    line.text = (i == 0 ? prefix : std::string(prefix.size(), ' ')) + fitted.lines[i];
    line.yMm += static_cast<double>(i) * fitted.fontSize * kPrintLineMmPerPoint;
    texts.push_back(std::move(line));
  }
}

PrintResult ReadPageRow(db::Database& db, int tradeType, PageRow& page) {
  PrintPage stored;
  const int rc = PrintLayoutStore(db).ReadPage(tradeType, stored);
  if (rc < 0) return PrintResult::DataError;
  if (rc == 0) return PrintResult::NoLayout;
  page.leftMargin = RoundInt(stored.LeftMargin);
  page.topMargin = RoundInt(stored.TopMargin);
  page.rowHeight = RoundInt(stored.rowHeight);
  page.moneyFormat = stored.MoneyFormat;
  page.dateFormat = stored.DateFormat;
  page.dateStringNum = stored.DateStringNum;
  page.moneyNum = stored.MoneyNum;
  page.pageLength = stored.PageLength;
  page.pageWidth = stored.PageWidth;
  return PrintResult::Ok;
}

}  // namespace

std::string PrintResultText(PrintResult result) {
  switch (result) {
    case PrintResult::Ok:
      return {};
    case PrintResult::NoLayout:
      return base::text::Gbk("未设置该行业的发票打印参数，请设置后再打印！");
    case PrintResult::NoStagedInvoice:
      return base::text::Gbk("没有待打印的发票！");
    case PrintResult::UnknownField:
      return base::text::Gbk("发票打印项目设置有误，请检查打印项目设置！");
    case PrintResult::DataError:
      return base::text::Gbk("读取发票打印数据失败！");
    case PrintResult::NoPrinterDriver:
      return base::text::Gbk("请安装好打印机驱动程序！");
    case PrintResult::NoPrinter:
      return base::text::Gbk("获取打印机失败！");
    case PrintResult::RollPrinterFailed:
    case PrintResult::BadPortConfig:
      return base::text::Gbk("无法打印，请确认微型打印机设置及连接！");
  }
  return {};
}

PrintResult ReadStagedInvoice(TDm_Tax& dm, StagedInvoice& invoice) {
  const int rc = InvoiceStore(dm).ReadTempInvoice(invoice.head, invoice.lines);
  if (rc < 0) return PrintResult::DataError;
  return rc == 0 ? PrintResult::NoStagedInvoice : PrintResult::Ok;
}

std::string FormatPrintMoney(int format, int width, int64_t amountFen, int moneyNum) {
  std::string text;
  switch (format) {
    case 0:
      text = FenText(amountFen);
      break;
    case 1: {
      // Whole fen are the digits of the boxes; from the stored integer they
      // come exact, where yuan times 100 in floating point may not.
      const uint64_t magnitude =
          amountFen < 0 ? 0 - static_cast<uint64_t>(amountFen) : static_cast<uint64_t>(amountFen);
      const std::string digits = (amountFen < 0 ? "-" : "") + PadStr(std::to_string(magnitude), "0", "L", moneyNum);
      for (char c : digits) {
        text += c;
        text += ' ';
      }
      break;
    }
    case 2:
      text = base::text::Gbk("￥") + FenText(amountFen);
      break;
    case 3:
      text = FenText(amountFen) + base::text::Gbk("元");
      break;
    default:
      break;
  }
  // PadStr trims: the blank after the last box digit goes before the value.
  return PadStr(text, " ", "L", width);
}

std::string FormatPrintDate(int format, std::string_view iso, int dateStringNum) {
  if (!DigitsAt(iso, 0, 4) || iso.size() < 10 || iso[4] != '-' || !DigitsAt(iso, 5, 2) || iso[7] != '-' ||
      !DigitsAt(iso, 8, 2)) {
    return {};
  }
  const std::string year(iso.substr(0, 4)), month(iso.substr(5, 2)), day(iso.substr(8, 2));
  switch (format) {
    case 0:
      return year + "/" + month + "/" + day;
    case 1: {
      const std::string gap(dateStringNum > 0 ? static_cast<size_t>(dateStringNum) : 0, ' ');
      return year + gap + month + gap + day + gap;
    }
    case 2:
      return year + base::text::Gbk("年") + month + base::text::Gbk("月") + day + base::text::Gbk("日");
    case 3: {
      std::string hm = "00:00";
      if (iso.size() >= 16 && DigitsAt(iso, 11, 2) && DigitsAt(iso, 14, 2)) hm = std::string(iso.substr(11, 5));
      return year + "/" + month + "/" + day + " " + hm;
    }
    default:
      return {};
  }
}

std::string CutToWidth(std::string_view textGbk, int width) {
  std::string rest(textGbk);
  if (width <= 0) return rest;
  std::string head;
  TakeHeadWithin(width, rest, head);
  return head;
}

FittedText FitToField(std::string_view textGbk, int widthBytes, double fontSize, double bandMm) {
  FittedText fitted;
  fitted.fontSize = fontSize;
  const size_t n = textGbk.size();
  if (widthBytes <= 0 || n <= static_cast<size_t>(widthBytes) || fontSize <= 0) {
    fitted.lines.emplace_back(textGbk);
    return fitted;
  }
  // A size the print setup put below the smallest one is the item's own:
  // it is never enlarged.
  const double smallest = std::min(fontSize, kSmallestPrintPoints);
  // The lines of the value at `size`: whole characters, each within the
  // bytes the field's width holds at that size, no more of them than the
  // band stacks (one at least).
  auto linesAt = [&](double size, std::vector<std::string>& lines) {
    const int perLine = std::max(2, static_cast<int>(std::floor(widthBytes * fontSize / size + 1e-6)));
    const size_t fitting =
        std::max<size_t>(1, static_cast<size_t>(std::floor(bandMm / (size * kPrintLineMmPerPoint) + 1e-9)));
    lines.clear();
    std::string rest(textGbk);
    while (!rest.empty() && lines.size() < fitting) {
      std::string head;
      TakeHeadWithin(perLine, rest, head);
      if (head.empty()) break;
      lines.push_back(std::move(head));
    }
    return rest.empty();
  };
  // The largest size, down in tenths of a point, at which the lines hold
  // every byte; the lines are counted afresh at each size, the smallest
  // included.
  const int largestTenths = static_cast<int>(std::floor(fontSize * 10 + 1e-6));
  const int smallestTenths = static_cast<int>(std::ceil(smallest * 10 - 1e-6));
  for (int tenths = largestTenths; tenths >= smallestTenths; --tenths) {
    const double size = tenths == largestTenths ? fontSize : tenths / 10.0;
    if (linesAt(size, fitted.lines)) {
      fitted.fontSize = size;
      return fitted;
    }
  }
  // Not even the smallest size holds it: what fits there prints, the rest
  // is cut, and the caller is told.
  fitted.fontSize = smallest;
  fitted.isWhole = linesAt(smallest, fitted.lines);
  return fitted;
}

FittedText FitItemValue(const PrintItemRow& row, int rowHeightMm, std::string value) {
  const double size = row.FontSize.value_or(10);
  if (!row.IsLeft) {
    FittedText fitted;
    fitted.fontSize = size;
    fitted.lines.push_back(TrimBlanks(value));
    return fitted;
  }
  // A line item has its row's height; a header item the height of its own
  // line, which the items below it leave free.
  const bool hasRowBand = row.isDetail && rowHeightMm > 0;
  const double bandMm = hasRowBand ? rowHeightMm : size * kPrintLineMmPerPoint;
  // Blanks after a left-aligned value print as nothing: they never make it
  // longer than its field.
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return FitToField(value, RoundInt(row.FieldWidth), size, bandMm);
}

PrintResult ReadPaperItems(TDm_Tax& dm, int tradeType, PaperItems& items) {
  items = {};
  PageRow page;
  const PrintResult result = ReadPageRow(dm.ADOConnect(), tradeType, page);
  if (result != PrintResult::Ok) return result;
  items.rowHeightMm = page.rowHeight;
  PrintLayoutStore store(dm.ADOConnect());
  if (store.ListPrintedItems(tradeType, false, items.header) < 0 ||
      store.ListPrintedItems(tradeType, true, items.lines) < 0) {
    items = {};
    return PrintResult::DataError;
  }
  return PrintResult::Ok;
}

const PrintItemRow* PaperItems::Find(std::string_view field) const {
  for (const std::vector<PrintItemRow>* rows : {&header, &lines}) {
    for (const PrintItemRow& row : *rows) {
      if (row.FieldName == field) return &row;
    }
  }
  return nullptr;
}

PrintResult LayoutInvoiceItems(TDm_Tax& dm, int tradeType, const PageJobOptions& options, PageLayout& layout) {
  db::RowSet rows;
  PageRow page;
  // The layout is checked before the invoice: without one nothing is read.
  PrintResult result = ReadPageRow(dm.ADOConnect(), tradeType, page);
  if (result != PrintResult::Ok) return result;
  StagedInvoice invoice;
  result = ReadStagedInvoice(dm, invoice);
  if (result != PrintResult::Ok) return result;
  return LayoutInvoiceItems(dm, tradeType, options, invoice, layout);
}

PrintResult LayoutInvoiceItems(TDm_Tax& dm, int tradeType, const PageJobOptions& options, const StagedInvoice& invoice,
                               PageLayout& layout) {
  layout = {};
  PageRow page;
  PrintResult result = ReadPageRow(dm.ADOConnect(), tradeType, page);
  if (result != PrintResult::Ok) return result;
  if (invoice.head.RowCount() == 0) return PrintResult::NoStagedInvoice;
  layout.pageLengthMm = page.pageLength;
  layout.pageWidthMm = page.pageWidth;

  std::vector<PrintItemRow> items;
  // Items print in the order they were stored, the order the setup shows.
  PrintLayoutStore store(dm.ADOConnect());
  if (store.ListPrintedItems(tradeType, false, items) < 0) return PrintResult::DataError;
  std::string value;
  for (const PrintItemRow& row : items) {
    ItemContext item{row, page, options, tradeType};
    GetPrintFieldText(item, invoice, 0, value);
    PlaceItem(item, value, 0, layout.texts);
  }
  if (store.ListPrintedItems(tradeType, true, items) < 0) return PrintResult::DataError;
  for (size_t k = 0; k < invoice.lines.RowCount(); ++k) {
    for (const PrintItemRow& row : items) {
      ItemContext item{row, page, options, tradeType};
      if (!GetPrintFieldText(item, invoice, k, value)) {
        layout.texts.clear();
        return PrintResult::UnknownField;
      }
      PlaceItem(item, value, static_cast<double>(page.rowHeight) * static_cast<double>(k), layout.texts);
    }
  }
  return PrintResult::Ok;
}

PrintResult ReadLayoutPaper(TDm_Tax& dm, int tradeType, double& pageLengthMm, double& pageWidthMm) {
  PageRow page;
  const PrintResult result = ReadPageRow(dm.ADOConnect(), tradeType, page);
  if (result != PrintResult::Ok) return result;
  pageLengthMm = page.pageLength;
  pageWidthMm = page.pageWidth;
  return PrintResult::Ok;
}

int PaperTenthsMm(double mm) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double tenths = std::nearbyint(mm * 10);
  std::fesetround(saved);
  return static_cast<int>(tenths);
}

int MmToDevice(double mm, double dpi, int offsetPixels) {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double scaled = std::nearbyint(mm * dpi * 10000 / 25.4);
  const double pixels = std::nearbyint(scaled / 10000);
  std::fesetround(saved);
  return static_cast<int>(pixels) - offsetPixels;
}

}  // namespace desk
