/*
 * Edits the product catalogue row by row and exchanges the whole of it with a text file. The tax
 * items are read into m_taxItems at each show, and both combo boxes hold them in that same order,
 * so a combo index is also an index into the vector. LoadFields fills the controls and remembers
 * the row's number and name, BtnSaveClick passes these with the new values to the flow's check,
 * and StoreFields writes the controls to the row. A finished save, import or export reopens the
 * rows, so the grid shows what the table now holds.
 */
#include "masterdata/ui/FrmProdItem.h"

#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "text/GbkText.h"
#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/RunGuarded.h"
#include "core/ui/UiSeam.h"
#include "entry/IssuingDialogs.h"
#include "masterdata/CatalogueRules.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::text::ReadGbkTextFile;

namespace desk {

namespace {

using ui::U;

void Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

// The GBK lead byte of the full-width punctuation, which no product text
// takes from the keyboard.
constexpr unsigned char kFullWidthPunctuationLead = 0xA1;
// Counted in characters, as QLineEdit does, so 40 Chinese characters are allowed although they
// take 80 bytes in GBK.
constexpr int kNameMaxChars = 40;
constexpr char kFileFilter[] = "*.txt (*.txt);;*.* (*)";

}  // namespace

TFrm_ProdItem::TFrm_ProdItem(const FormServices& services, QWidget* parent)
    : TEditForm(parent), m_flow(*services.Dm), m_state(*services.State), m_rows(m_flow.Rows(EditedList::Products)) {
  setObjectName("Frm_ProdItem");
  setWindowTitle(U("销售产品资料维护"));
  BtnClose->setText(U("关闭[&C]"));
  // A width of 6 caps the number at 6 characters; zero or less means no set width, and 32767 is
  // the usual limit of a QLineEdit.
  dbFirst->setMaxLength(m_state.taxpayer.ProductNoWidth > 0 ? m_state.taxpayer.ProductNoWidth : 32767);
  dbedName = new QLineEdit(PData);
  dbedName->setObjectName("dbedName");
  dbedName->setMaxLength(kNameMaxChars);
  dbedItem = new QComboBox(PData);
  dbedItem->setObjectName("dbedItem");
  DBLookupComboBox1 = new QComboBox(PData);
  DBLookupComboBox1->setObjectName("DBLookupComboBox1");
  // Both lists show the same tax items, one by name and one by number.
  auto follow = [](QComboBox* other) {
    // The two boxes drive each other, so an index already shown must not be set again. The count
    // test covers filling: the first item added to one box makes its index 0 while the other is
    // still empty, and 0 < 0 stops the call. An index of -1 passes, so clearing one choice clears
    // both.
    return [other](int index) {
      if (index < other->count() && other->currentIndex() != index) other->setCurrentIndex(index);
    };
  };
  connect(dbedItem, &QComboBox::currentIndexChanged, DBLookupComboBox1, follow(DBLookupComboBox1));
  connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, dbedItem, follow(dbedItem));
  DBEdit2 = new QLineEdit(PData);
  DBEdit2->setObjectName("DBEdit2");
  DBEdit4 = new QLineEdit(PData);
  DBEdit4->setObjectName("DBEdit4");
  auto* fields = new QFormLayout(PData);
  Label5->setText(U("编号（条码）"));
  fields->addRow(Label5, dbFirst);
  fields->addRow(U("品名及规格"), dbedName);
  fields->addRow(U("税目索引号"), dbedItem);
  fields->addRow(U("税目编码"), DBLookupComboBox1);
  fields->addRow(U("单价"), DBEdit2);
  fields->addRow(U("单位"), DBEdit4);
  for (QWidget* w : std::initializer_list<QWidget*>{dbFirst, dbedName, dbedItem, DBLookupComboBox1, DBEdit2, DBEdit4})
    w->installEventFilter(this);

