/*
 * Drives a list-and-edit dialog over a RowEditor, which holds the rows, the current position and
 * the editing mode. Opening the form opens the data, copies its cells into the grid model and
 * loads the current row into the fields. Selecting a row moves the data and reloads the fields;
 * adding or editing switches the panels until the row is saved or cancelled. Button states are
 * derived from the RowEditor's mode, so UpdateButtons has to follow each change of mode. Bind must
 * come before the first showing, as without data the handlers do nothing.
 */
#include "core/ui/Editfrm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QVBoxLayout>

#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/RunGuarded.h"
#include "core/ui/UiSeam.h"
#include "text/Gbk.h"

namespace desk {

namespace {

using ui::U;

}  // namespace

// Copies the displayed text of every row, so later changes in the RowEditor stay invisible until
// the next call. The reset pair tells attached views to drop their old indexes, and with them the
// selection.
void ListGridModel::Reload(RowEditor& rows) {
  beginResetModel();
  m_cells.clear();
  for (size_t row = 0; row < rows.RowCount(); ++row) {
    std::vector<QString> cells;
    for (const GridColumn& column : m_columns) {
      const std::string text = rows.Cell(row, column.column);
      // A masked value shows as six stars whatever its length, so the grid does not give the
      // length away; an empty one stays blank and can be told from a filled one.
      cells.push_back(column.isMasked ? (text.empty() ? QString() : QStringLiteral("******")) : ui::GbkToQString(text));
    }
    m_cells.push_back(std::move(cells));
  }
  endResetModel();
}

int ListGridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table; Qt asks for the top
  // level with an invalid parent.
  return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

int ListGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant ListGridModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  // Not bounds-checked: the index must come from the rows and columns of the last Reload, which
  // stored one cell per column.
  return m_cells[static_cast<size_t>(index.row())][static_cast<size_t>(index.column())];
}

QVariant ListGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  return m_columns[static_cast<size_t>(section)].header;
}

TEditForm::TEditForm(QWidget* parent) : QDialog(parent) {
  setObjectName("EditForm");
  setWindowTitle(U("编辑窗体"));
  PButton = new QWidget(this);
  PBrowse = new QWidget(PButton);
  PSave = new QWidget(PButton);
  BtnAdd = ui::MakeButton(PBrowse, "BtnAdd", "添加(&A)");
  BtnEdit = ui::MakeButton(PBrowse, "BtnEdit", "编辑(&E)");
  BtnDelete = ui::MakeButton(PBrowse, "BtnDelete", "删除(&D)");
  BtnClose = ui::MakeButton(PBrowse, "BtnClose", "返回(&X)");
  BtnSave = ui::MakeButton(PSave, "BtnSave", "保存(&S)");
  BtnCancel = ui::MakeButton(PSave, "BtnCancel", "取消(&C)");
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
  m_model = new ListGridModel(this);
  MainDbGrid->setModel(m_model);
  auto* gridLayout = new QVBoxLayout(PGrid);
  gridLayout->addWidget(MainDbGrid);
  auto* backLayout = new QVBoxLayout(PBack);
  backLayout->addWidget(PData);
  backLayout->addWidget(PGrid, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PButton);
  layout->addWidget(PBack, 1);

  // Wraps a handler so that a click runs it inside RunGuarded; the inner lambda copies the member
  // pointer, which outlives this constructor's scope that way.
  auto guarded = [this](void (TEditForm::*handler)()) {
    return [this, handler] { ui::RunGuarded([this, handler] { (this->*handler)(); }); };
  };
  connect(BtnAdd, &QPushButton::clicked, this, guarded(&TEditForm::BtnAddClick));
  connect(BtnEdit, &QPushButton::clicked, this, guarded(&TEditForm::BtnEditClick));
  connect(BtnDelete, &QPushButton::clicked, this, guarded(&TEditForm::BtnDeleteClick));
  connect(BtnSave, &QPushButton::clicked, this, guarded(&TEditForm::BtnSaveClick));
  connect(BtnCancel, &QPushButton::clicked, this, guarded(&TEditForm::BtnCancelClick));
  connect(BtnClose, &QPushButton::clicked, this, &TEditForm::BtnCloseClick);
  // Has to come after setModel, which gives the view a new selection model; a connection to an
  // earlier one would not see these changes.
  connect(MainDbGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // While a row is being edited the position must not move, or the typed values would be
            // overwritten by LoadFields.
            if (!m_data || IsEditing() || !current.isValid()) return;
            m_data->MoveTo(static_cast<size_t>(current.row()));
            LoadFields();
            AfterScroll();
          });
}

