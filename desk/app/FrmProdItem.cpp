/*
 * Maintains the product catalogue, one product at a time through the edit form or as a whole
 * through text file export and import. Tax items tie it together: both combo boxes list them in
 * the order of m_taxItems, so a box index is also an index into that list. LoadFields shows a row
 * and remembers its number and name for the save check, and StoreFields writes the boxes back.
 * ReopenAt then reads the table anew after a finished save, an export or an import attempt.
 */
#include "app/FrmProdItem.h"

#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/DataUi.h"
#include "text/GbkText.h"
#include "core/Money.h"
#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "masterdata/CatalogueRules.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

namespace desk {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

std::string FieldText(db::Dataset& data, const char* field) { return db::AsText(data.Field(field)); }

void Warn(const std::string& textGbk) {
  ui::ShowMessage(textGbk, ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
}

// The GBK lead byte of the full-width punctuation, which no product text
// takes from the keyboard.
constexpr unsigned char kFullWidthPunctuationLead = 0xA1;
constexpr int kNameMaxChars = 40;
constexpr char kFileFilter[] = "*.txt (*.txt);;*.* (*)";

}  // namespace

TFrm_ProdItem::TFrm_ProdItem(TDm_Tax& dm, SessionState& state, QWidget* parent)
    : TEditForm(parent), m_dm(dm), m_state(state) {
  setObjectName("Frm_ProdItem");
  setWindowTitle(U("销售产品资料维护"));
  BtnClose->setText(U("关闭[&C]"));
  // With no configured width the limit is 32767, the default of QLineEdit.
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
  FlatButton2 = new QPushButton(U("导出数据[&R]"), PBrowse);
  FlatButton2->setObjectName("FlatButton2");
  FlatButton2->setToolTip(hint);
  for (QPushButton* b : {BtnLoadRecord, FlatButton2}) {
    b->setAutoDefault(false);
    PBrowse->layout()->addWidget(b);
  }
  connect(BtnLoadRecord, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { BtnLoadRecordClick(); }); });
  connect(FlatButton2, &QPushButton::clicked, this, [this] { ui::RunGuarded([this] { FlatButton2Click(); }); });

  // An empty path stands for a cancelled dialog, and both callers test for it. Saving builds the
  // dialog by hand because the static QFileDialog call offers no way to set a default suffix.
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

  Bind(m_dm.Table("Product_Item"),
       {{"Product_NO", U("编号")},
        {"Product_Name", U("品名及规格")},
        {"Prod_Unit", U("单位")},
        {"Product_Price", U("单价")},
        {"ShortName", U("税目名称")},
        {"TaxItemNO", U("税目编码")},
        {"TaxItemIndex", U("税目索引号")}},
       "Product_NO");
  resize(760, 520);
}

void TFrm_ProdItem::LoadTaxItems() {
  ProductStore(m_dm).ListTaxItems(m_taxItems);
  for (QComboBox* box : {dbedItem, DBLookupComboBox1}) {
    // Clearing would otherwise signal index -1 and make one box change the other halfway through
    // the reload.
    const QSignalBlocker block(box);
    box->clear();
  }
  // Both boxes are filled in step. The first name added becomes current at index 0 while the
  // number box is still empty, so follow skips it; the first number then becomes current by itself
  // and the two agree.
  for (const TaxItemRow& item : m_taxItems) {
    dbedItem->addItem(ui::GbkToQString(item.ItemCName));
    DBLookupComboBox1->addItem(ui::GbkToQString(item.TaxItemNO));
  }
}

void TFrm_ProdItem::FormShow() {
  // The tax items come before the rows, since SelectTaxItem can only find a row's item in a filled
  // list.
  LoadTaxItems();
  if (db::Dataset* data = EditedData()) data->Open({}, {}, "Product_NO");
  TEditForm::FormShow();
}

// Texts are compared with blanks trimmed. If several items share an index the last one wins, and
// without a match -1 leaves both boxes unselected, so an unknown item is not shown as some other
// one.
void TFrm_ProdItem::SelectTaxItem(const std::string& index) {
  int found = -1;
  for (size_t i = 0; i < m_taxItems.size(); ++i) {
    if (k7text::TrimBlanks(m_taxItems[i].TaxItemIndex) == k7text::TrimBlanks(index)) found = static_cast<int>(i);
  }
  dbedItem->setCurrentIndex(found);
}

