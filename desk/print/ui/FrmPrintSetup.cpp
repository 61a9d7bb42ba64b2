/*
 * Edits the print settings of one trade type through a PrintSetup object, which loads, checks and
 * saves them. FormShow finds the trade type, chooses the tabs, creates that object and fills the
 * controls. OK copies the controls back, saves, and keeps the resulting session values in the
 * dialog; they reach the shared session state only when the dialog closes as accepted. The item
 * grid works differently: its model edits the rows inside the PrintSetup object directly, and a
 * sorting proxy stands between model and view.
 */
#include "print/ui/FrmPrintSetup.h"

#include "core/SessionState.h"
#include "session/CommonSession.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "config/Settings.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/ui/PrinterChoice.h"
#include "text/Gbk.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

namespace {

using ui::U;

// A titled group of radio buttons numbered from 0, as the form's radio groups
// are read by their item index.
QButtonGroup* RadioGroup(QWidget* owner, QGroupBox*& box, const char* name, const char* title,
                         std::initializer_list<const char*> items) {
  // The box goes back through the reference because callers hide or disable the box but read the
  // group. The group is a child of the box and is deleted with it.
  box = new QGroupBox(U(title), owner);
  box->setObjectName(name);
  auto* layout = new QVBoxLayout(box);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString(name) + "Group");
  // Ids follow the order of the list, so the third item gets 2. These ids are the values loaded
  // and saved, so reordering the items changes what a stored value means.
  int id = 0;
  for (const char* item : items) {
    auto* button = new QRadioButton(U(item), box);
    layout->addWidget(button);
    group->addButton(button, id++);
  }
  return group;
}

void Select(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) {
    b->setChecked(true);
  } else if (QAbstractButton* checked = group->checkedButton()) {
    // An index the group does not have leaves no item chosen.
    group->setExclusive(false);
    // An exclusive group does not let its checked button be unchecked, hence the switch around
    // this line.
    checked->setChecked(false);
    group->setExclusive(true);
  }
}

// QButtonGroup reports -1 when nothing is checked, which is read as 0 here. A stored index without
// a button therefore shows no choice and is saved as 0.
int Index(const QButtonGroup* group) { return group->checkedId() < 0 ? 0 : group->checkedId(); }

}  // namespace

// The model borrows the vector and does not own it, so the vector must outlive its use here. Code
// that changes the rows by another way than this model has to call this again, or the views keep
// outdated row counts.
void PrintItemModel::SetRows(std::vector<PrintItemRow>* rows) {
  beginResetModel();
  m_rows = rows;
  endResetModel();
}

int PrintItemModel::rowCount(const QModelIndex& parent) const {
  // In a flat table a valid parent is a cell, and cells have no children. Before SetRows there are
  // no rows at all.
  return parent.isValid() || !m_rows ? 0 : static_cast<int>(m_rows->size());
}

int PrintItemModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant PrintItemModel::data(const QModelIndex& index, int role) const {
  if (!m_rows || !index.isValid() || index.row() >= rowCount()) return {};
  const PrintItemRow& r = (*m_rows)[static_cast<size_t>(index.row())];
  // This column answers only for the check box. Returning display data as well would put a text
  // beside it.
  if (index.column() == IsPrint) {
    if (role == Qt::CheckStateRole) return r.IsPrint ? Qt::Checked : Qt::Unchecked;
    return {};
  }
  // Display and edit roles share one value, so an editor opens with what the cell shows. Margins,
  // width and size stay numbers, which lets the proxy sort 9 before 10.
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  switch (index.column()) {
    case FieldName:
      return ui::GbkToQString(r.FieldName);
    case FieldDescript:
      return ui::GbkToQString(r.FieldDescript);
    case TopMargin:
      return r.TopMargin;
    case LeftMargin:
      return r.LeftMargin;
    case FieldWidth:
      return r.FieldWidth;
    case FontSize:
      // A row may have no font size of its own, and its cell then stays blank instead of showing
      // 0.
      return r.FontSize ? QVariant(*r.FontSize) : QVariant();
    case Prefix:
      return ui::GbkToQString(r.Prefix);
    default:
      return {};
  }
}