  const QString hint = U("将文件内的发票数据导入到数据库中");
  BtnLoadRecord = new QPushButton(U("导入数据[&R]"), PBrowse);
  BtnLoadRecord->setObjectName("BtnLoadRecord");
  BtnLoadRecord->setToolTip(hint);
  FlatButton2 = new QPushButton(U("导出数据[&T]"), PBrowse);
  FlatButton2->setObjectName("FlatButton2");
  FlatButton2->setToolTip(hint);
  BtnBackUp = new QPushButton(U("备份(&B)"), PBrowse);
  BtnBackUp->setObjectName("BtnBackUp");
  m_openForm = services.OpenForm;
  // Without a function to open other forms the backup button stays disabled.
  BtnBackUp->setEnabled(static_cast<bool>(m_openForm));
  for (QPushButton* b : {BtnLoadRecord, FlatButton2, BtnBackUp}) {
    // Push buttons in a QDialog are auto-default, so Enter could otherwise start an import or
    // export.
    b->setAutoDefault(false);
    PBrowse->layout()->addWidget(b);
  }
  connect(BtnLoadRecord, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnLoadRecordClick(); }); });
  connect(FlatButton2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { FlatButton2Click(); }); });
  connect(BtnBackUp, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnBackUpClick(); }); });

  // An empty path means cancelled in both directions. The save dialog is built by hand because it
  // needs a default suffix: a typed "abc" comes back as "abc.txt".
  ChooseFile = [this](bool isSave) {
    if (isSave) {
      QFileDialog dialog(this, QString(), U("项目资料.txt"), U(kFileFilter));
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setDefaultSuffix(U("txt"));
      return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                     : QString();
    }
    return QFileDialog::getOpenFileName(this, QString(), QString(), U(kFileFilter));
  };

  using namespace listcol;
  Bind(m_rows.get(), {{kProductNo, U("编号")},
                      {kProductName, U("品名及规格")},
                      {kProductUnit, U("单位")},
                      {kProductPrice, U("单价")},
                      {kProductTaxItemName, U("税目名称")},
                      {kProductTaxItemNo, U("税目编码")},
                      {kProductTaxItemIndex, U("税目索引号")}});
  resize(760, 520);
}

void TFrm_ProdItem::LoadTaxItems() {
  m_taxItems = m_flow.TaxItems();
  for (QComboBox* box : {dbedItem, DBLookupComboBox1}) {
    // clear() would otherwise signal index -1 through the link to the other box. The block ends
    // with each pass of the loop, so the links work again while the items are added.
    const QSignalBlocker block(box);
    box->clear();
  }
  for (const TaxItemChoice& item : m_taxItems) {
    dbedItem->addItem(ui::GbkToQString(item.Name));
    DBLookupComboBox1->addItem(ui::GbkToQString(item.Number));
  }
}

// The tax items must be there before any row is loaded, since SelectTaxItem looks the row's index
// up in them.
void TFrm_ProdItem::FormShow() {
  LoadTaxItems();
  if (RowEditor* data = EditedRows()) data->Open();
  TEditForm::FormShow();
}

// Both sides are trimmed, so padding in the table does not prevent a match. If an index occurs
// twice the last one wins; with no match -1 empties both boxes, the second through its link.
void TFrm_ProdItem::SelectTaxItem(const std::string& index) {
  int found = -1;
  for (size_t i = 0; i < m_taxItems.size(); ++i) {
    if (base::text::TrimBlanks(m_taxItems[i].Index) == base::text::TrimBlanks(index)) found = static_cast<int>(i);
  }
  dbedItem->setCurrentIndex(found);
}

// Gives the index text as the table holds it, untrimmed, or an empty string when no tax item is
// chosen.
std::string TFrm_ProdItem::SelectedTaxIndex() const {
  const int i = dbedItem->currentIndex();
  return i >= 0 && static_cast<size_t>(i) < m_taxItems.size() ? m_taxItems[static_cast<size_t>(i)].Index
                                                              : std::string();
}

