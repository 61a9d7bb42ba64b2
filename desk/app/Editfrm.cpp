/*
 * Runs a dialog that browses one data set in a grid and edits one of its rows at a time in a panel
 * filled by the derived form. The derived form calls Bind before the first show; FormShow then
 * opens the data set, and ReloadGrid copies its rows into DatasetGridModel. From there the data
 * set's own state decides the mode: IsEditing reads it, and UpdateButtons turns it into visible
 * and enabled controls. BeginEdit notes the current row in m_bookmark, and saving or cancelling
 * uses that note to find the way back. Closing by any route drops an unfinished edit and closes
 * the data set.
 */
#include "app/Editfrm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "app/DataUi.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace desk {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QPushButton* MakeButton(const char* caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(U(caption), parent);
  button->setObjectName(name);
  // Push buttons in a QDialog are auto-default unless told otherwise, so Enter in a line edit
  // would press one of them.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Walks the data set's own cursor over the rows and puts it back at the end, so the caller's
// current row survives. SetColumns does not notify the view, so a Reload has to follow it before
// the grid draws: data() indexes m_cells by the column count of m_columns.
void DatasetGridModel::Reload(db::Dataset& data) {
  beginResetModel();
  m_cells.clear();
  const size_t current = data.RecNo();
  for (size_t row = 0; row < data.RecordCount(); ++row) {
    data.MoveTo(row);
    std::vector<QString> cells;
    for (const GridColumn& column : m_columns) {
      const std::string text = db::AsText(data.Field(column.field));
      // The mask has a fixed length, so "1234" and "12345678" both show six asterisks, while an
      // empty value stays visibly empty.
      cells.push_back(column.isMasked ? (text.empty() ? QString() : QStringLiteral("******")) : ui::GbkToQString(text));
    }
    m_cells.push_back(std::move(cells));
  }
  // An empty data set has no row to go back to.
  if (data.RecordCount() > 0) data.MoveTo(current);
  endResetModel();
}

int DatasetGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

int DatasetGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant DatasetGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return m_cells[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
}

QVariant DatasetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return m_columns[static_cast<size_t>(section)].header;
}

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditForm");
  setWindowTitle(U("编辑窗体"));
  PButton = new QWidget(this);
  PBrowse = new QWidget(PButton);
  PSave = new QWidget(PButton);
  BtnAdd = MakeButton("添加(&A)", "BtnAdd", PBrowse);
  BtnEdit = MakeButton("编辑(&E)", "BtnEdit", PBrowse);
  BtnDelete = MakeButton("删除(&D)", "BtnDelete", PBrowse);
  BtnClose = MakeButton("返回(&X)", "BtnClose", PBrowse);
  BtnSave = MakeButton("保存(&S)", "BtnSave", PSave);
  BtnCancel = MakeButton("取消(&C)", "BtnCancel", PSave);
  auto* browseLayout = new QHBoxLayout(PBrowse);
  for (QPushButton* b : {BtnAdd, BtnEdit, BtnDelete, BtnClose}) browseLayout->addWidget(b);
  auto* saveLayout = new QHBoxLayout(PSave);
  saveLayout->addWidget(BtnSave);
  saveLayout->addWidget(BtnCancel);
  auto* buttonLayout = new QHBoxLayout(PButton);
  buttonLayout->addWidget(PBrowse);
  buttonLayout->addWidget(PSave);
  buttonLayout->addStretch();

  PBack = new QWidget(this);
  PData = new QWidget(PBack);
  PData->setObjectName("PData");
  PGrid = new QWidget(PBack);
  Label5 = new QLabel(PData);
  dbFirst = new QLineEdit(PData);
  dbFirst->setObjectName("dbFirst");
  MainDbGrid = new QTableView(PGrid);
  MainDbGrid->setObjectName("MainDbGrid");
  MainDbGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  MainDbGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  MainDbGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_model = new DatasetGridModel(this);
  MainDbGrid->setModel(m_model);
  auto* gridLayout = new QVBoxLayout(PGrid);
  gridLayout->addWidget(MainDbGrid);
  auto* backLayout = new QVBoxLayout(PBack);
  backLayout->addWidget(PData);
  backLayout->addWidget(PGrid, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PButton);
  layout->addWidget(PBack, 1);

  auto guarded = [this](void (TEditForm::*handler)()) {
    return [this, handler] { ui::RunGuarded([this, handler] { (this->*handler)(); }); };
  };
  connect(BtnAdd, &QPushButton::clicked, this, guarded(&TEditForm::BtnAddClick));
  connect(BtnEdit, &QPushButton::clicked, this, guarded(&TEditForm::BtnEditClick));
  connect(BtnDelete, &QPushButton::clicked, this, guarded(&TEditForm::BtnDeleteClick));
  connect(BtnSave, &QPushButton::clicked, this, guarded(&TEditForm::BtnSaveClick));
  connect(BtnCancel, &QPushButton::clicked, this, guarded(&TEditForm::BtnCancelClick));
  connect(BtnClose, &QPushButton::clicked, this, &TEditForm::BtnCloseClick);
  // Connected after setModel, because a view gets a new selection model with each model it is
  // given.
  connect(MainDbGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // During an edit the data set must stay on the row being edited, so a grid move is
            // ignored then.
            if (!m_data || IsEditing() || !current.isValid()) return;
            m_data->MoveTo(static_cast<size_t>(current.row()));
            LoadFields();
            AfterScroll();
          });
}