// Writes go straight into the borrowed row, so ReadControls has nothing to collect from the grid.
// Returning false tells the view that the value was refused.
bool PrintItemModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!m_rows || !index.isValid() || index.row() >= rowCount()) return false;
  PrintItemRow& r = (*m_rows)[static_cast<size_t>(index.row())];
  bool ok = true;
  switch (index.column()) {
    case IsPrint:
      if (role != Qt::CheckStateRole) return false;
      // Only a full check counts as on; a partial state would be stored as off.
      r.IsPrint = value.toInt() == Qt::Checked;
      break;
    case FieldName:
      r.FieldName = ui::QStringToGbk(value.toString());
      break;
    case TopMargin:
      r.TopMargin = value.toDouble(&ok);
      break;
    case LeftMargin:
      r.LeftMargin = value.toDouble(&ok);
      break;
    case FieldWidth:
      r.FieldWidth = value.toDouble(&ok);
      break;
    case FontSize: {
      const int size = value.toInt(&ok);
      // The setup offers 4 to 24 points; nothing else is taken.
      if (!ok || size < 4 || size > 24) return false;
      r.FontSize = size;
      break;
    }
    case Prefix:
      r.Prefix = ui::QStringToGbk(value.toString());
      break;
    default:
      return false;
  }
  if (!ok) return false;
  // The proxy listens to this signal to re-sort, and the view to repaint.
  emit dataChanged(index, index);
  return true;
}

// Must agree with setData: the print flag is changed by its check box alone, and the description
// is read-only because setData has no case for it.
Qt::ItemFlags PrintItemModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.column() == IsPrint) return f | Qt::ItemIsUserCheckable;
  if (index.column() == FieldDescript) return f;
  return f | Qt::ItemIsEditable;
}

QVariant PrintItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The captions are looked up by column number, so they must stand in the order of the Column
  // enum.
  static const char* const kCaptions[] = {"FieldName", "打印项目描述", "上边距",   "左边距",
                                          "字符宽度",  "字体大小",     "是否打印", "前缀"};
  return section >= 0 && section < ColumnCount ? U(kCaptions[section]) : QVariant();
}

bool PrintItemModel::insertRows(int row, int count, const QModelIndex& parent) {
  // A row equal to the row count is allowed and appends. With 3 rows, inserting 1 at row 3
  // announces the range 3 to 3.
  if (!m_rows || parent.isValid() || row < 0 || row > rowCount() || count <= 0) return false;
  beginInsertRows(parent, row, row + count - 1);
  m_rows->insert(m_rows->begin() + row, static_cast<size_t>(count), PrintItemRow{});
  endInsertRows();
  return true;
}

bool PrintItemModel::removeRows(int row, int count, const QModelIndex& parent) {
  // The last removed row must exist. With 3 rows, removing 1 at row 2 passes, since 2 + 1 is not
  // above 3, while removing 2 there is refused.
  if (!m_rows || parent.isValid() || row < 0 || count <= 0 || row + count > rowCount()) return false;
  beginRemoveRows(parent, row, row + count - 1);
  m_rows->erase(m_rows->begin() + row, m_rows->begin() + row + count);
  endRemoveRows();
  return true;
}

// Dm and State are dereferenced at once and must not be null. The later members read m_state, so
// it has to stay declared before them in the class.
TFrm_PrintSetup::TFrm_PrintSetup(const FormServices& services, QWidget* parent)
    : QDialog(parent),
      m_dm(*services.Dm),
      m_state(*services.State),
      m_dataRoot(services.DataRoot),
      m_collector(services.Session),
      m_readTradeType(services.ReadTradeType),
      m_collectorVersion(m_state.taxpayer.CollectorVersion),
      m_session(CurrentPrinterSessionValues(m_state)),
      m_tradeType(m_state.taxpayer.CurTradeType) {
  setObjectName("Frm_PrintSetup");
  setWindowTitle(U("网络发票打印机设置"));
  BuildControls();
  // Saving changes only m_session; the running program gets the values through this signal, which
  // BtnCloseClick causes after a successful save.
  connect(this, &QDialog::accepted, this, &TFrm_PrintSetup::ApplyToSession);
}

TFrm_PrintSetup::~TFrm_PrintSetup() = default;