void TFrm_ProdItem::LoadFields() {
  RowEditor* data = EditedRows();
  if (!data) return;
  using namespace listcol;
  dbFirst->setText(ui::GbkToQString(data->Text(kProductNo)));
  dbedName->setText(ui::GbkToQString(data->Text(kProductName)));
  SelectTaxItem(data->Text(kProductTaxItemIndex));
  const std::optional<int64_t> price = data->Fen(kProductPrice);
  // A row without a price shows an empty edit, which keeps it apart from a price of zero.
  DBEdit2->setText(price ? QString::fromStdString(CataloguePriceText(*price)) : QString());
  DBEdit4->setText(ui::GbkToQString(data->Text(kProductUnit)));
  const bool isAppend = data->GetMode() == RowEditor::Mode::Append;
  // The save check gets these to compare with the edited values; an appended row has no earlier
  // ones.
  m_originalNumber = isAppend ? std::string() : data->Text(kProductNo);
  m_originalName = isAppend ? std::string() : data->Text(kProductName);
}

void TFrm_ProdItem::StoreFields() {
  RowEditor* data = EditedRows();
  using namespace listcol;
  data->SetText(kProductNo, ui::QStringToGbk(dbFirst->text()));
  data->SetText(kProductName, ui::QStringToGbk(dbedName->text()));
  const int i = dbedItem->currentIndex();
  // Index, number and name are written together so that the three columns describe one tax item.
  // With nothing chosen they keep what the row already held.
  if (i >= 0 && static_cast<size_t>(i) < m_taxItems.size()) {
    const TaxItemChoice& item = m_taxItems[static_cast<size_t>(i)];
    data->SetText(kProductTaxItemIndex, item.Index);
    data->SetText(kProductTaxItemNo, item.Number);
    data->SetText(kProductTaxItemName, item.Name);
  }
  // The price goes to fen and back, so the column gets the form CataloguePriceText produces, the
  // same one LoadFields shows, whatever way it was typed.
  int64_t fen = 0;
  CataloguePriceFen(ui::QStringToGbk(DBEdit2->text()), fen);
  data->SetText(kProductPrice, CataloguePriceText(fen));
  data->SetText(kProductUnit, ui::QStringToGbk(DBEdit4->text()));
}

bool TFrm_ProdItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter in the price edit saves, although the unit edit stands below it; in the other fields
      // it moves on.
      if (watched == DBEdit2) {
        if (BtnSave->isEnabled()) BtnSave->click();
      } else {
        focusNextChild();
      }
      return true;
    }
    // Just the first byte of the typed text is tested: "。" is A1 A3 in GBK and is swallowed, while
    // "A" is 41 and passes. The price edit is exempt.
    if (watched != DBEdit2 && !key->text().isEmpty()) {
      const std::string gbk = ui::QStringToGbk(key->text());
      if (!gbk.empty() && static_cast<unsigned char>(gbk[0]) == kFullWidthPunctuationLead) return true;
    }
  }
  // The event still goes on to the edit after the check. A refusal is dealt with inside
  // dbFirstExit, which puts the focus back.
  if (watched == dbFirst && event->type() == QEvent::FocusOut && IsEditing()) dbFirstExit();
  return TEditForm::eventFilter(watched, event);
}

bool TFrm_ProdItem::dbFirstExit() {
  std::string text = ui::QStringToGbk(dbFirst->text());
  if (!ProductNumberExit(m_state.taxpayer.ProductNoWidth, text)) {
    Warn(base::text::Gbk("请输入正确的项目编号！"));
    dbFirst->setFocus();
    return false;
  }
  // BtnSaveClick reads the number from the edit, so the text must be back there after the check.
  dbFirst->setText(ui::GbkToQString(text));
  return true;
}

void TFrm_ProdItem::BtnAddClick() {
  const int width = m_state.taxpayer.ProductNoWidth;
  // A number is never made up: without a free one the product is not added.
  const std::string next = m_flow.NextProductNo(width);
  if (next.empty()) {
    Warn(base::text::Gbk("不能生成新的项目编号，产品未添加！"));
    return;
  }
  TEditForm::BtnAddClick();
  // The base may not have entered editing; then there is no new row to fill.
  if (!IsEditing()) return;
  // Zeros fill the number up on the left: with a width of 6, "42" becomes "000042".
  dbFirst->setText(ui::GbkToQString(base::text::PadStr(next, "0", "L", width)));
  if (!m_taxItems.empty()) dbedItem->setCurrentIndex(0);
}