// No selection gives an empty index, which goes into the save check as it is.
std::string TFrm_ProdItem::SelectedTaxIndex() const {
  const int i = dbedItem->currentIndex();
  return i >= 0 && static_cast<size_t>(i) < m_taxItems.size() ? m_taxItems[static_cast<size_t>(i)].TaxItemIndex
                                                              : std::string();
}

void TFrm_ProdItem::LoadFields() {
  db::Dataset* data = EditedData();
  if (!data) return;
  // While editing, the row buffer counts even at end of data, as when adding to an empty table.
  // Outside editing, end of data means there is no row and the boxes are blanked.
  const bool hasRow = IsEditing() || !data->Eof();
  auto text = [&](const char* field) { return hasRow ? FieldText(*data, field) : std::string(); };
  dbFirst->setText(ui::GbkToQString(text("Product_NO")));
  dbedName->setText(ui::GbkToQString(text("Product_Name")));
  SelectTaxItem(text("TaxItemIndex"));
  // A null price shows as an empty box, not as zero. Others go through fen, so 12.5 yuan is
  // formatted from 1250, by the same function that StoreFields uses.
  const db::Value price = hasRow ? data->Field("Product_Price") : db::Value{};
  DBEdit2->setText(db::IsNull(price) ? QString()
                                     : QString::fromStdString(CataloguePriceText(YuanToFen(db::AsDouble(price)))));
  DBEdit4->setText(ui::GbkToQString(text("Prod_Unit")));
  // A new row has no earlier number or name, so the save check gets empty originals for it.
  const bool isAppend = data->GetState() == db::Dataset::State::Insert;
  m_originalNumber = isAppend ? std::string() : text("Product_NO");
  m_originalName = isAppend ? std::string() : text("Product_Name");
}

void TFrm_ProdItem::StoreFields() {
  db::Dataset* data = EditedData();
  data->SetField("Product_NO", ui::QStringToGbk(dbFirst->text()));
  data->SetField("Product_Name", ui::QStringToGbk(dbedName->text()));
  const int i = dbedItem->currentIndex();
  if (i >= 0 && static_cast<size_t>(i) < m_taxItems.size()) {
    // Index, number and name are copied from one item, so the three columns cannot disagree.
    // Without a selection they are left alone.
    const TaxItemRow& item = m_taxItems[static_cast<size_t>(i)];
    data->SetField("TaxItemIndex", item.TaxItemIndex);
    data->SetField("TaxItemNO", item.TaxItemNO);
    data->SetField("ShortName", item.ItemCName);
  }
  int64_t fen = 0;
  CataloguePriceFen(ui::QStringToGbk(DBEdit2->text()), fen);
  data->SetField("Product_Price", CataloguePriceText(fen));
  data->SetField("Prod_Unit", ui::QStringToGbk(DBEdit4->text()));
}

// Enter steps to the next field, except in the price box, where it saves. Elsewhere a key whose
// text starts with the punctuation lead byte is swallowed: the Chinese full stop is A1 A3 in GBK
// and is dropped, while 中 is D6 D0 and passes.
bool TFrm_ProdItem::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == DBEdit2) {
        if (BtnSave->isEnabled()) BtnSave->click();
      } else {
        focusNextChild();
      }
      return true;
    }
    if (watched != DBEdit2 && !key->text().isEmpty()) {
      const std::string gbk = ui::QStringToGbk(key->text());
      if (!gbk.empty() && static_cast<unsigned char>(gbk[0]) == kFullWidthPunctuationLead) return true;
    }
  }
  if (watched == dbFirst && event->type() == QEvent::FocusOut && IsEditing()) dbFirstExit();
  return TEditForm::eventFilter(watched, event);
}

// ProductNumberExit may rewrite the text it is given, so the result goes back into the box. A
// refused number stays there for correction; BtnSaveClick stops on false, the focus-out path
// ignores it.
bool TFrm_ProdItem::dbFirstExit() {
  std::string text = ui::QStringToGbk(dbFirst->text());
  if (!ProductNumberExit(m_state.taxpayer.ProductNoWidth, text)) {
    Warn(k7text::Gbk("请输入正确的项目编号！"));
    dbFirst->setFocus();
    return false;
  }
  dbFirst->setText(ui::GbkToQString(text));
  return true;
}