void TFrm_PrintSetup::BuildControls() {
  auto* main = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  m_tabs->setObjectName("PageControl1");
  main->addWidget(m_tabs);

  // The roll printer page.
  m_tab1 = new QWidget;
  m_tab1->setObjectName("TabSheet1");
  auto* tab1 = new QVBoxLayout(m_tab1);
  m_groupBox2 = new QGroupBox(U("微型打印机"), m_tab1);
  m_groupBox2->setObjectName("GroupBox2");
  auto* group = new QFormLayout(m_groupBox2);
  m_edPrtPort = new QComboBox(m_groupBox2);
  m_edPrtPort->setObjectName("edPrtPort");
  m_edPrtPort->addItem("USB");
  for (int i = 1; i <= 10; ++i) m_edPrtPort->addItem(QString("COM%1").arg(i));
  m_edPrtPort->addItems({"LPT1", "LPT2"});
  group->addRow(U("打印机端口"), m_edPrtPort);
  m_lbName = new QLabel(U("打印机型号："), m_groupBox2);
  m_lbName->setObjectName("LBName");
  m_edConfig = new QComboBox(m_groupBox2);
  m_edConfig->setObjectName("edConfig");
  m_edConfig->setEditable(true);
  m_edConfig->addItems({"MP-220D", "DM-210", "DM-220", "CP-220", "0baud=9600 parity=n data=8 stop=1"});
  group->addRow(m_lbName, m_edConfig);
  m_backLenEdit = new QLineEdit(m_groupBox2);
  m_backLenEdit->setObjectName("BackLenEdit");
  m_backLenEdit->setMaxLength(9);
  group->addRow(U("（黑标定位前退纸设置，勿超255）"), m_backLenEdit);
  m_tuiZhi = new QPushButton(U("退纸(N/180)英寸"), m_groupBox2);
  m_tuiZhi->setObjectName("TuiZhi");
  group->addRow(m_tuiZhi);
  m_rdPrintLen =
      RadioGroup(m_groupBox2, m_rdPrintLenBox, "rdPrintLen", "发票类型",
                 {"定长发票(76*152.7)", "不定长发票", "定长发票(76*127)", "定长发票(57*152.7)", "定长发票(76*177.8)"});
  m_rdGMType = RadioGroup(m_groupBox2, m_rdGMTypeBox, "rdGMType", "冠名发票选择", {"不冠名发票", "冠名发票"});
  group->addRow(m_rdPrintLenBox);
  group->addRow(m_rdGMTypeBox);
  // These groups are hidden but still loaded and read back, so a valid stored choice survives a
  // save unchanged.
  m_rdPrintLenBox->hide();
  m_rdGMTypeBox->hide();
  tab1->addWidget(m_groupBox2);
  m_rdPrintType = RadioGroup(m_tab1, m_rdPrintTypeBox, "rdPrintType", "打印机类型选择", {"通用打印机", "微型打印机"});
  m_rdLimitType = RadioGroup(m_tab1, m_rdLimitTypeBox, "rdLimitType", "发票限额选择", {"千元版", "万元版", "无标识"});
  m_edIP = new QLineEdit(m_tab1);
  m_edIP->setObjectName("edIP");
  m_edPort = new QLineEdit(m_tab1);
  m_edPort->setObjectName("edPort");
  for (QWidget* hidden : {static_cast<QWidget*>(m_rdPrintTypeBox), static_cast<QWidget*>(m_rdLimitTypeBox),
                          static_cast<QWidget*>(m_edIP), static_cast<QWidget*>(m_edPort)}) {
    tab1->addWidget(hidden);
    hidden->hide();
  }
  tab1->addStretch();
  m_tabs->addTab(m_tab1, U("打印机设置"));

  // The page layout page.
  m_tab2 = new QWidget;
  m_tab2->setObjectName("TabSheet2");
  auto* tab2 = new QVBoxLayout(m_tab2);
  m_rdYJPrint = RadioGroup(m_tab2, m_rdYJPrintBox, "rdYJPrint", "验旧打印模式", {"不自动打印", "自动打印"});
  m_rdYJPrintBox->hide();
  tab2->addWidget(m_rdYJPrintBox);
  m_panel2 = new QWidget(m_tab2);
  m_panel2->setObjectName("Panel2");
  auto* panel = new QFormLayout(m_panel2);
  m_cbPrinter = new QComboBox(m_panel2);
  m_cbPrinter->setObjectName("cbPrinter");
  panel->addRow(U("打印机名称："), m_cbPrinter);
  m_edTopMargin = new QSpinBox(m_panel2);
  m_edTopMargin->setObjectName("edTopMargin");
  m_edLeftMargin = new QSpinBox(m_panel2);
  m_edLeftMargin->setObjectName("edLeftMargin");
  for (QSpinBox* shift : {m_edTopMargin, m_edLeftMargin}) {
    shift->setRange(-kMaxPageShiftMm, kMaxPageShiftMm);
    shift->setSuffix(U(" 毫米"));
  }
  panel->addRow(U("打印上移："), m_edTopMargin);
  panel->addRow(U("打印左移："), m_edLeftMargin);
  tab2->addWidget(m_panel2);
  auto* decimals = new QFormLayout;
  m_ednum = new QSpinBox(m_tab2);
  m_ednum->setObjectName("ednum");
  // A spin box clamps what it is given: a stored 9 would show as 6, and OK would then save 6.
  m_ednum->setRange(0, 6);
  decimals->addRow(U("小数精确位数："), m_ednum);
  tab2->addLayout(decimals);
  m_rdNumPrice = RadioGroup(m_tab2, m_rdNumPriceBox, "rdNumPrice", "小数点设置", {"数量多位小数", "单价多位小数"});
  m_rdCalc = RadioGroup(m_tab2, m_rdCalcBox, "rdCalc", "金额计算方式设置",
                        {"单价 X 数量 = 金额", "金额 / 单价 = 数量", "金额 / 数量 = 单价"});
  tab2->addWidget(m_rdNumPriceBox);
  tab2->addWidget(m_rdCalcBox);
  tab2->addStretch();
  m_tabs->addTab(m_tab2, U(" 通用机打总体布局设置 "));

  // The item grid page.
  m_tab3 = new QWidget;
  m_tab3->setObjectName("TabSheet3");
  auto* tab3 = new QVBoxLayout(m_tab3);
  m_model = new PrintItemModel(this);
  m_sorted = new QSortFilterProxyModel(this);
  // From here on the grid's indexes belong to the proxy. They have to be mapped back before they
  // are used on m_model, as DeleteItemClick does.
  m_sorted->setSourceModel(m_model);
  m_sorted->setSortRole(Qt::DisplayRole);
  m_grid = new QTableView(m_tab3);
  m_grid->setObjectName("dxDBGrid1");
  m_grid->setModel(m_sorted);
  m_grid->setSortingEnabled(true);
  m_grid->sortByColumn(PrintItemModel::FieldDescript, Qt::AscendingOrder);
  m_grid->setColumnHidden(PrintItemModel::FieldName, true);
  ui::KeepColumnsFitted(*m_grid);
  tab3->addWidget(new QLabel(U("打印位置（毫米）"), m_tab3));
  tab3->addWidget(m_grid);
  auto* rowButtons = new QHBoxLayout;
  auto* insert = new QPushButton(U("增加项目"), m_tab3);
  insert->setObjectName("btnInsertItem");
  auto* remove = new QPushButton(U("删除项目"), m_tab3);
  remove->setObjectName("btnDeleteItem");
  rowButtons->addWidget(insert);
  rowButtons->addWidget(remove);
  rowButtons->addStretch();
  tab3->addLayout(rowButtons);
  m_tabs->addTab(m_tab3, U(" 打印项目设置 "));

  auto* bottom = new QHBoxLayout;
  auto* ok = new QPushButton(U("确定[&O]"), this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton(U("放弃[&C]"), this);
  cancel->setObjectName("BtnCancel");
  auto* close = new QPushButton(U("关闭[&T]"), this);
  close->setObjectName("BtnClose");
  bottom->addStretch();
  for (QPushButton* b : {ok, cancel, close}) {
    // Keeps Enter in an edit field from pressing one of these buttons.
    b->setAutoDefault(false);
    bottom->addWidget(b);
  }
  main->addLayout(bottom);

  connect(ok, &QPushButton::clicked, this, &TFrm_PrintSetup::btnOKClick);
  connect(cancel, &QPushButton::clicked, this, &TFrm_PrintSetup::BtnCancelClick);
  connect(close, &QPushButton::clicked, this, &TFrm_PrintSetup::BtnCloseClick);
  connect(m_tuiZhi, &QPushButton::clicked, this, &TFrm_PrintSetup::TuiZhiClick);
  connect(m_backLenEdit, &QLineEdit::editingFinished, this, &TFrm_PrintSetup::BackLenEditExit);
  // This signal also fires when code changes the text, which is why LoadControls blocks it.
  connect(m_edPrtPort, &QComboBox::currentTextChanged, this, &TFrm_PrintSetup::edPrtPortChange);
  // Sent for the operator's clicks only, not for Select. LoadControls therefore has to set the
  // dependent enabled states itself.
  connect(m_rdPrintType, &QButtonGroup::idClicked, this, &TFrm_PrintSetup::rdPrintTypeClick);
  connect(m_rdCalc, &QButtonGroup::idClicked, this, &TFrm_PrintSetup::rdCalcClick);
  connect(insert, &QPushButton::clicked, this, &TFrm_PrintSetup::InsertItemClick);
  connect(remove, &QPushButton::clicked, this, &TFrm_PrintSetup::DeleteItemClick);
}

void TFrm_PrintSetup::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Filling again on a later show would discard edits that are not saved yet.
  if (m_shown.IsFirst()) {
    FormShow();
  }
}

