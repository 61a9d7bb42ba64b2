/*
 * Edits the currencies of BZInfo, one row at a time, on top of TEditForm. LoadFields copies the
 * current row into the two boxes, StoreFields writes them back, and BtnSaveClick hands over to the
 * base class's save only once its checks pass. The boxes hold Unicode and the table GBK, so the
 * text is converted on each crossing. LoadFields also keeps the code and name as loaded, for the
 * duplicate checks to compare with.
 */
#include "app/FrmBZInfo.h"

#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>

#include "app/GbkValidator.h"
#include "core/ui/CommonUi.h"
#include "core/ui/QtGbk.h"
#include "data/CurrencyStore.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// Given to the name box's validator as its limit. A Chinese character takes two bytes in GBK, so
// 40 bytes hold 20 of them.
constexpr size_t kCurrencyNameBytes = 40;

}  // namespace

TFrm_BZInfo::TFrm_BZInfo(TDm_Tax& dm, QWidget* parent) : TEditForm(parent), m_dm(dm) {
  setObjectName("Frm_BZInfo");
  setWindowTitle(U("币种资料维护"));
  BtnClose->setText(U("返回[&C]"));
  dbedName = new QLineEdit(PData);
  dbedName->setObjectName("dbedName");
  dbFirst->setValidator(new GbkListValidator(dbFirst, 0));
  dbedName->setValidator(new GbkListValidator(dbedName, kCurrencyNameBytes));
  auto* fields = new QFormLayout(PData);
  Label5->setText(U("币种简称"));
  fields->addRow(Label5, dbFirst);
  fields->addRow(U("币种名称"), dbedName);
  setTabOrder(dbFirst, dbedName);
  for (QLineEdit* edit : {dbFirst, dbedName}) edit->installEventFilter(this);
  Bind(m_dm.Table("BZInfo"), {{"BZNo", U("币种简写")}, {"BZName", U("币种")}}, "BZNo");
  resize(480, 400);
}

bool TFrm_BZInfo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == dbFirst || watched == dbedName)) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      // Returning true consumes the key, so neither the edit nor the dialog acts on it as well.
      return true;
    }
  }
  return TEditForm::eventFilter(watched, event);
}

void TFrm_BZInfo::FormShow() {
  // The table is read fresh first; then the default currency is current when
  // there is one, else the first row.
  TEditForm::FormShow();
  db::Dataset* data = EditedData();
  if (data && data->IsOpen()) {
    if (!data->Locate("BZNo", {std::string(kDefaultCurrencyCode)})) data->First();
    // The current row has just moved, so the grid and the buttons are brought in line with it.
    ReloadGrid();
    UpdateButtons();
  }
}

void TFrm_BZInfo::LoadFields() {
  db::Dataset* data = EditedData();
  if (!data) return;
  // A running edit counts as a row even at Eof; with no row at all both boxes are emptied.
  const bool hasRow = IsEditing() || !data->Eof();
  const std::string code = hasRow ? db::AsText(data->Field("BZNo")) : std::string();
  const std::string name = hasRow ? db::AsText(data->Field("BZName")) : std::string();
  dbFirst->setText(ui::GbkToQString(code));
  dbedName->setText(ui::GbkToQString(name));
  // An appended row has no values before the edit.
  const bool isAppend = data->GetState() == db::Dataset::State::Insert;
  m_originalCode = isAppend ? std::string() : code;
  m_originalName = isAppend ? std::string() : name;
}

void TFrm_BZInfo::StoreFields() {
  db::Dataset* data = EditedData();
  data->SetField("BZNo", ui::QStringToGbk(dbFirst->text()));
  data->SetField("BZName", ui::QStringToGbk(dbedName->text()));
}

void TFrm_BZInfo::BtnSaveClick() {
  db::Dataset* data = EditedData();
  if (!data || !IsEditing()) return;
  const std::string code = ui::QStringToGbk(dbFirst->text());
  const std::string name = ui::QStringToGbk(dbedName->text());
  if (k7text::TrimSpaces(code).empty()) {
    ui::InfoBox(k7text::Gbk("简称不能为空！"));
    dbFirst->setFocus();
    return;
  }
  if (k7text::TrimSpaces(name).empty()) {
    ui::InfoBox(k7text::Gbk("名称不能为空！"));
    dbedName->setFocus();
    return;
  }
  // An append is counted in both checks. In an edit, "USD" left as it was skips the count, while
  // "USD" changed to "EUR" is refused when a row already has "EUR".
  const bool isAppend = data->GetState() == db::Dataset::State::Insert;
  CurrencyStore store(m_dm);
  // A row saved with its own code or name unchanged is no duplicate of itself.
  if ((isAppend || code != m_originalCode) && store.CountCode(code) != 0) {
    ui::InfoBox(k7text::Gbk("简称不能重复！"));
    dbFirst->setFocus();
    return;
  }
  if ((isAppend || name != m_originalName) && store.CountName(name) != 0) {
    ui::InfoBox(k7text::Gbk("名称不能重复！"));
    dbedName->setFocus();
    return;
  }
  TEditForm::BtnSaveClick();
}

}  // namespace desk
