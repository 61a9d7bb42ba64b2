#include "entry/exportgoods/ui/FrmServInvZMHW.h"

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

#include "core/SessionState.h"
#include "core/SystemClock.h"
#include "config/Settings.h"
#include "core/ui/GbkValidator.h"
#include "core/ui/QtGbk.h"
#include "entry/FamilyPreview.h"
#include "issue/GbkLimit.h"
#include "issue/IssueSequence.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::GbkToQString;
using ui::QStringToGbk;
using ui::U;

// The day of a date-time value (days since 30 December 1899).
QDate DayOf(TDateTime value) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(value))); }

// Limits of the export header's edits, in GBK bytes.
constexpr size_t kFromBytes = 40;
constexpr size_t kToBytes = 40;
constexpr size_t kContractBytes = 20;
constexpr size_t kTermsBytes = 16;
constexpr int kFreightChars = 12;
constexpr int kLines = 4;

QLineEdit* HeaderEdit(QWidget* parent, const char* name, size_t limitBytes) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMaxLength(static_cast<int>(limitBytes));
  edit->setValidator(new GbkValidator(edit, limitBytes));
  return edit;
}

// A caption of two lines, Chinese above English, in the cell the first one
// holds in the grid.
QLabel* StackCaption(QGridLayout& grid, QLabel& top, const char* englishName, const char* english) {
  int row = 0, column = 0, rows = 0, columns = 0;
  grid.getItemPosition(grid.indexOf(&top), &row, &column, &rows, &columns);
  grid.removeWidget(&top);
  auto* cell = new QWidget(top.parentWidget());
  auto* stack = new QVBoxLayout(cell);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(0);
  auto* below = new QLabel(U(english), cell);
  if (*englishName) below->setObjectName(englishName);
  top.setParent(cell);
  stack->addWidget(&top);
  stack->addWidget(below);
  grid.addWidget(cell, row, column, rows, columns);
  return below;
}

}  // namespace

TFrm_ServInvZMHW::TFrm_ServInvZMHW(const FormServices& services, QWidget* parent)
    : TFrm_ServInvZMTY(services, ExportGoodsEntryFamily(), parent),
      m_stateHw(*services.State),
      m_dataRoot(services.DataRoot),
      m_clock(ClockOrHost(services.Clock)) {
  m_edRemark1 = findChild<QLineEdit*>("edRemark1");
  m_edPayUser = findChild<QLineEdit*>("edPayUser");
  // One remark line on this paper.
  for (const char* name : {"edremark2", "edremark3"}) {
    if (auto* edit = findChild<QLineEdit*>(name)) {
      edit->hide();
      edit->setEnabled(false);
    }
  }
  // Four lines on this paper.
  for (int n = kLines + 1; n <= static_cast<int>(kMaxInvoiceLines); ++n) {
    for (const char* prefix : {"cbItem", "btnFind", "ednum", "edprice", "edmoney", "EDUNIT", "edProdNo", "spBtn"}) {
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(prefix) + QString::number(n))) w->hide();
    }
  }
  BuildExportHeader();
  PlaceCaptions();
  LoadFamilyLists();
  SetTabOrder();
}

void TFrm_ServInvZMHW::BuildExportHeader() {
  auto* inv = findChild<QWidget*>("PInv");
  auto* grid = qobject_cast<QGridLayout*>(inv->layout());
  auto* header = new QFrame(inv);
  header->setObjectName("PExport");
  header->setFrameShape(QFrame::StyledPanel);
  auto* g = new QGridLayout(header);
  m_edFrom = HeaderEdit(header, "edFrom", kFromBytes);
  m_edHTNo = HeaderEdit(header, "edHTNo", kContractBytes);
  m_edTo = HeaderEdit(header, "edTo", kToBytes);
  m_edMYFS = HeaderEdit(header, "edMYFS", kTermsBytes);
  m_edYBF = new QLineEdit(U("0"), header);
  m_edYBF->setObjectName("edYBF");
  m_edYBF->setMaxLength(kFreightChars);
  m_edYBF->setAlignment(Qt::AlignRight);
  m_edYBF->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*\\.?[0-9]*"), m_edYBF));
  m_cbBZ = new QComboBox(header);
  m_cbBZ->setObjectName("cbBZ");
  m_cbBZ->setMaxVisibleItems(15);
  m_edRQ = new QDateEdit(DayOf(m_clock.Now()), header);
  m_edRQ->setObjectName("edRQ");
  m_edRQ->setDisplayFormat("yyyy/MM/dd");
  m_edRQ->setCalendarPopup(true);

  const struct {
    const char* caption;
    QWidget* field;
  } cells[] = {{"装船口岸(From)", m_edFrom},
               {"合同号(S/C No)", m_edHTNo},
               {"目的地(To)", m_edTo},
               {"贸易方式(Terms of Trade)", m_edMYFS},
               {"运保费\n(Insurance and Freight)", m_edYBF},
               {"币种(Currency)", m_cbBZ},
               {"日期(Date)", m_edRQ}};
  int i = 0;
  for (const auto& cell : cells) {
    g->addWidget(new QLabel(U(cell.caption), header), i / 2, (i % 2) * 2);
    g->addWidget(cell.field, i / 2, (i % 2) * 2 + 1);
    ++i;
  }
  grid->addWidget(header, grid->rowCount(), 0, 1, grid->columnCount());

  // Long texts are read in full in their hints.
  for (QLineEdit* edit : {m_edFrom, m_edTo}) {
    connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& t) { edit->setToolTip(t); });
  }
  connect(m_edYBF, &QLineEdit::editingFinished, this, &TFrm_ServInvZMHW::edYBFExit);
}