void TFrm_PrintSetup::ApplyToSession() {
  ApplyPrinterSessionValues(m_state, m_session);
  m_state.taxpayer.CurTradeType = static_cast<uint8_t>(m_tradeType);
}

std::optional<std::string> TFrm_PrintSetup::ReadInvoiceCode() const {
  if (m_collector == nullptr) return std::nullopt;
  std::string no, code;
  // A read that fails gives nothing, even if part of the output was filled. Save is then called
  // without a code.
  if (m_collector->GetCurInvNo12(no, code) != 0) return std::nullopt;
  return code;
}

void TFrm_PrintSetup::FormShow() {
  // A trade type that cannot be read keeps the previous one (the session
  // has shown its own message then).
  uint8_t tradeType = 0;
  // The test for a set function comes first because calling an empty std::function throws. Reading
  // into a local keeps m_tradeType intact when the call fails.
  if (m_readTradeType && m_readTradeType(tradeType) == 0) m_tradeType = tradeType;
  const PrintSetupPages pages = PagesForTradeType(m_tradeType);
  m_rdCalc->button(2)->setVisible(pages.hasThirdCalc);
  if (pages.isPageTradeType) {
    m_tabs->setTabVisible(m_tabs->indexOf(m_tab1), false);
    m_tabs->setTabVisible(m_tabs->indexOf(m_tab2), true);
    m_tabs->setTabVisible(m_tabs->indexOf(m_tab3), true);
    m_tabs->setCurrentWidget(m_tab2);
  } else {
    m_tabs->setTabVisible(m_tabs->indexOf(m_tab1), true);
    m_tabs->setTabVisible(m_tabs->indexOf(m_tab2), true);
    m_tabs->setTabVisible(m_tabs->indexOf(m_tab3), false);
    m_tabs->setTabText(m_tabs->indexOf(m_tab2), U("小数精度设定"));
    m_tabs->setCurrentWidget(m_tab1);
    // Roll types use the second tab only for decimals and calculation, so its printer and margin
    // panel goes away and the tab gets another title.
    m_panel2->hide();
  }
  // The printers the previews offer, the PDF printer included where the
  // settings ask for it, with the one they would print on chosen.
  m_cbPrinter->clear();
  m_cbPrinter->addItems(ui::PagePrinterNames(m_dataRoot));
  m_cbPrinter->setCurrentText(ui::CurrentPagePrinter(m_dataRoot));

  // Created here and not in the constructor because the trade type is known only now. Until then
  // m_setup is null, which the OK, cancel and insert handlers test for. A failed load is reported,
  // but the form still opens with the values the object holds.
  m_setup = std::make_unique<PrintSetup>(m_dm, m_tradeType, m_collectorVersion);
  if (m_setup->Load() != db::kDbOk) Warn(SetupResultText(SetupResult::SaveFailed));
  LoadControls();
  m_rdLimitTypeBox->setEnabled(pages.isLimitTypeEnabled);
}