void TFrm_ProdItem::BtnSaveClick() {
  RowEditor* data = EditedRows();
  if (!data || !IsEditing()) return;
  // Checked again here, as a save by shortcut need not take the focus from the number edit first.
  // It must come before the number is read below, because it may set the edit's text.
  if (!dbFirstExit()) return;
  ProductSaveInput input;
  input.IsAppend = data->GetMode() == RowEditor::Mode::Append;
  input.Number = ui::QStringToGbk(dbFirst->text());
  input.Name = ui::QStringToGbk(dbedName->text());
  input.TaxItemIndex = SelectedTaxIndex();
  input.PriceText = ui::QStringToGbk(DBEdit2->text());
  input.OriginalNumber = m_originalNumber;
  input.OriginalName = m_originalName;
  const ProductRefusal refusal = m_flow.CheckProductSave(input);
  if (refusal != ProductRefusal::None) {
    ui::InfoBox(ProductRefusalText(refusal));
    switch (ProductRefusalField(refusal)) {
      case ProductField::Number:
        dbFirst->setFocus();
        break;
      case ProductField::Name:
        dbedName->setFocus();
        break;
      case ProductField::TaxItem:
        dbedItem->setFocus();
        break;
      case ProductField::Price:
        DBEdit2->setFocus();
        break;
      case ProductField::None:
        break;
    }
    return;
  }
  TEditForm::BtnSaveClick();
  // Still editing means the base save did not finish, so the operator's input is left alone.
  // Otherwise the rows are read again and the saved product is made current.
  if (!IsEditing()) ReopenAt(input.Number);
}

// An empty number skips the search and leaves the row that Open made current.
void TFrm_ProdItem::ReopenAt(const std::string& productNo) {
  RowEditor* data = EditedRows();
  if (!data) return;
  data->Open();
  if (!productNo.empty()) data->Locate(listcol::kProductNo, productNo);
  ReloadGrid();
  UpdateButtons();
}

void TFrm_ProdItem::FlatButton2Click() {
  if (!ui::ConfirmBox(base::text::Gbk("确认要将项目资料导出到文本文件么？？？"))) return;
  ui::BusyCursor busy;
  const QString path = ChooseFile(true);
  if (path.isEmpty()) return;
  size_t count = 0;
  switch (m_flow.ExportProducts(path.toStdString(), count)) {
    case MasterDataFlow::FileResult::ReadFailed:
      Warn(base::text::Gbk("读数据库错误！"));
      return;
    case MasterDataFlow::FileResult::WriteFailed:
      Warn(base::text::Gbk("文件写入失败！"));
      return;
    case MasterDataFlow::FileResult::Done:
      break;
  }
  // Reached after Done alone, since both failures have returned with their own message.
  Warn(ExportDoneMessage(count));
  ReopenAt({});
}

void TFrm_ProdItem::BtnBackUpClick() {
  if (m_openForm) m_openForm("TFrm_BackUp");
}

void TFrm_ProdItem::BtnLoadRecordClick() {
  if (!ui::ConfirmBox(base::text::Gbk("确认要导入新的商品数据文件吗，此操作将清空原有数据？？？"))) return;
  ui::BusyCursor busy;
  const QString path = ChooseFile(false);
  if (path.isEmpty()) {
    // Past the confirmation each way out reopens the rows, even a cancelled file dialog.
    ReopenAt({});
    return;
  }
  // A file of another encoding, or too large, is refused before the
  // catalogue is touched.
  std::string file, fault;
  if (!ReadGbkTextFile(path.toStdString(), file, fault)) {
    Warn(fault);
    ReopenAt({});
    return;
  }
  bool isDone = false;
  // The returned text tells the operator how the import ended, and the rows are read again
  // whatever the outcome.
  Warn(m_flow.ImportProducts(file, m_state.taxpayer.CurTradeType, isDone));
  ReopenAt({});
}

}  // namespace desk