void TFrm_ServInvZMHW::PlaceCaptions() {
  auto* inv = findChild<QWidget*>("PInv");
  auto* grid = qobject_cast<QGridLayout*>(inv->layout());
  m_LbNumber = findChild<QLabel*>("lbNumber");
  m_LbPrice = findChild<QLabel*>("lbPrice");
  m_LbNumber->setObjectName("LbNumber");
  m_LbPrice->setObjectName("LbPrice");
  m_LbNumber1 = StackCaption(*grid, *m_LbNumber, "LbNumber1", "Quantity");
  m_LbPrice1 = StackCaption(*grid, *m_LbPrice, "LbPrice1", "Unit Price");
  // The other column captions and the marks column's own.
  for (QLabel* label : inv->findChildren<QLabel*>()) {
    if (label->text() == U("项目")) {
      label->setText(U("品名及规格"));
      StackCaption(*grid, *label, "", "Goods & Specifiction");
    } else if (label->text() == U("金额")) {
      StackCaption(*grid, *label, "", "Amount");
    } else if (label->text() == U("单位")) {
      label->setText(U("单 位"));
      StackCaption(*grid, *label, "", "Unit");
    } else if (label->text() == U("￥")) {
      label->setText(U("合计(Total) ￥"));
    }
  }
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(grid->indexOf(m_LbNumber->parentWidget()), &row, &column, &rows, &columns);
  auto* marks = new QLabel(U("唛头及编号"), inv);
  grid->addWidget(marks, row, 7);
  StackCaption(*grid, *marks, "", "Marks & Nos");
}

void TFrm_ServInvZMHW::SetTabOrder() {
  std::vector<QWidget*> order;
  for (const char* name : {"edReturnInvNo", "edReturnNo", "edRemark1", "edTradeName", "edPayUser"})
    order.push_back(findChild<QWidget*>(name));
  for (QWidget* w : std::initializer_list<QWidget*>{m_edFrom, m_edHTNo, m_edTo, m_edMYFS, m_edYBF, m_cbBZ, m_edRQ})
    order.push_back(w);
  for (int n = 1; n <= kLines; ++n) {
    // As the columns stand on the form, left to right.
    for (const char* prefix : {"cbItem", "ednum", "edprice", "edmoney", "EDUNIT", "edProdNo"})
      order.push_back(findChild<QWidget*>(QString::fromLatin1(prefix) + QString::number(n)));
  }
  for (const char* name : {"lbCompName", "edPayee", "edUserName"}) order.push_back(findChild<QWidget*>(name));
  for (size_t i = 1; i < order.size(); ++i) {
    if (order[i - 1] != nullptr && order[i] != nullptr) setTabOrder(order[i - 1], order[i]);
  }
}

void TFrm_ServInvZMHW::LoadFamilyLists() {
  // The currencies as BZInfo holds them now: each once; the one chosen stays
  // while the list has it, else "RMB" is chosen when the list has it.
  const int chosen = m_cbBZ->currentIndex();
  const std::string chosenCode = chosen >= 0 && static_cast<size_t>(chosen) < m_currencies.codes.size()
                                     ? m_currencies.codes[static_cast<size_t>(chosen)]
                                     : std::string();
  std::vector<CurrencyRow> rows;
  Flow().ListCurrencies(rows);
  m_currencies = BuildCurrencyChoices(rows);
  QSignalBlocker block(m_cbBZ);
  m_cbBZ->clear();
  for (const std::string& entry : m_currencies.entries) m_cbBZ->addItem(GbkToQString(entry));
  const int kept = chosenCode.empty() ? -1 : CurrencyEntryOf(m_currencies, chosenCode);
  m_cbBZ->setCurrentIndex(kept >= 0 ? kept : m_currencies.selected);
}

void TFrm_ServInvZMHW::FocusControl(const std::string& objectName) {
  if (objectName == "cbBZ" && m_currencies.codes.empty()) {
    // The currency list closes by its 返回, never with an OK: what it stored
    // counts however it closed.
    OpenForm("TFrm_BZInfo");
    LoadFamilyLists();
    // A single currency added is the one meant.
    if (m_cbBZ->currentIndex() < 0 && m_cbBZ->count() == 1) m_cbBZ->setCurrentIndex(0);
  }
  TFrm_ServInvZMTY::FocusControl(objectName);
}

void TFrm_ServInvZMHW::SelectCurrency(const std::string& code) {
  m_cbBZ->setCurrentIndex(CurrencyEntryOf(m_currencies, code));
}