void TFrm_PrintSetup::LoadControls() {
  const PrintSetupValues& v = m_setup->Values();
  // Without the block, filling in the port would run edPrtPortChange and put the session's printer
  // name into the model box.
  m_edPrtPort->blockSignals(true);
  // A combo box that is not editable can show only listed items. A stored port such as COM12,
  // beyond the listed COM1 to COM10, is added first so that it is shown and saved back.
  if (m_edPrtPort->findText(ui::GbkToQString(v.PrintPort)) < 0) m_edPrtPort->addItem(ui::GbkToQString(v.PrintPort));
  m_edPrtPort->setCurrentText(ui::GbkToQString(v.PrintPort));
  m_edPrtPort->blockSignals(false);
  m_edConfig->setCurrentText(ui::GbkToQString(v.USBPrtName));
  m_lbName->setText(U("打印机型号："));
  m_backLenEdit->setText(ui::GbkToQString(v.BackLen));
  m_ednum->setValue(v.NumberNum);
  Select(m_rdCalc, v.Calculate);
  Select(m_rdNumPrice, v.NumPrice);
  // The same rule as in rdCalcClick: the choice of decimals is open only when price times quantity
  // gives the amount.
  m_rdNumPriceBox->setEnabled(v.Calculate == 0);
  Select(m_rdLimitType, v.LimitType);
  Select(m_rdYJPrint, v.YJPrint);
  Select(m_rdPrintType, v.PrintType);
  Select(m_rdPrintLen, v.PrintLen);
  Select(m_rdGMType, v.GMType);
  const bool isFromFile = m_setup->IsPrinterKindFromFile();
  m_rdPrintLenBox->setEnabled(isFromFile);
  m_rdPrintTypeBox->setEnabled(isFromFile);
  m_rdGMTypeBox->setEnabled(isFromFile || IsRollTradeType(m_tradeType));
  m_groupBox2->setEnabled(Index(m_rdPrintType) == 1);
  m_edIP->setText(ui::GbkToQString(Settings(m_dataRoot).Read(settings::kIP)));
  m_edPort->setText(ui::GbkToQString(Settings(m_dataRoot).Read(settings::kPort)));
  m_edTopMargin->setValue(m_setup->Page().TopMargin);
  m_edLeftMargin->setValue(m_setup->Page().LeftMargin);
  // The grid now works on the rows inside m_setup, so m_setup must stay alive as long as the model
  // shows them.
  m_model->SetRows(&m_setup->Items());
}