// Keeps the pointer without taking ownership, so the data set must outlive the form; done() still
// uses it. With null the form opens with an empty grid and the handlers do nothing.
void TEditForm::Bind(db::Dataset* data, std::vector<GridColumn> columns, std::string orderBy) {
  m_data = data;
  m_model->SetColumns(std::move(columns));
  m_orderBy = std::move(orderBy);
}

bool TEditForm::IsEditing() const {
  return m_data && (m_data->GetState() == db::Dataset::State::Edit || m_data->GetState() == db::Dataset::State::Insert);
}

void TEditForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A later show event must not run FormShow again, since reopening the data set would disturb an
  // edit in progress.
  if (m_isShown) return;
  m_isShown = true;
  ui::RunGuarded([this] { FormShow(); });
}

// Escape, the window's close button and BtnClose all come here through reject(), so this one place
// covers the clean-up.
void TEditForm::done(int result) {
  ui::RunGuarded([this] { FormClose(); });
  QDialog::done(result);
}

void TEditForm::FormShow() {
  // Read fresh on every opening: rows another form changed since the last
  // reading are shown and edited as they now stand.
  if (m_data) m_data->Open({}, {}, m_orderBy);
  ReloadGrid();
  UpdateButtons();
}

void TEditForm::FormClose() {
  if (!m_data) return;
  if (IsEditing()) m_data->Cancel();
  if (m_data->IsOpen()) m_data->Close();
}

void TEditForm::ReloadGrid() {
  if (!m_data) return;
  m_model->Reload(*m_data);
  if (m_data->RecordCount() > 0) {
    // Without the block, selectRow would raise currentRowChanged, and its handler would load the
    // fields and call AfterScroll once more than the two calls below.
    MainDbGrid->selectionModel()->blockSignals(true);
    MainDbGrid->selectRow(static_cast<int>(m_data->RecNo()));
    MainDbGrid->selectionModel()->blockSignals(false);
  }
  // Runs for an empty data set too, so a derived LoadFields must cope with having no current row.
  LoadFields();
  AfterScroll();
}

void TEditForm::UpdateButtons() {
  const bool isEditing = IsEditing();
  const bool hasRows = m_data && m_data->RecordCount() > 0;
  PBrowse->setVisible(!isEditing);
  PSave->setVisible(isEditing);
  PGrid->setEnabled(!isEditing);
  BtnAdd->setEnabled(!isEditing);
  PData->setEnabled(isEditing);
  BtnSave->setEnabled(isEditing);
  BtnCancel->setEnabled(isEditing);
  BtnEdit->setEnabled(!isEditing && hasRows);
  BtnDelete->setEnabled(!isEditing && hasRows);
}

// Shared start of adding and editing. The bookmark is taken before the state changes, as it is the
// row that cancelling returns to. If Append or Edit fails, the data set is not left waiting for
// input here: the buttons are set from its actual state and the fields keep their contents.
void TEditForm::BeginEdit(bool isAppend) {
  if (!m_data) return;
  if (!m_data->IsOpen()) m_data->Open({}, {}, m_orderBy);
  m_bookmark = m_data->RecNo();
  BtnAdd->setFocus();
  const int s = isAppend ? m_data->Append() : m_data->Edit();
  if (s != db::kDbOk) {
    UpdateButtons();
    return;
  }
  LoadFields();
  UpdateButtons();
  dbFirst->setReadOnly(false);
  dbFirst->setEnabled(true);
  dbFirst->setFocus();
}

void TEditForm::BtnAddClick() { BeginEdit(true); }
void TEditForm::BtnEditClick() { BeginEdit(false); }

void TEditForm::BtnDeleteClick() {
  if (!m_data || m_data->RecordCount() == 0) return;
  if (ui::ShowMessage(k7text::Gbk("确认删除当前记录吗？"), ui::Buttons::OkCancel, k7text::Gbk("确认"),
                      ui::Icon::Question) == ui::Answer::Ok) {
    if (m_data->Delete() != db::kDbOk) ui::ShowDbFailure(k7text::Gbk("写数据库错误！"));
  }
  ReloadGrid();
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

void TEditForm::BtnSaveClick() {
  if (!m_data || !IsEditing()) return;
  // Takes the focus off the data control first, so whatever that control does on losing focus
  // happens before StoreFields reads it.
  BtnSave->setFocus();
  StoreFields();
  // Read before Post, because it picks the row to show afterwards: an edit begun on row 4 returns
  // to row 4, an append goes to the last row. If Post fails, the method returns with the typed
  // values still in the panel.
  const bool wasAppend = m_data->GetState() == db::Dataset::State::Insert;
  if (m_data->Post() != db::kDbOk) {
    ui::ShowMessage(k7text::Gbk("写数据库错误！"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    return;
  }
  if (wasAppend) {
    m_data->Last();
  } else {
    m_data->MoveTo(m_bookmark);
  }
  ReloadGrid();
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

void TEditForm::BtnCancelClick() {
  if (!m_data) return;
  m_data->Cancel();
  // Cancelling an append to an empty table leaves no rows, hence the test before moving.
  if (m_data->RecordCount() > 0) m_data->MoveTo(m_bookmark);
  ReloadGrid();
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

}  // namespace desk
