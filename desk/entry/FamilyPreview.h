#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SessionState.h"
#include "core/TradeTypeProfile.h"
#include "data/StagedFamilyRows.h"
#include "issue/IssueSequence.h"
#include "issue/PreviewTexts.h"

namespace desk::db {
class Dataset;
}

// The previews of the families with a paper picture of their own share one
// engine: each family, in its own folder, is a description (its form, the
// labels on its paper picture and where they lie) and two fillers (the
// invoice about to be issued, and the staged invoice with the texts the page
// layout prints), a FamilyPreview. Everything here is without Qt; the form
// only places the labels and shows the texts. Texts are GBK; byte counts are
// GBK bytes.
namespace desk {

// One label of the paper picture: fixed labels carry a caption (UTF-8) and
// keep it; data labels are emptied when the preview is shown. Titles are
// fixed labels whose caption the confirm stage replaces.
struct PreviewCell {
  std::string name;     // object name, empty for an anonymous caption
  std::string caption;  // UTF-8; empty for a data label
  int row = 0;
  int column = 0;
  int span = 1;
  bool isFixed = false;
  int lineNo = 0;  // 1.. for the labels of an item line
  // The item of the page layout whose value the label shows (a line item for
  // the labels of an item line); empty for a label the page prints no item of.
  std::string printField;
};

struct PreviewFamilyDesc {
  InvoiceFamily family;
  int tradeType;
  std::string formClass;   // "TFrm_ServPreviewZMSG"
  std::string objectName;  // "Frm_ServPreviewZMSG"
  std::string paperTitle;  // UTF-8, the printed title of the blank form
  int lineCount;           // item lines of the paper form; 0: one vehicle in single labels
  int columns;             // grid columns of the paper picture
  std::vector<PreviewCell> cells;
};

// The description of `family`'s paper picture; one without labels for a
// family without a preview of its own.
const PreviewFamilyDesc& FamilyDesc(InvoiceFamily family);

// Label name -> text (GBK).
using LabelTexts = std::map<std::string, std::string>;

// The invoice about to be issued, as the sequence built it, with the
// taxpayer's and the collector's values of the session.
LabelTexts ConfirmTexts(InvoiceFamily family, const SessionState& state, const IssuedInvoice& invoice,
                        bool isNumPriceSwapped);

// The staged invoice (its header and its lines in line order, as
// StagedFamilyRowsOf reads them) and the taxpayer's row: the labels and the
// texts written back into the staged header.
struct StagedTexts {
  LabelTexts labels;
  StagedColumns columns;
};
struct TaxpayerRow {
  std::string Bank;
  std::string Account;
  std::string Addr;
  std::string Tel;
};
StagedTexts StagedInvoiceTexts(InvoiceFamily family, const StagedFamilyInvoice& staged, const SessionState& state,
                               const TaxpayerRow& taxpayer, bool isNumPriceSwapped);

class TDm_Tax;
// The staged invoice's texts for its family, with the columns the page
// layout prints written into the staged row: what the print-stage preview
// shows as `labels` is what its page prints. kDbOk, or the failed read's or
// write's status.
int StageFamilyTexts(TDm_Tax& dm, InvoiceFamily family, const SessionState& state, bool isNumPriceSwapped,
                     LabelTexts& labels);

// One family's preview, defined in the family's folder and listed by the
// entry room's families (entry/Families.h).
struct FamilyPreview {
  const PreviewFamilyDesc& (*desc)();
  LabelTexts (*confirm)(const SessionState& state, const IssuedInvoice& invoice, bool isNumPriceSwapped);
  StagedTexts (*staged)(const StagedFamilyInvoice& staged, const SessionState& state, const TaxpayerRow& taxpayer,
                        bool isNumPriceSwapped);
};

// What the families' previews build theirs from.
namespace preview {

// One item of a row of the paper picture: a caption printed on the form, or a
// data label, over `span` grid columns.
struct Item {
  const char* caption;  // nullptr for a data label
  const char* name;     // nullptr for an anonymous caption
  int span = 1;
  const char* printField = nullptr;  // the page layout's item of a data label
};
Item C(const char* caption, int span = 1);
// A data label; `printField` the item of the page layout that prints its
// value, when there is one.
Item D(const char* name, int span = 1, const char* printField = nullptr);
// A caption the form keeps under a name (titles, column headings).
Item N(const char* name, const char* caption, int span = 1);

using Rows = std::initializer_list<std::initializer_list<Item>>;

// Lays the rows out one grid row each, items left to right; the item lines go
// after row `linesAfter` with the given column names (their labels show the
// line items of the page: name, unit and marks).
PreviewFamilyDesc Describe(InvoiceFamily family, int tradeType, const char* suffix, const char* paperTitle,
                           int lineCount, std::initializer_list<const char*> lineColumns, size_t linesAfter, Rows rows);

std::string MacNoOfStaged(const std::string& macNo);
// Plain bytes [from, to) of a fixed-width packing; what lies beyond the text
// is empty.
std::string Slice(const std::string& text, size_t from, size_t to);
// A name over two labels: the first `first` bytes, then `second` more (one
// more each where a character would be cut); the rest is not shown.
std::pair<std::string, std::string> TwoLines(std::string text, size_t first, size_t second);
// "YYYY/MM/DD" of a date text in either order of separators ("2026/12/05",
// "2026-12-05 10:00:00"); empty for anything else.
std::string SlashDate(const std::string& text);
int64_t Magnitude(int64_t fen);
// A signed amount as the vehicle forms show a red-letter one: "-" and the
// absolute value in shortest text.
std::string Negated(int64_t fen);

// The item lines of the paper: `isMarksPaper` for the export paper, whose
// lines carry their marks and show a quantity at the line's own decimals.
void ConfirmLines(const PreviewFamilyDesc& desc, bool isMarksPaper, const IssuedInvoice& invoice, LabelTexts& t);
void StagedLines(const PreviewFamilyDesc& desc, bool isMarksPaper, const std::vector<StagedFamilyLine>& lines,
                 LabelTexts& t);
// What the purchase and the export form show alike of the invoice about to
// be issued, and of the staged one (`customerIdRest`: the customer's number
// beyond CustomerID, as the family keeps it).
void ConfirmCommon(const SessionState& state, const IssuedInvoice& invoice, LabelTexts& t);
void StagedCommon(const StagedFamilyHead& h, const std::string& customerIdRest, LabelTexts& t);
// What the motor-vehicle and the used-car form show alike.
void ConfirmVehicleCommon(const SessionState& state, const IssuedInvoice& invoice, LabelTexts& t);
void StagedVehicleCommon(const StagedFamilyHead& h, LabelTexts& t);

}  // namespace preview

}  // namespace desk