void TFrm_ProdItem::BtnAddClick() {
  const int width = m_state.taxpayer.ProductNoWidth;
  // A number is never made up: without a free one the product is not added.
  const std::string next = m_dm.NextProductNo(width);
  if (next.empty()) {
    Warn(k7text::Gbk("不能生成新的项目编号，产品未添加！"));
    return;
  }
  TEditForm::BtnAddClick();
  // The base form may not have started an edit, and then the boxes still belong to the current
  // row.
  if (!IsEditing()) return;
  dbFirst->setText(ui::GbkToQString(k7text::PadStr(next, "0", "L", width)));
  if (!m_taxItems.empty()) dbedItem->setCurrentIndex(0);
}

void TFrm_ProdItem::BtnSaveClick() {
  db::Dataset* data = EditedData();
  if (!data || !IsEditing()) return;
  // Runs before the boxes are read, so the checks below see the number in its final form.
  if (!dbFirstExit()) return;
  ProductSaveInput input;
  input.IsAppend = data->GetState() == db::Dataset::State::Insert;
  input.Number = ui::QStringToGbk(dbFirst->text());
  input.Name = ui::QStringToGbk(dbedName->text());
  input.TaxItemIndex = SelectedTaxIndex();
  input.PriceText = ui::QStringToGbk(DBEdit2->text());
  input.OriginalNumber = m_originalNumber;
  input.OriginalName = m_originalName;
  ProductStore store(m_dm);
  const ProductRefusal refusal = CheckProductSave(store, input);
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
  // Still being in edit mode means the save did not finish, and reopening the table then would
  // lose the typed row.
  if (!IsEditing()) ReopenAt(input.Number);
}

// An empty number skips the search, for callers with no particular product to return to.
void TFrm_ProdItem::ReopenAt(const std::string& productNo) {
  db::Dataset* data = EditedData();
  if (!data) return;
  data->Open({}, {}, "Product_NO");
  if (!productNo.empty()) data->Locate("Product_NO", {productNo});
  ReloadGrid();
  UpdateButtons();
}

void TFrm_ProdItem::FlatButton2Click() {
  if (!ui::ConfirmBox(k7text::Gbk("确认要将项目资料导出到文本文件么？？？"))) return;
  ui::BusyCursor busy;
  const QString path = ChooseFile(true);
  if (path.isEmpty()) return;
  std::vector<ProductRow> products;
  if (!ProductStore(m_dm).ListProducts(products)) {
    Warn(k7text::Gbk("读数据库错误！"));
    return;
  }
  // Binary mode keeps the line ends exactly as FormatCatalogueFile wrote them; text mode on
  // Windows would change them.
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  out << FormatCatalogueFile(products);
  // Closing flushes the buffer first, so the test below catches a failed open, a failed write and
  // a disk that filled up at the end.
  out.close();
  if (!out) {
    Warn(k7text::Gbk("文件写入失败！"));
    return;
  }
  Warn(k7text::Gbk("数据保存成功！共导出") + std::to_string(products.size()) + k7text::Gbk("条数据。"));
  ReopenAt({});
}

void TFrm_ProdItem::BtnLoadRecordClick() {
  if (!ui::ConfirmBox(k7text::Gbk("确认要导入新的商品数据文件吗，此操作将清空原有数据？？？"))) return;
  ui::BusyCursor busy;
  const QString path = ChooseFile(false);
  if (path.isEmpty()) {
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
  ProductStore store(m_dm);
  std::vector<TaxItemRow> taxItems;
  // Read afresh instead of using m_taxItems, which dates from when the form was shown.
  store.ListTaxItems(taxItems);
  std::map<std::string, std::string> indexByNo;
  // emplace keeps the first entry, so of two items with the same number the earlier one supplies
  // the index.
  for (const TaxItemRow& item : taxItems) indexByNo.emplace(item.TaxItemNO, item.TaxItemIndex);
  // The whole file is read before the catalogue is touched: a bad line
  // keeps the old catalogue.
  std::vector<ProductRow> products;
  std::string message;
  if (!ParseCatalogueFile(file, indexByNo, m_state.taxpayer.CurTradeType, products, message)) {
    Warn(message);
    ReopenAt({});
    return;
  }
  std::string failedNo;
  // The only step here that changes the catalogue, reached once every line has been parsed. On
  // failure failedNo supplies the product number for the message.
  if (store.ReplaceProducts(products, failedNo) != db::kDbOk) {
    Warn(k7text::Gbk("数据保存出错，请确认导入文件格式无误！引发错误的商品编号是") + failedNo);
    ReopenAt({});
    return;
  }
  Warn(k7text::Gbk("数据保存成功！共导出") + std::to_string(products.size()) + k7text::Gbk("条数据。"));
  ReopenAt({});
}

}  // namespace desk