void TEditForm::Bind(RowEditor* data, std::vector<GridColumn> columns) {
  m_data = data;
  m_model->SetColumns(std::move(columns));
}

bool TEditForm::IsEditing() const { return m_data && m_data->IsEditing(); }

void TEditForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Qt can send further show events, for instance when a minimised window is restored; those for
  // which IsFirst() is false do not reopen the data.
  if (!m_shown.IsFirst()) return;
  ui::RunGuarded([this] { FormShow(); });
}

// Accepting, rejecting and closing a visible dialog all pass through here, so the data is closed
// on each of these ways out, before the dialog hides.
void TEditForm::done(int result) {
  ui::RunGuarded([this] { FormClose(); });
  QDialog::done(result);
}

void TEditForm::FormShow() {
  // Read fresh on every opening: rows another form changed since the last
  // reading are shown and edited as they now stand.
  if (m_data) m_data->Open();
  ReloadGrid();
  UpdateButtons();
}

void TEditForm::FormClose() {
  if (!m_data) return;
  m_data->Close();
}

void TEditForm::ReloadGrid() {
  if (!m_data) return;
  m_model->Reload(*m_data);
  if (m_data->RowCount() > 0) {
    // Selecting the row would otherwise fire currentRowChanged and run its handler. With signals
    // blocked, the fields are loaded once, below, and that also happens when there are no rows.
    MainDbGrid->selectionModel()->blockSignals(true);
    MainDbGrid->selectRow(static_cast<int>(m_data->Current()));
    MainDbGrid->selectionModel()->blockSignals(false);
  }
  LoadFields();
  AfterScroll();
}

void TEditForm::UpdateButtons() {
  const bool isEditing = IsEditing();
  const bool hasRows = m_data && m_data->RowCount() > 0;
  // The two button panels take turns, and the grid is disabled during an edit so that the operator
  // cannot pick another row.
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

void TEditForm::BeginEdit(bool isAppend) {
  if (!m_data) return;
  if (!m_data->IsOpen()) m_data->Open();
  // Remembered before Append or Edit is called, so that cancelling, or saving an edit, can come
  // back to this row. With row 2 current, adding and then cancelling returns to row 2.
  m_bookmark = m_data->Current();
  BtnAdd->setFocus();
  const RowEditor::Result s = isAppend ? m_data->Append() : m_data->Edit();
  // On a refusal the fields are left unloaded and the buttons are set again from the mode the data
  // is actually in.
  if (s != RowEditor::Result::Done) {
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
  if (!m_data || m_data->RowCount() == 0) return;
  if (ui::ShowMessage(base::text::Gbk("确认删除当前记录吗？"), ui::Buttons::OkCancel, base::text::Gbk("确认"),
                      ui::Icon::Question) == ui::Answer::Ok) {
    if (m_data->Delete() != RowEditor::Result::Done) ui::ShowDbFailure(base::text::Gbk("写数据库错误！"));
  }
  // Runs after a refusal or a failed delete too, so the grid shows what the data holds in each
  // case.
  ReloadGrid();
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

void TEditForm::BtnSaveClick() {
  if (!m_data || !IsEditing()) return;
  // Takes the focus from the field being typed in, so that its focus-out handling runs before
  // StoreFields collects the values.
  BtnSave->setFocus();
  StoreFields();
  // Read before Post, while the pending append can still be recognised.
  const bool wasAppend = m_data->GetMode() == RowEditor::Mode::Append;
  if (m_data->Post() != RowEditor::Result::Done) {
    ui::ShowMessage(base::text::Gbk("写数据库错误！"), ui::Buttons::Ok, ui::DefaultCaption(), ui::Icon::Warning);
    // Leaves without reloading, so the typed values stay in the fields after a failed write.
    return;
  }
  if (wasAppend) {
    // A new row is looked for at the end, since the bookmark names the row that was current before
    // the append.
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
  // With an empty table there is no row for the bookmark to name, as when the first ever row is
  // cancelled.
  if (m_data->RowCount() > 0) m_data->MoveTo(m_bookmark);
  ReloadGrid();
  UpdateButtons();
  if (BtnAdd->isEnabled()) BtnAdd->setFocus();
}

}  // namespace desk