void TFrm_ServInvZMHW::ResetFamilyFields() {
  for (QLineEdit* edit : {m_edFrom, m_edTo, m_edMYFS, m_edHTNo}) edit->clear();
  m_edYBF->setText(U("0"));
  m_edRQ->setDate(DayOf(m_clock.Now()));
  // The default currency when the list has it; otherwise the choice stays.
  const int rmb = CurrencyEntryOf(m_currencies, kDefaultCurrencyCode);
  if (rmb >= 0) m_cbBZ->setCurrentIndex(rmb);
  // The importer of a red-letter invoice is its original's.
  m_edPayUser->setEnabled(!m_stateHw.invoice.RedInvoiceMode);
}

void TFrm_ServInvZMHW::EnableFamilyFields(bool isEnabled) {
  for (QLineEdit* edit : {m_edFrom, m_edTo, m_edYBF, m_edHTNo, m_edMYFS, m_edRemark1}) edit->setReadOnly(!isEnabled);
  m_cbBZ->setEnabled(isEnabled);
  m_edRQ->setEnabled(isEnabled);
}

void TFrm_ServInvZMHW::ShowFamilyColumns() {
  const bool isSwapped = m_stateHw.printer.SwapNumPrice;
  m_LbNumber->setText(U(isSwapped ? "单价" : "数量"));
  m_LbNumber1->setText(U(isSwapped ? "Unit Price" : "Quantity"));
  m_LbPrice->setText(U(isSwapped ? "数量" : "单价"));
  m_LbPrice1->setText(U(isSwapped ? "Quantity" : "Unit Price"));
  // The calculation mode as the print setup left it: this paper also knows
  // the price that follows from amount and quantity.
  Lines().SetCalculateSetting(Settings(m_dataRoot).Read(settings::kCalculate));
}

void TFrm_ServInvZMHW::edYBFExit() { m_edYBF->setText(GbkToQString(FreightExitText(QStringToGbk(m_edYBF->text())))); }

ExportHeader TFrm_ServInvZMHW::Header() const {
  ExportHeader h;
  h.FromAddr = QStringToGbk(m_edFrom->text());
  h.ToAddr = QStringToGbk(m_edTo->text());
  h.HTNo = QStringToGbk(m_edHTNo->text());
  h.MYFS = QStringToGbk(m_edMYFS->text());
  const int index = m_cbBZ->currentIndex();
  if (index >= 0 && static_cast<size_t>(index) < m_currencies.codes.size())
    h.Currency = m_currencies.codes[static_cast<size_t>(index)];
  h.Freight = QStringToGbk(m_edYBF->text());
  const QDate date = m_edRQ->date();
  h.Year = date.year();
  h.Month = date.month();
  h.Day = date.day();
  return h;
}

IssueInput TFrm_ServInvZMHW::BuildIssueInput() {
  IssueInput input = TFrm_ServInvZMTY::BuildIssueInput();
  // One remark line on this paper.
  input.Remarks[1].clear();
  input.Remarks[2].clear();
  const ExportHeader header = Header();
  input.FamilySale =
      SaleFields({header.FromAddr, header.ToAddr, header.HTNo, header.MYFS, header.Currency, header.Freight,
                  std::to_string(header.Year), std::to_string(header.Month), std::to_string(header.Day)});
  input.FamilyChecks = ExportGoodsChecks(header, m_cbBZ->currentIndex());
  const bool isRed = input.RedLetter;
  input.FillFamilyFields = [header, isRed](TrecordIn& rec, IssueEnv& env) {
    // Freight that is no number or does not fit the collector's field is
    // refused here, before anything is shown or sent.
    const std::string refusal = FillExportFields(header, rec);
    if (refusal.empty()) return true;
    env.ShowMessage(base::text::GbkToUtf8(refusal));
    if (!isRed) env.FocusOnControl("edYBF");
    return false;
  };
  return input;
}

StagedColumns TFrm_ServInvZMHW::PrintColumns(const TrecordIn& rec, const std::string& compNameGbk) {
  return ExportPrintColumns(rec.Customer, compNameGbk, m_stateHw.printer.SwapNumPrice);
}

void TFrm_ServInvZMHW::ShowOriginalFamilyFields(const StoredInvoice& original) {
  // The remark is one line here: the whole stored remark.
  m_edRemark1->setText(GbkToQString(original.Memo1));
  StoredExportFields fields;
  if (!Flow().FindExportFields(original.Inv_No, original.Invoice_NO, fields)) return;
  m_edFrom->setText(GbkToQString(fields.FromAddr));
  m_edTo->setText(GbkToQString(fields.ToAddr));
  m_edYBF->setText(GbkToQString(FenText(fields.YBFFen)));
  m_edHTNo->setText(GbkToQString(fields.HTNo));
  m_edMYFS->setText(GbkToQString(fields.MYFS));
  const QDate date = QDate::fromString(QString::fromStdString(fields.RQ.substr(0, 10)), "yyyy-MM-dd");
  if (date.isValid()) m_edRQ->setDate(date);
  // A currency no longer in the list selects nothing, and the checks then
  // refuse the invoice until it is added again.
  SelectCurrency(fields.BZ);
}

}  // namespace desk