void TFrm_PrintSetup::ReadControls() {
  // Hidden and disabled controls are read too. The grid rows are missing here because the model
  // has already changed them in place.
  PrintSetupValues& v = m_setup->Values();
  v.PrintPort = ui::QStringToGbk(m_edPrtPort->currentText());
  v.USBPrtName = ui::QStringToGbk(m_edConfig->currentText());
  v.BackLen = ui::QStringToGbk(m_backLenEdit->text());
  v.NumberNum = m_ednum->value();
  v.Calculate = Index(m_rdCalc);
  v.NumPrice = Index(m_rdNumPrice);
  v.LimitType = Index(m_rdLimitType);
  v.YJPrint = Index(m_rdYJPrint);
  v.PrintType = Index(m_rdPrintType);
  v.PrintLen = Index(m_rdPrintLen);
  v.GMType = Index(m_rdGMType);
  m_setup->Page().TopMargin = m_edTopMargin->value();
  m_setup->Page().LeftMargin = m_edLeftMargin->value();
}

void TFrm_PrintSetup::Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

void TFrm_PrintSetup::btnOKClick() {
  if (!m_setup) return;
  const std::optional<std::string> code = ReadInvoiceCode();
  ReadControls();
  // Save works on a copy, so a refused save leaves m_session as it was. The edits stay in the
  // controls for the operator to correct.
  PrinterSessionValues next = m_session;
  const SetupResult result = m_setup->Save(code, next);
  if (result != SetupResult::Ok) {
    Warn(SetupResultText(result));
    return;
  }
  // The serial configuration has no control here: the session keeps its own.
  next.PrintPortConfig = m_session.PrintPortConfig;
  m_session = next;
  // Remembered until the form closes, because OK leaves it open and BtnCloseClick decides by this
  // flag.
  m_isSaved = true;
  // Resets the grid so that it reads the rows afresh after the save.
  m_model->SetRows(&m_setup->Items());
  Warn(base::text::Gbk("打印参数修改成功！"));
}

