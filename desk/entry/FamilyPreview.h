#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/SessionState.h"
#include "data/StagedFamilyRows.h"
#include "issue/IssueSequence.h"
#include "issue/PreviewTexts.h"

namespace desk::db {
class Dataset;
}

// The previews of the purchase, export-goods, motor-vehicle and used-car
// invoices share one engine: each family is a description (its form, the
// labels on its paper picture and where they lie) and two fillers (the
// invoice about to be issued, and the staged invoice with the texts the page
// layout prints). Everything here is without Qt; the form only places the
// labels and shows the texts. Texts are GBK; byte counts are GBK bytes.
namespace desk {

enum class PreviewFamily { Purchase, ExportGoods, MotorVehicle, UsedCar };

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
};

struct PreviewFamilyDesc {
  PreviewFamily family;
  int tradeType;
  std::string formClass;   // "TFrm_ServPreviewZMSG"
  std::string objectName;  // "Frm_ServPreviewZMSG"
  std::string paperTitle;  // UTF-8, the printed title of the blank form
  int lineCount;           // item lines of the paper form; 0: one vehicle in single labels
  int columns;             // grid columns of the paper picture
  std::vector<PreviewCell> cells;
};

const PreviewFamilyDesc& FamilyDesc(PreviewFamily family);
// The family that previews an invoice of `tradeType` (4 to 7).
std::optional<PreviewFamily> FamilyOfTradeType(int tradeType);

// Label name -> text (GBK).
using LabelTexts = std::map<std::string, std::string>;

// The invoice about to be issued, as the sequence built it, with the
// taxpayer's and the collector's values of the session.
LabelTexts ConfirmTexts(PreviewFamily family, const SessionState& state, const IssuedInvoice& invoice,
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
StagedTexts StagedInvoiceTexts(PreviewFamily family, const StagedFamilyInvoice& staged, const SessionState& state,
                               const TaxpayerRow& taxpayer, bool isNumPriceSwapped);

class TDm_Tax;
// The staged invoice's texts for its family, with the columns the page
// layout prints written into the staged row: what the print-stage preview
// shows as `labels` is what its page prints. kDbOk, or the failed read's or
// write's status.
int StageFamilyTexts(TDm_Tax& dm, PreviewFamily family, const SessionState& state, bool isNumPriceSwapped,
                     LabelTexts& labels);

// The motor-vehicle price without VAT and the VAT of a total including tax,
// in fen, the price rounded half up once and the VAT the rest, so the two
// always add up to the total.
std::pair<int64_t, int64_t> SplitLevy(int64_t totalFen, const Decimal& levyRatePercent);

}  // namespace desk
