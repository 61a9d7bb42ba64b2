/*
 * Builds the motor-vehicle invoice form, splits its total into price and VAT, and moves the boxes'
 * text into the issue record. LoadVehicleLists fills the drop-downs, the seller boxes and the
 * rate; from then on, typing a rate reruns CalcFamilyTotals. On issue, FillFamilyFields builds the
 * record and keeps its split and rate text in m_split and m_rateText, which PrintColumns reads
 * later, so it has to run first. FillFromOriginal is the other way in: it loads a stored invoice
 * into the same boxes for a credit. Widgets hold Unicode while records and lists hold GBK, so text
 * is converted at every crossing.
 */
#include "entry/vehicle/ui/FrmServInvZMJDC.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "core/SessionState.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "entry/FamilyPreview.h"
#include "entry/FieldText.h"
#include "entry/InvoiceLines.h"
#include "entry/vehicle/VehicleColumns.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

using ui::GbkToQString;
using ui::QStringToGbk;
using ui::U;

namespace {

// The captions are UTF-8 literals, unlike the GBK text of the records, so they are decoded as
// UTF-8 here. The parent owns the label.
QLabel* Caption(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// Drops the sign so that a caller can set its own: -1300 and 1300 both give 1300, and "-" in front
// then yields exactly one minus.
int64_t Magnitude(int64_t fen) { return fen < 0 ? -fen : fen; }

}  // namespace

TFrm_ServInvZMJDC::TFrm_ServInvZMJDC(const FormServices& services, QWidget* parent)
    : TFrm_ServInvVehicle(services, VehicleEntryFamily(), "机动车销售统一发票", parent) {
  // Called here and not left to the base constructor, because virtual calls reach this class's
  // overrides only once the base part is complete.
  CreateForm();
}

// Creates the family's boxes first and places them afterwards. `row` comes in as the first free
// grid row and goes out as the next free one. Boxes such as m_edmoney1, m_lbTransMoney and
// m_edUserName are only placed here, so they must exist before this runs.
void TFrm_ServInvZMJDC::BuildFamilyControls(QGridLayout& grid, int& row) {
  m_cbGHDW = AddCombo("cbGHDW", 200);
  m_cbSFZH = AddCombo("cbSFZH", 20);
  m_cbCLLX = AddCombo("cbCLLX", 20);
  m_cbCPXH = AddCombo("cbCPXH", 30);
  m_cbCDXX = AddCombo("cbCDXX", 20);
  m_edHGZH = AddEdit("edHGZH", 20);
  m_edJKZM = AddEdit("edJKZM", 20);
  m_edSJDH = AddEdit("edSJDH", 20);
  m_edFDJHM = AddEdit("edFDJHM", 20);
  m_edCJHM = AddEdit("edCJHM", 20);
  m_edTel = AddEdit("edTel", 0);
  m_edAccount = AddEdit("edAccount", 0);
  m_edAddr = AddEdit("edAddr", 0);
  m_edBankInfo = AddEdit("edBankInfo", 0);
  m_edZSL = AddEdit("edZSL", 10);
  // Computed: a figure is shown whole, whatever its length.
  m_edZZS = AddEdit("edZZS", 0);
  m_edBHSJ = AddEdit("edBHSJ", 0);
  m_edStationNo = AddEdit("edStationNo", 0);
  m_edStationName = AddEdit("edStationName", 0);
  m_edDW = AddEdit("edDW", 10, false);
  m_edXCRS = AddEdit("edXCRS", 4, false);
  // These boxes show the taxpayer's own data and are filled by LoadVehicleLists and
  // ReadSellerBlock. SetLinesEnabled leaves them out, so unlocking the form does not make them
  // editable.
  for (QLineEdit* seller : {m_edTel, m_edAccount, m_edAddr, m_edBankInfo, m_edStationNo, m_edStationName})
    seller->setReadOnly(true);
  // The seats have no key handler: Enter stays there.
  KeepEnter(m_edXCRS);
  // A long buyer name or model can be wider than its box, so the tooltip repeats the whole text at
  // each change. The pointer is captured by value because the loop variable is gone when the
  // signal fires.
  for (QComboBox* box : {m_cbGHDW, m_cbCPXH}) {
    connect(box, &QComboBox::editTextChanged, box, [box](const QString& text) { box->setToolTip(text); });
  }
  // The price without tax and the VAT follow the rate as it is typed; a
  // rate still half typed leaves the figures as they were.
  connect(m_edZSL, &QLineEdit::textEdited, this, [this] { CalcFamilyTotals(); });
  // Each of the two handlers fills the other box from the same buyer, so name and identity number
  // stay a pair whichever is entered first.
  OnExit(m_cbGHDW, [this] { cbGHDWExit(); });
  OnExit(m_cbSFZH, [this] { cbSFZHExit(); });

  QWidget* p = m_pInv;
  // The `row++` stands in the last widget of each form line. A widget added after it lands on the
  // next line, so a new one belongs before it.
  grid.addWidget(Caption(p, "购货单位（人）"), row, 0);
  grid.addWidget(m_cbGHDW, row, 1, 1, 3);
  grid.addWidget(Caption(p, "身份证号码/组织机构代码"), row, 4);
  grid.addWidget(m_cbSFZH, row++, 5, 1, 3);
  grid.addWidget(Caption(p, "车辆类型"), row, 0);
  grid.addWidget(m_cbCLLX, row, 1);
  grid.addWidget(Caption(p, "厂牌型号"), row, 2);
  grid.addWidget(m_cbCPXH, row, 3);
  grid.addWidget(Caption(p, "产地"), row, 4);
  grid.addWidget(m_cbCDXX, row++, 5);
  grid.addWidget(Caption(p, "合格证号"), row, 0);
  grid.addWidget(m_edHGZH, row, 1);
  grid.addWidget(Caption(p, "进口证明书号"), row, 2);
  grid.addWidget(m_edJKZM, row, 3);
  grid.addWidget(Caption(p, "商检单号"), row, 4);
  grid.addWidget(m_edSJDH, row++, 5);
  grid.addWidget(Caption(p, "发动机号码"), row, 0);
  grid.addWidget(m_edFDJHM, row, 1, 1, 2);
  grid.addWidget(Caption(p, "车辆识别代号/车架号码"), row, 3);
  grid.addWidget(m_edCJHM, row++, 4, 1, 2);
  grid.addWidget(Caption(p, "价税合计"), row, 0);
  grid.addWidget(m_lbTransMoney, row, 1, 1, 3);
  grid.addWidget(Caption(p, "小写"), row, 4);
  grid.addWidget(m_edmoney1, row++, 5);
  grid.addWidget(Caption(p, "销货单位名称"), row, 0);
  grid.addWidget(m_lbCompName, row, 1, 1, 3);
  grid.addWidget(Caption(p, "电话"), row, 4);
  grid.addWidget(m_edTel, row++, 5);
  grid.addWidget(Caption(p, "纳税人识别号"), row, 0);
  grid.addWidget(m_lbTaxNo, row, 1, 1, 3);
  grid.addWidget(Caption(p, "账号"), row, 4);
  grid.addWidget(m_edAccount, row++, 5);
  grid.addWidget(Caption(p, "地址"), row, 0);
  grid.addWidget(m_edAddr, row, 1, 1, 3);
  grid.addWidget(Caption(p, "开户银行"), row, 4);
  grid.addWidget(m_edBankInfo, row++, 5);
  grid.addWidget(Caption(p, "增值税税率或征收率"), row, 0);
  // The rate box and its percent sign share one grid cell through a small row of their own,
  // without margins so that it lines up with its neighbours.
  auto* rate = new QWidget(p);
  auto* rateRow = new QHBoxLayout(rate);
  rateRow->setContentsMargins(0, 0, 0, 0);
  rateRow->addWidget(m_edZSL);
  auto* percent = Caption(p, "%");
  percent->setObjectName("Label1");
  rateRow->addWidget(percent);
  grid.addWidget(rate, row, 1);
  grid.addWidget(Caption(p, "增值税税额"), row, 2);
  grid.addWidget(m_edZZS, row, 3);
  grid.addWidget(Caption(p, "主管税务机关及代码"), row, 4);
  grid.addWidget(m_edStationName, row, 5);
  // The office number is shown in decimal: up to ten digits.
  m_edStationNo->setMinimumWidth(m_edStationNo->fontMetrics().horizontalAdvance(QString(11, '0')) + 12);
  grid.addWidget(m_edStationNo, row++, 6);
  grid.addWidget(Caption(p, "不含税价"), row, 0);
  grid.addWidget(m_edBHSJ, row, 1);
  grid.addWidget(Caption(p, "吨位"), row, 2);
  grid.addWidget(m_edDW, row, 3);
  grid.addWidget(Caption(p, "限乘人数"), row, 4);
  grid.addWidget(m_edXCRS, row++, 5);
  grid.addWidget(Caption(p, "开票人"), row, 0);
  grid.addWidget(m_edUserName, row++, 1);
}

// The sequence follows the grid line by line, except that the tax office number comes before the
// office name shown to its left.
std::vector<QWidget*> TFrm_ServInvZMJDC::TabOrder() {
  return {m_edReturnInvNo, m_edReturnNo, m_cbGHDW, m_cbSFZH,     m_cbCLLX,    m_cbCPXH,   m_cbCDXX,
          m_edHGZH,        m_edJKZM,     m_edSJDH, m_edFDJHM,    m_edCJHM,    m_edmoney1, m_lbCompName,
          m_edTel,         m_edAccount,  m_edAddr, m_edBankInfo, m_edZSL,     m_edZZS,    m_edStationNo,
          m_edStationName, m_edBHSJ,     m_edDW,   m_edXCRS,     m_edUserName};
}

// Replaces the list but keeps what the user has typed, so the lists can be reloaded while an
// invoice is being entered. Signals are blocked so that the passing states of the edit text reach
// no handler.
void TFrm_ServInvZMJDC::Refill(QComboBox* box, const std::vector<std::string>& items) {
  QSignalBlocker block(box);
  // Read before clear(), which empties the edit text along with the items.
  const QString text = box->currentText();
  box->clear();
  for (const auto& item : items) box->addItem(GbkToQString(item));
  // Adding the first item to an empty box selects it and puts it in the edit field. Deselecting
  // and then restoring the text leaves the typed words with no item chosen.
  box->setCurrentIndex(-1);
  box->setEditText(text);
}

void TFrm_ServInvZMJDC::LoadVehicleLists() {
  // An empty answer keeps the index found earlier, which FillFamilyFields puts into the record.
  if (std::string first = Flow().FirstTaxItemIndex(); !first.empty()) m_firstTaxItemIndex = std::move(first);
  EntryFlow& data = Flow();
  data.ListBuyers(m_buyers);
  // Item i of both boxes belongs to one buyer.
  std::vector<std::string> names, ids;
  // The rows are trimmed in place, not only in the lists shown, because the exit handlers compare
  // m_buyers with the box text exactly. A stored "A " would otherwise never match the "A" picked
  // from the list.
  for (auto& buyer : m_buyers) {
    buyer.UserName = base::text::TrimBlanks(buyer.UserName);
    buyer.UserID = base::text::TrimBlanks(buyer.UserID);
    names.push_back(buyer.UserName);
    ids.push_back(buyer.UserID);
  }
  Refill(m_cbGHDW, names);
  Refill(m_cbSFZH, ids);
  const struct {
    QComboBox* box;
    VehicleList list;
  } lists[] = {{m_cbCPXH, VehicleList::CPXH}, {m_cbCLLX, VehicleList::CLLX}, {m_cbCDXX, VehicleList::CDXX}};
  for (const auto& l : lists) {
    std::vector<std::string> values;
    data.ListVehicleValues(l.list, values);
    Refill(l.box, values);
  }

  std::string stationNo, stationName;
  // ReadSellerBlock fills the seller boxes before the rate is judged. With an unusable rate the
  // user gets the maintenance form, and the block is read again to pick up what was changed there.
  if (!IsStoredLevyRateUsable(ReadSellerBlock(stationNo, stationName))) {
    WarnUtf8("征收率不能小于0,请在常用信息维护内重新设置！");
    OpenForm("TFrm_AllInfo");
    // The seller block and the rate as the lists left them; the tax office
    // stays as it was.
    ReadSellerBlock(stationNo, stationName);
    return;
  }
  m_edStationNo->setText(GbkToQString(StationNoText(stationNo)));
  m_edStationName->setText(GbkToQString(base::text::TrimBlanks(stationName)));
}

// Shows the seller's data and hands the tax office back unshown, so that the caller decides
// whether to display it. The answer is the trimmed stored rate, which may be empty even though the
// box then shows 0. Setting the rate box from code does not emit textEdited, so no totals are
// recalculated here.
std::string TFrm_ServInvZMJDC::ReadSellerBlock(std::string& stationNo, std::string& stationName) {
  UserInfoRow info;
  Flow().ReadUserInfo(info);
  m_edBankInfo->setText(GbkToQString(info.Bank));
  m_edAddr->setText(GbkToQString(info.Addr));
  m_edTel->setText(GbkToQString(info.Tel));
  m_edAccount->setText(GbkToQString(info.Account));
  const std::string rate = base::text::TrimBlanks(info.ZSL);
  // An empty rate is a rate of 0, taken without a message.
  m_edZSL->setText(rate.empty() ? QString("0") : GbkToQString(rate));
  stationNo = info.Station_NO;
  stationName = info.StationName;
  return rate;
}

// Completes the identity number from the buyer's name. The first exact match wins: with rows (A,
// 1) and (A, 2), leaving the box with A puts in 1. An unknown name leaves the number as it is.
void TFrm_ServInvZMJDC::cbGHDWExit() {
  // The default name is set before the search, so a buyer stored under it brings its number too.
  if (T(m_cbGHDW->currentText()).empty()) m_cbGHDW->setEditText(U("个人"));
  const std::string buyer = QStringToGbk(m_cbGHDW->currentText());
  for (const auto& row : m_buyers) {
    if (row.UserName == buyer) {
      m_cbSFZH->setEditText(GbkToQString(row.UserID));
      break;
    }
  }
  m_cbGHDW->setToolTip(m_cbGHDW->currentText());
}

void TFrm_ServInvZMJDC::cbSFZHExit() {
  const std::string id = QStringToGbk(m_cbSFZH->currentText());
  // A stored buyer may have no number. Without this return an empty box would match the first such
  // row and replace the name already typed.
  if (base::text::TrimBlanks(id).empty()) return;
  for (const auto& row : m_buyers) {
    if (row.UserID == id) {
      m_cbGHDW->setEditText(GbkToQString(row.UserName));
      break;
    }
  }
  m_cbGHDW->setToolTip(m_cbGHDW->currentText());
}

// Drop-downs are disabled, while line edits become read-only so that their text can still be
// selected and copied. The amount box gets both.
void TFrm_ServInvZMJDC::SetLinesEnabled(bool isOn) {
  for (QComboBox* box : {m_cbSFZH, m_cbGHDW, m_cbCLLX, m_cbCPXH, m_cbCDXX}) box->setEnabled(isOn);
  for (QLineEdit* edit :
       {m_edHGZH, m_edJKZM, m_edSJDH, m_edFDJHM, m_edCJHM, m_edmoney1, m_edZZS, m_edBHSJ, m_edXCRS, m_edDW}) {
    edit->setReadOnly(!isOn);
  }
  m_edmoney1->setEnabled(isOn);
  // The rate of a loaded original is the original's: its credit splits the
  // price as the original did, so the rate is locked with the price.
  m_edZSL->setReadOnly(!isOn);
  ShowLockedBoxes();
}

void TFrm_ServInvZMJDC::ClearFamilyFields() {
  // The buyer's name, the rate and the seller boxes are not touched here; they keep their contents
  // for the next invoice.
  for (QComboBox* box : {m_cbSFZH, m_cbCLLX, m_cbCPXH, m_cbCDXX}) box->setEditText(QString());
  for (QLineEdit* edit : {m_edHGZH, m_edJKZM, m_edSJDH, m_edFDJHM, m_edCJHM, m_edDW}) edit->clear();
  for (QLineEdit* edit : {m_edmoney1, m_edZZS, m_edBHSJ, m_edXCRS}) edit->setText("0");
  // Reset together with the boxes, so that the previous invoice's split cannot reach the preview.
  m_split = VehicleSplit{};
}

QWidget* TFrm_ServInvZMJDC::FirstField() { return m_cbGHDW; }

// Splits the total at the rate in the box: 11300 fen at 13 percent is a price of 10000 and a VAT
// of 1300. When the rate gives no split the answer is false, and m_split and both boxes keep their
// last values.
bool TFrm_ServInvZMJDC::CalcFamilyTotals() {
  const auto split = SplitVehiclePrice(m_totalFen, QStringToGbk(m_edZSL->text()));
  if (!split) return false;
  m_split = *split;
  m_edBHSJ->setText(GbkToQString(FenText(split->priceExclFen)));
  // A red-letter VAT gets its minus from the text, not from the number, so it shows one minus
  // whichever sign vatFen has.
  m_edZZS->setText(
      GbkToQString(IsRedLetter() ? "-" + FenGeneralText(Magnitude(split->vatFen)) : FenText(split->vatFen)));
  return true;
}

// The conditions are worked out from the boxes at the moment of the call, so the list must be
// fetched anew after any edit. Each entry carries its result, its message and the object name of
// the field concerned.
std::vector<IssueCheck> TFrm_ServInvZMJDC::FamilyChecks() {
  auto check = [](QWidget* field, const QString& text, const char* message) {
    // True means the check is passed. Text made only of blanks counts as empty.
    return IssueCheck{!base::text::TrimBlanks(QStringToGbk(text)).empty(), message, field->objectName().toStdString()};
  };
  return {check(m_cbGHDW, m_cbGHDW->currentText(), "购货单位（人）不能为空！"),
          check(m_cbCLLX, m_cbCLLX->currentText(), "车辆类型不能为空！"),
          check(m_cbCPXH, m_cbCPXH->currentText(), "厂牌型号不能为空！"),
          check(m_cbCDXX, m_cbCDXX->currentText(), "产地信息不能为空！"),
          check(m_edFDJHM, m_edFDJHM->text(), "发动机号码不能为空！"),
          check(m_edCJHM, m_edCJHM->text(), "车架号码不能为空！")};
}

std::string TFrm_ServInvZMJDC::LineItemText() const { return T(m_cbCPXH->currentText()); }

// The values go in as typed, without trimming. Buyer name, model and rate are not among them.
std::string TFrm_ServInvZMJDC::FamilySale() const {
  return SaleFields({QStringToGbk(m_cbSFZH->currentText()), QStringToGbk(m_cbCLLX->currentText()),
                     QStringToGbk(m_cbCDXX->currentText()), QStringToGbk(m_edHGZH->text()),
                     QStringToGbk(m_edJKZM->text()), QStringToGbk(m_edSJDH->text()), QStringToGbk(m_edFDJHM->text()),
                     QStringToGbk(m_edCJHM->text()), QStringToGbk(m_edDW->text()), QStringToGbk(m_edXCRS->text())});
}

// Gathers the boxes, lets FillVehicleRecord judge them and takes the result over only if it is
// accepted. On refusal the message is shown and rec, m_split and m_rateText stay as they were.
bool TFrm_ServInvZMJDC::FillFamilyFields(TrecordIn& rec, IssueEnv& env) {
  VehicleFields f;
  f.Buyer = QStringToGbk(m_cbGHDW->currentText());
  f.BuyerId = QStringToGbk(m_cbSFZH->currentText());
  f.VehicleType = QStringToGbk(m_cbCLLX->currentText());
  f.Model = QStringToGbk(m_cbCPXH->currentText());
  f.Origin = QStringToGbk(m_cbCDXX->currentText());
  f.Conformity = QStringToGbk(m_edHGZH->text());
  f.ImportCert = QStringToGbk(m_edJKZM->text());
  f.Inspection = QStringToGbk(m_edSJDH->text());
  f.Engine = QStringToGbk(m_edFDJHM->text());
  f.Chassis = QStringToGbk(m_edCJHM->text());
  f.Tonnage = QStringToGbk(m_edDW->text());
  f.Seats = QStringToGbk(m_edXCRS->text());
  f.Drawer = QStringToGbk(m_edUserName->text());
  f.Price = T(m_edmoney1->text());
  f.Rate = QStringToGbk(m_edZSL->text());
  f.TaxItemIndex = m_firstTaxItemIndex;
  // The original's code and number must already be in rec, since this form has no boxes of its own
  // for them here.
  f.OldInvCode = rec.OldInvCode;
  f.OldInvNo = rec.OldInvNo;
  // Read once, so that year, month and day belong to the same date even around midnight.
  const QDate today = QDate::currentDate();
  f.Year = today.year();
  f.Month = today.month();
  f.Day = today.day();
  // A separate record, so that a refusal leaves nothing half filled in rec.
  TrecordIn vehicle;
  VehicleSplit split;
  const std::string refusal = FillVehicleRecord(f, IsRedLetter(), vehicle, &split);
  if (!refusal.empty()) {
    env.ShowMessage(base::text::GbkToUtf8(refusal));
    return false;
  }
  // The split made for the record replaces the one from typing, so the printed figures agree with
  // what is issued.
  m_split = split;
  m_rateText = base::text::TrimBlanks(vehicle.BZ);
  TakeVehicleRecord(vehicle, rec);
  rec.Memo.clear();
  // Both lists are tested because indexing an empty vector is undefined.
  if (!rec.Lines.empty() && !vehicle.Lines.empty()) rec.Lines[0].ItemNameFull = vehicle.Lines[0].ItemName;
  return true;
}

// m_rateText is set only in FillFamilyFields, so calling this earlier would print an empty or a
// previous rate.
StagedColumns TFrm_ServInvZMJDC::PrintColumns(const TrecordIn& rec, const std::string& /*compNameGbk*/) {
  return MotorVehicleColumns(m_rateText, m_split, IsRedLetter(), m_state.taxpayer, rec);
}

// Bank, address, office and rate go into the session's taxpayer data and not into the invoice.
// They replace what the session held and outlast this preview.
void TFrm_ServInvZMJDC::SetPreviewValues(IssuedInvoice& invoice) {
  TaxpayerLink& p = m_state.taxpayer;
  // A rate that cannot be read counts as 0 here and does not stop the preview.
  const std::string rate = LevyRateText(QStringToGbk(m_edZSL->text())).value_or("0");
  p.LevyRate = ParseDecimal(rate).value_or(Decimal{});
  // Passed without a sign: a VAT of -1300 fen goes in as 1300, unlike the red-letter box, which
  // shows the minus.
  invoice.PreviewTexts.VatAmount = FenGeneralText(Magnitude(m_split.vatFen));
  invoice.PreviewTexts.PriceExclTax = QStringToGbk(m_edBHSJ->text());
  p.TaxStationName = QStringToGbk(m_edStationName->text());
  p.StationNo = QStringToGbk(m_edStationNo->text());
  p.CompBank = QStringToGbk(m_edBankInfo->text());
  p.CompAddr = QStringToGbk(m_edAddr->text());
  p.CompTel = QStringToGbk(m_edTel->text());
  p.CompAccount = QStringToGbk(m_edAccount->text());
  invoice.DrawerName = QStringToGbk(m_edUserName->text());
}

// Loads a stored invoice for its credit. The vehicle boxes are filled before the split is tried,
// so after a false answer they may already hold the original's data.
bool TFrm_ServInvZMJDC::FillFromOriginal(const StoredInvoice& original) {
  StoredVehicleFields v;
  if (!Flow().FindVehicleFields(original.Inv_No, base::text::TrimBlanks(original.Invoice_NO), v)) {
    WarnUtf8("未找到原票记录，不能作退票！");
    return false;
  }
  // The stored column names do not tell what they hold: ToAddr carries the vehicle type, FromAddr
  // the model and HTNO the origin. Keep each pairing as it is when changing this block.
  m_edFDJHM->setText(GbkToQString(base::text::TrimBlanks(v.DtlString1)));
  m_edCJHM->setText(GbkToQString(base::text::TrimBlanks(v.DtlString2)));
  m_edDW->setText(GbkToQString(base::text::TrimBlanks(v.DtlString3)));
  m_edXCRS->setText(GbkToQString(base::text::TrimBlanks(v.DtlString4)));
  m_cbSFZH->setEditText(GbkToQString(base::text::TrimBlanks(v.CustomerID)));
  m_cbCLLX->setEditText(GbkToQString(base::text::TrimBlanks(v.ToAddr)));
  m_cbCPXH->setEditText(GbkToQString(base::text::TrimBlanks(v.FromAddr)));
  m_cbCDXX->setEditText(GbkToQString(base::text::TrimBlanks(v.HTNO)));
  m_edHGZH->setText(GbkToQString(base::text::TrimBlanks(v.MYFS)));
  m_edSJDH->setText(GbkToQString(base::text::TrimBlanks(v.String9)));
  m_edJKZM->setText(GbkToQString(base::text::TrimBlanks(v.String10)));
  // The original's own rate and price without tax when it carries them,
  // else the current rate over its amount.
  const auto split = OriginalVehicleSplit(v.YBFFen, v.BZ, original.Invoice_MoneyFen, QStringToGbk(m_edZSL->text()));
  if (!split) {
    WarnUtf8("金额输入错误！");
    return false;
  }
  // Setting the text from code does not emit textEdited, so CalcFamilyTotals does not run and
  // overwrite the original's figures.
  m_edZSL->setText(GbkToQString(split->rateText));
  m_state.taxpayer.LevyRate = ParseDecimal(split->rateText).value_or(Decimal{});
  // The minus is written in front of the magnitude, so 10000 and -10000 fen both show as a single
  // negative amount.
  m_edBHSJ->setText(GbkToQString("-" + FenGeneralText(Magnitude(split->priceExclFen))));
  m_edZZS->setText(GbkToQString("-" + FenGeneralText(Magnitude(split->vatFen))));
  m_split = {split->priceExclFen, split->vatFen};
  return true;
}

}  // namespace desk