void TFrm_PrintSetup::BtnCancelClick() {
  if (!m_setup) return;
  // Takes back only the page shifts and the item rows; edits in other controls remain and the form
  // stays open. The grid has changed the rows in place, so they must be reloaded and the model
  // reset.
  m_setup->ReloadLayout();
  m_edTopMargin->setValue(m_setup->Page().TopMargin);
  m_edLeftMargin->setValue(m_setup->Page().LeftMargin);
  m_model->SetRows(&m_setup->Items());
}

// One successful OK is enough to accept, even if a later one was refused; m_session still holds
// the last saved values. Without any, the dialog is rejected and the session state stays
// untouched.
void TFrm_PrintSetup::BtnCloseClick() { done(m_isSaved ? QDialog::Accepted : QDialog::Rejected); }

void TFrm_PrintSetup::rdPrintTypeClick() { m_groupBox2->setEnabled(Index(m_rdPrintType) == 1); }

void TFrm_PrintSetup::rdCalcClick() {
  const bool isPriceFirst = Index(m_rdCalc) == 0;
  m_rdNumPriceBox->setEnabled(isPriceFirst);
  // Working out the quantity (item 1) forces the first choice, more decimals for the quantity.
  // Item 2 only locks the group and keeps its selection.
  if (Index(m_rdCalc) == 1) Select(m_rdNumPrice, 0);
}

void TFrm_PrintSetup::edPrtPortChange() {
  // Any change of port drops a model name typed here and puts back the one the session holds.
  m_edConfig->setCurrentText(ui::GbkToQString(m_session.UsbPrinterName));
  m_lbName->setText(U("打印机型号："));
}

void TFrm_PrintSetup::BackLenEditExit() {
  int units = 0;
  // Only a value that is too large is reported on leaving the field; other results pass here
  // without a message. The text stays as typed, with the focus back on it.
  if (PrintSetup::CheckBackLen(ui::QStringToGbk(m_backLenEdit->text()), units) == SetupResult::BackLenTooLarge) {
    m_backLenEdit->setFocus();
    Warn(SetupResultText(SetupResult::BackLenTooLarge));
  }
}

void TFrm_PrintSetup::TuiZhiClick() {
  std::vector<std::string> lines;
  // Length and model come from the controls as they stand, so a new back-feed can be tried before
  // it is saved.
  const SetupResult check = PrintSetup::BackFeedLines(ui::QStringToGbk(m_backLenEdit->text()),
                                                      ui::QStringToGbk(m_edConfig->currentText()), lines);
  if (check != SetupResult::Ok) {
    Warn(SetupResultText(check));
    return;
  }
  // The test goes to the port the session prints on: edits not confirmed
  // with OK do not move it.
  const PrintResult sent =
      SendToMicroPrinter(m_session.PrintPortSetting, lines, m_session.PrintPortConfig, m_session.UsbPrinterName);
  if (sent != PrintResult::Ok) Warn(PrintResultText(sent));
}

void TFrm_PrintSetup::InsertItemClick() {
  if (!m_setup) return;
  // Appended at the end of the rows; where it appears in the grid depends on the current sorting.
  m_model->insertRows(m_model->rowCount(), 1);
}

void TFrm_PrintSetup::DeleteItemClick() {
  // The grid counts rows in sorted order and the model in stored order. The top row on screen may
  // be row 5 of the vector, so without this mapping another item would be deleted.
  const QModelIndex current = m_sorted->mapToSource(m_grid->currentIndex());
  if (!current.isValid()) return;
  if (ui::ShowMessage(base::text::Gbk("确认删除当前记录吗？"), ui::Buttons::OkCancel, base::text::Gbk("确认"),
                      ui::Icon::Question) != ui::Answer::Ok) {
    return;
  }
  // The row leaves the vector in m_setup at once, ahead of any OK.
  m_model->removeRows(current.row(), 1);
}

}  // namespace desk
