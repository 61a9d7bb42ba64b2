/*
 * Takes one used-car sale through the entry form and turns it into the invoice record, its print
 * columns and its preview. The controls hold the state: CollectFields copies them afresh into
 * UsedCarFields, and the checks, the record, the sale text and the preview start from that copy.
 * Leaving the buyer, seller or dealer box looks the name up and fills the boxes that belong to it,
 * while FillFromOriginal fills them from a stored invoice. ReloadMarket reads the market block,
 * which the clerk cannot type into. The controls have to be built before a list is loaded or a
 * field is read.
 */
#include "entry/usedcar/ui/FrmServInvZMESC.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "log/SendLog.h"
#include "core/ui/QtGbk.h"
#include "entry/EntryFamily.h"
#include "entry/FamilyPreview.h"
#include "entry/vehicle/VehicleRules.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::log::WriteSendLog;

namespace desk {

using ui::GbkToQString;
using ui::QStringToGbk;
using ui::U;

namespace {

// The rows of the paper invoice: each cell its printed caption and the
// control that fills it.
struct PaperCell {
  const char* caption;  // UTF-8
  const char* control;  // object name
};
// Cells left out of an initializer hold null pointers, and the layout loop takes the first null
// caption as the end of the row. Fill cells from the left, as one placed after an empty cell would
// not be shown.
struct PaperRow {
  PaperCell cells[3];
};
// Top to bottom this is the order of the grid rows. Each control name must equal the object name
// of a child of m_pInv; edmoney1, lbTransMoney, lbCompName and lbTaxNo are not made in
// BuildFamilyControls, so they must exist before it runs.
const PaperRow kPaper[] = {
    {{{"买方单位/个人", "CBMFMC1"}, {"单位代码/身份证号码", "cbSFZH1"}}},
    {{{"买方单位/个人住址", "cbMFDZ1"}, {"电话", "cbMFDH1"}}},
    {{{"卖方单位/个人", "CBMFMC2"}, {"单位代码/身份证号码", "cbSFZH2"}}},
    {{{"卖方单位/个人住址", "cbMFDZ2"}, {"电话", "cbMFDH2"}}},
    {{{"车牌照号", "edCPZH"}, {"登记证号", "edDJZH"}, {"车辆类型", "cbCLLX"}}},
    {{{"车架号/车辆识别代码", "edCJHM"}, {"厂牌型号", "cbCPXH"}, {"转入地车辆管理所名称", "cbCGS"}}},
    {{{"车价合计（大写）", "lbTransMoney"}, {"小写", "edmoney1"}}},
    {{{"经营、拍卖单位", "cbPMDW"}}},
    {{{"经营、拍卖单位地址", "edPMDZ"}, {"纳税人识别号", "edPMSFZH"}}},
    {{{"开户银行、账号", "edPMZH"}, {"电话", "edPMDH"}}},
    {{{"二手车市场", "lbCompName"}, {"纳税人识别号", "lbTaxNo"}}},
    {{{"地址", "edAddr"}, {"电话", "edTel"}}},
    {{{"开户银行、账号", "edBankInfo"}}},
    {{{"备注", "edRemark"}}},
};
// Three caption and value pairs take columns 0 to 5; the last value of a row runs on to column 7.
constexpr int kGridColumns = 8;

}  // namespace

TFrm_ServInvZMESC::TFrm_ServInvZMESC(const FormServices& services, QWidget* parent)
    : TFrm_ServInvVehicle(services, UsedCarEntryFamily(), "二手车销售统一发票", parent) {
  // Called here and not from the base constructor: virtual calls made there would miss this
  // class's overrides, and the nullptr initializers of the control pointers would run afterwards
  // and wipe them.
  CreateForm();
}

QLineEdit* TFrm_ServInvZMESC::Edit(const char* name, int maxBytes) {
  QLineEdit* edit = AddEdit(name, maxBytes, false);
  // QLineEdit cuts even a setText at its maxLength, which counts characters and not GBK bytes. The
  // wide limit lets long list values and stored values in whole.
  edit->setMaxLength(32767);
  return edit;
}

QComboBox* TFrm_ServInvZMESC::Combo(const char* name, int maxBytes) {
  QComboBox* box = AddCombo(name, maxBytes);
  // Needs an editable box, since lineEdit() is null on any other.
  box->lineEdit()->setMaxLength(32767);
  return box;
}

// Works in three dependent steps: make the controls, place them by name from kPaper, connect their
// handlers. On entry row is the first free grid row, on return the one after the last row used.
void TFrm_ServInvZMESC::BuildFamilyControls(QGridLayout& grid, int& row) {
  // Created in the order Enter follows.
  m_CBMFMC1 = Combo("CBMFMC1", 58);
  m_cbSFZH1 = Edit("cbSFZH1", 20);
  m_cbMFDZ1 = Edit("cbMFDZ1", 60);
  m_cbMFDH1 = Edit("cbMFDH1", 40);
  m_CBMFMC2 = Combo("CBMFMC2", 40);
  m_cbSFZH2 = Edit("cbSFZH2", 20);
  m_cbMFDZ2 = Edit("cbMFDZ2", 60);
  m_cbMFDH2 = Edit("cbMFDH2", 20);
  m_edCPZH = Edit("edCPZH", 20);
  m_edDJZH = Edit("edDJZH", 20);
  m_cbCLLX = Combo("cbCLLX", 20);
  m_edCJHM = Edit("edCJHM", 20);
  m_cbCPXH = Combo("cbCPXH", 30);
  m_cbCGS = Combo("cbCGS", 20);
  m_cbPMDW = Combo("cbPMDW", 60);
  m_edPMDZ = Edit("edPMDZ", 40);
  m_edPMSFZH = Edit("edPMSFZH", 20);
  m_edPMZH = Edit("edPMZH", 50);
  m_edPMDH = Edit("edPMDH", 20);
  m_edAddr = Edit("edAddr", 0);
  m_edBankInfo = Edit("edBankInfo", 0);
  m_edTel = Edit("edTel", 0);
  // These show the taxpayer's own data, so they change through ReloadMarket and not by typing;
  // SetLinesEnabled leaves them alone for the same reason.
  for (QLineEdit* e : {m_edAddr, m_edBankInfo, m_edTel}) e->setReadOnly(true);
  m_edRemark = Edit("edRemark", 80);

  // The three value columns share the width the captions leave, so that the
  // third (vehicle type, vehicle office) shows its values whole too.
  for (int column : {1, 3, 5}) grid.setColumnStretch(column, 1);
  for (const PaperRow& r : kPaper) {
    int cells = 0;
    while (cells < 3 && r.cells[cells].caption != nullptr) ++cells;
    for (int c = 0; c < cells; ++c) {
      auto* caption = new QLabel(U(r.cells[c].caption), m_pInv);
      // The lookup goes by object name, so a name in kPaper that differs from the one given to
      // Edit or Combo yields a null pointer here.
      auto* control = m_pInv->findChild<QWidget*>(r.cells[c].control);
      grid.addWidget(caption, row, 2 * c);
      // The last cell of a row reaches the paper's right edge.
      const int span = c == cells - 1 ? kGridColumns - 2 * c - 1 : 1;
      // A lone cell starts at column 1 and spans 7; the second of two starts at 3 and spans 5; the
      // third of three starts at 5 and spans 3. Each ends at column 7.
      grid.addWidget(control, row, 2 * c + 1, 1, span);
    }
    ++row;
  }

  OnExit(m_CBMFMC1, [this] { CBMFMC1Exit(); });
  OnExit(m_CBMFMC2, [this] { CBMFMC2Exit(); });
  OnExit(m_cbPMDW, [this] { cbPMDWExit(); });
  // These texts can be longer than their boxes, so the tooltip follows every change, whether typed
  // or set by code.
  for (QComboBox* box : {m_CBMFMC1, m_CBMFMC2, m_cbCPXH}) {
    connect(box, &QComboBox::editTextChanged, this, [this, box] { cbCPXHChange(box); });
  }
}

// A control added to the form needs its place here as well as in kPaper. The price box comes
// between the vehicle and the dealer fields.
std::vector<QWidget*> TFrm_ServInvZMESC::TabOrder() {
  return {m_edReturnInvNo, m_edReturnNo, m_CBMFMC1,  m_cbSFZH1,    m_cbMFDZ1, m_cbMFDH1,  m_CBMFMC2,
          m_cbSFZH2,       m_cbMFDZ2,    m_cbMFDH2,  m_edCPZH,     m_edDJZH,  m_cbCLLX,   m_edCJHM,
          m_cbCPXH,        m_cbCGS,      m_edmoney1, m_cbPMDW,     m_edPMDZ,  m_edPMSFZH, m_edPMZH,
          m_edPMDH,        m_lbCompName, m_edAddr,   m_edBankInfo, m_edTel,   m_edRemark, m_edUserName};
}

void TFrm_ServInvZMESC::FillCombo(QComboBox* box, const std::vector<std::string>& texts) {
  // clear() also empties the edit line, and the first item added to an empty box becomes its
  // current text. Saving the text and putting it back last keeps the clerk's entry through a
  // reload.
  const QString kept = box->currentText();
  box->clear();
  for (const std::string& t : texts) box->addItem(GbkToQString(t));
  box->setEditText(kept);
}

void TFrm_ServInvZMESC::LoadVehicleLists() {
  // An empty answer keeps the index from an earlier load instead of erasing it.
  if (std::string first = Flow().FirstTaxItemIndex(); !first.empty()) m_firstTaxItemIndex = std::move(first);
  EntryFlow& data = Flow();
  std::vector<BuyerRow> rows;
  data.ListBuyers(rows);
  std::vector<std::string> names;
  for (const BuyerRow& b : rows) names.push_back(base::text::TrimBlanks(b.UserName));
  // Buyer and seller are offered the same customer list, and both exit handlers look names up in
  // it through FindBuyer.
  FillCombo(m_CBMFMC1, names);
  FillCombo(m_CBMFMC2, names);
  std::vector<std::string> texts;
  data.DealerNames(texts);
  FillCombo(m_cbPMDW, texts);
  data.ListVehicleValues(VehicleList::CPXH, texts);
  FillCombo(m_cbCPXH, texts);
  data.ListVehicleValues(VehicleList::CLLX, texts);
  FillCombo(m_cbCLLX, texts);
  data.ListVehicleValues(VehicleList::CGS, texts);
  FillCombo(m_cbCGS, texts);
  ReloadMarket();
}

void TFrm_ServInvZMESC::ReloadMarket() {
  UserInfoRow row;
  // Without a row the block keeps what it showed before.
  if (Flow().ReadUserInfo(row) <= 0) return;
  const UsedCarMarket market = UsedCarMarketFrom(row.Bank, row.Account, row.Addr, row.Tel);
  m_edBankInfo->setText(GbkToQString(market.BankInfo));
  m_edAddr->setText(GbkToQString(market.Addr));
  m_edTel->setText(GbkToQString(market.Tel));
}

// Reads the boxes and not the table, so the preview carries the same market block the clerk sees.
UsedCarMarket TFrm_ServInvZMESC::Market() const {
  return {QStringToGbk(m_edBankInfo->text()), QStringToGbk(m_edAddr->text()), QStringToGbk(m_edTel->text())};
}

// The name is first passed through UsedCarBuyerOnExit and written back, so the lookup, the box and
// the later record use one spelling. An unknown buyer leaves the typed number, address and
// telephone as they are.
void TFrm_ServInvZMESC::CBMFMC1Exit() {
  const std::string buyer = UsedCarBuyerOnExit(QStringToGbk(m_CBMFMC1->currentText()));
  m_CBMFMC1->setEditText(GbkToQString(buyer));
  BuyerRow row;
  if (Flow().FindBuyer(buyer, row) > 0) {
    m_cbSFZH1->setText(GbkToQString(row.UserID));
    m_cbMFDZ1->setText(GbkToQString(row.String1));
    m_cbMFDH1->setText(GbkToQString(row.String2));
  }
  m_CBMFMC1->setToolTip(m_CBMFMC1->currentText());
}

// Looks the seller up by the text just as it stands in the box; on a miss nothing is overwritten.
void TFrm_ServInvZMESC::CBMFMC2Exit() {
  BuyerRow row;
  if (Flow().FindBuyer(QStringToGbk(m_CBMFMC2->currentText()), row) > 0) {
    m_cbSFZH2->setText(GbkToQString(row.UserID));
    m_cbMFDZ2->setText(GbkToQString(row.String1));
    m_cbMFDH2->setText(GbkToQString(row.String2));
  }
}

// Fills four of the memo's columns from the dealer's row, and leaves them alone when the dealer is
// unknown.
void TFrm_ServInvZMESC::cbPMDWExit() {
  DealerRow row;
  if (Flow().FindDealer(QStringToGbk(m_cbPMDW->currentText()), row) > 0) {
    m_edPMDZ->setText(GbkToQString(row.UserADDr));
    m_edPMSFZH->setText(GbkToQString(row.UserID));
    m_edPMZH->setText(GbkToQString(row.UserZH));
    m_edPMDH->setText(GbkToQString(row.UserDH));
  }
}

void TFrm_ServInvZMESC::cbCPXHChange(QComboBox* box) { box->setToolTip(box->currentText()); }

// Locks in two ways: the first group is disabled, while the second turns read-only, so that its
// text can still be selected and copied. The price box gets both.
void TFrm_ServInvZMESC::SetLinesEnabled(bool isOn) {
  for (QWidget* w : std::initializer_list<QWidget*>{m_CBMFMC1, m_CBMFMC2, m_cbCLLX, m_cbCPXH, m_cbCGS, m_cbPMDW,
                                                    m_edPMZH, m_edRemark, m_edPMDZ, m_edPMSFZH, m_edPMDH}) {
    w->setEnabled(isOn);
  }
  for (QLineEdit* e :
       {m_cbMFDZ1, m_cbMFDH1, m_cbMFDZ2, m_cbMFDH2, m_cbSFZH1, m_cbSFZH2, m_edCPZH, m_edDJZH, m_edCJHM, m_edmoney1}) {
    e->setReadOnly(!isOn);
  }
  m_edmoney1->setEnabled(isOn);
  // Comes last, once every box has its new state.
  ShowLockedBoxes();
}

// Leaves the buyer's name, the price and the market block untouched. The combo boxes lose only
// their text and keep their lists.
void TFrm_ServInvZMESC::ClearFamilyFields() {
  m_CBMFMC2->setEditText(QString());
  for (QLineEdit* e : {m_cbMFDZ1, m_cbMFDH1, m_cbMFDZ2, m_cbMFDH2, m_cbSFZH1, m_cbSFZH2, m_edCPZH, m_edDJZH, m_edCJHM,
                       m_edPMZH, m_edRemark, m_edPMDZ, m_edPMSFZH, m_edPMDH}) {
    e->clear();
  }
  for (QComboBox* b : {m_cbCLLX, m_cbCPXH, m_cbCGS, m_cbPMDW}) b->setEditText(QString());
}

QWidget* TFrm_ServInvZMESC::FirstField() { return m_CBMFMC1; }

UsedCarFields TFrm_ServInvZMESC::CollectFields() const {
  UsedCarFields f;
  f.Buyer = QStringToGbk(m_CBMFMC1->currentText());
  f.BuyerId = QStringToGbk(m_cbSFZH1->text());
  f.BuyerAddress = QStringToGbk(m_cbMFDZ1->text());
  f.BuyerTelephone = QStringToGbk(m_cbMFDH1->text());
  f.Seller = QStringToGbk(m_CBMFMC2->currentText());
  f.SellerId = QStringToGbk(m_cbSFZH2->text());
  f.SellerAddress = QStringToGbk(m_cbMFDZ2->text());
  f.SellerTelephone = QStringToGbk(m_cbMFDH2->text());
  f.Plate = QStringToGbk(m_edCPZH->text());
  f.Registration = QStringToGbk(m_edDJZH->text());
  f.VehicleType = QStringToGbk(m_cbCLLX->currentText());
  f.Frame = QStringToGbk(m_edCJHM->text());
  f.Model = QStringToGbk(m_cbCPXH->currentText());
  f.Office = QStringToGbk(m_cbCGS->currentText());
  // The order is fixed: remark, dealer, then the dealer's address, taxpayer number, account and
  // telephone. FillFromOriginal reads the same positions 0 to 5 back, so change both together.
  f.Memo = {QStringToGbk(m_edRemark->text()), QStringToGbk(m_cbPMDW->currentText()), QStringToGbk(m_edPMDZ->text()),
            QStringToGbk(m_edPMSFZH->text()), QStringToGbk(m_edPMZH->text()),        QStringToGbk(m_edPMDH->text())};
  f.Drawer = QStringToGbk(m_edUserName->text());
  f.Price = QStringToGbk(m_edmoney1->text());
  f.TaxItemIndex = m_firstTaxItemIndex;
  f.OldInvCode = base::text::TrimBlanks(QStringToGbk(m_edReturnInvNo->text()));
  f.OldInvNo = QStringToGbk(m_edReturnNo->text());
  // The date is the computer's at the moment of the call, not one the clerk enters.
  const QDate today = QDate::currentDate();
  f.Year = today.year();
  f.Month = today.month();
  f.Day = today.day();
  return f;
}

std::vector<IssueCheck> TFrm_ServInvZMESC::FamilyChecks() {
  std::vector<IssueCheck> checks;
  // The market address goes in as a separate argument because UsedCarFields has no place for it.
  // Each check names the control to go to, and FocusControl treats edAddr specially.
  for (const UsedCarCheck& c : UsedCarChecks(CollectFields(), QStringToGbk(m_edAddr->text())))
    checks.push_back({c.passes, c.message, c.focusControl});
  return checks;
}

std::string TFrm_ServInvZMESC::LineItemText() const { return QStringToGbk(m_edCPZH->text()); }

std::string TFrm_ServInvZMESC::FamilySale() const {
  // The clerk's boxes of one used car; the day it is issued on is no part
  // of the sale.
  const UsedCarFields f = CollectFields();
  // The position in this list tells one field from another, so empty boxes stay in as empty texts.
  // Price, drawer, tax item and the old invoice's numbers are not among them.
  std::vector<std::string> fields = {
      f.Buyer,           f.BuyerId, f.BuyerAddress, f.BuyerTelephone, f.Seller, f.SellerId, f.SellerAddress,
      f.SellerTelephone, f.Plate,   f.Registration, f.VehicleType,    f.Frame,  f.Model,    f.Office};
  fields.insert(fields.end(), std::begin(f.Memo), std::end(f.Memo));
  return SaleFields(fields);
}

bool TFrm_ServInvZMESC::FillFamilyFields(TrecordIn& rec, IssueEnv& env) {
  // Built apart from rec, so a refusal returns with rec unchanged.
  TrecordIn used;
  const std::string refusal = FillUsedCarRecord(CollectFields(), IsRedLetter(), used);
  if (!refusal.empty()) {
    env.ShowMessage(base::text::GbkToUtf8(refusal));
    return false;
  }
  // The used-car header over the general one; the line's amounts stay those
  // the sequence computed from the same price.
  TakeVehicleRecord(used, rec);
  // TakeVehicleRecord does not copy the memo, the drawer or the line's full name, so they are
  // taken over here.
  rec.Memo = used.Memo;
  rec.UserName = used.UserName;
  if (!rec.Lines.empty() && !used.Lines.empty()) rec.Lines[0].ItemNameFull = used.Lines[0].ItemNameFull;
  return true;
}

bool TFrm_ServInvZMESC::FillFromOriginal(const StoredInvoice& original) {
  StoredVehicleFields stored;
  // Returns before any control is touched, so a missing original leaves the form as it was. The
  // buyer's name and the price are not filled by this method.
  if (!Flow().FindVehicleFields(original.Inv_No, original.Invoice_NO, stored)) return false;
  const UsedCarOriginal o = UsedCarFromOriginal(stored, original.Inv_No, original.Invoice_NO);
  const UsedCarFields& f = o.fields;
  m_cbSFZH1->setText(GbkToQString(f.BuyerId));
  m_cbMFDZ1->setText(GbkToQString(f.BuyerAddress));
  m_cbMFDH1->setText(GbkToQString(f.BuyerTelephone));
  m_CBMFMC2->setEditText(GbkToQString(f.Seller));
  m_cbMFDZ2->setText(GbkToQString(f.SellerAddress));
  m_cbMFDH2->setText(GbkToQString(f.SellerTelephone));
  m_cbSFZH2->setText(GbkToQString(f.SellerId));
  m_lbTaxNo->setText(GbkToQString(o.TaxNo));
  m_lbCompName->setText(GbkToQString(o.CompName));
  // The memo's columns as stored, each in its own field.
  m_edRemark->setText(GbkToQString(f.Memo[0]));
  m_cbPMDW->setEditText(GbkToQString(f.Memo[1]));
  m_edPMDZ->setText(GbkToQString(f.Memo[2]));
  m_edPMSFZH->setText(GbkToQString(f.Memo[3]));
  m_edPMZH->setText(GbkToQString(f.Memo[4]));
  m_edPMDH->setText(GbkToQString(f.Memo[5]));
  m_edCPZH->setText(GbkToQString(f.Plate));
  m_edDJZH->setText(GbkToQString(f.Registration));
  m_edCJHM->setText(GbkToQString(f.Frame));
  m_cbCLLX->setEditText(GbkToQString(f.VehicleType));
  m_cbCPXH->setEditText(GbkToQString(f.Model));
  m_cbCGS->setEditText(GbkToQString(f.Office));
  return true;
}

void TFrm_ServInvZMESC::AskingServerFor(const std::string& paddedCode, const std::string& numberText) {
  // The buyer box names the invoice sought; the other inputs stay as they
  // are, and the send log notes that the collector did not hold it.
  BuyerBox()->setEditText(GbkToQString(base::text::PadStr(paddedCode, "0", "L", 20) + " " + numberText));
  // SetLinesEnabled(true) opens the box again.
  BuyerBox()->setEnabled(false);
  WriteSendLog(base::text::Gbk("未从采集器找到记录"));
}

// The address box is read-only, so putting the cursor there would not let the clerk cure a missing
// address.
void TFrm_ServInvZMESC::FocusControl(const std::string& objectName) {
  if (objectName == "edAddr") {
    // The market's data are kept in the common information lists: they
    // open, and the market block is read again for the next press.
    OpenForm("TFrm_AllInfo");
    ReloadMarket();
    return;
  }
  TFrm_ServInvVehicle::FocusControl(objectName);
}

StagedColumns TFrm_ServInvZMESC::PrintColumns(const TrecordIn& rec, const std::string& compNameGbk) {
  return UsedCarPrintColumns(rec, compNameGbk, m_state.taxpayer);
}

// Takes the fields and the market from the controls, so it has to run while the form still shows
// the sale in the record.
void TFrm_ServInvZMESC::SetPreviewValues(IssuedInvoice& invoice) {
  SetUsedCarSessionValues(invoice.Record, CollectFields(), Market(), m_state, invoice);
}

}  // namespace desk
