/*
 * Offers the rows of a table in a grid and returns the chosen one as up to three values.
 * ShowSelectCode reads the rows, runs the dialog and takes the result, which the dialog's
 * destructor writes through the pointer from SetChosenOut. A search pads the typed number first
 * and then moves the grid to the first row whose first value starts with it. Grid row r shows
 * m_rows[r] throughout, and CurrentRow depends on that.
 */
#include "entry/ui/SelectCode.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/SessionState.h"
#include "core/ui/FormHelpers.h"
#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "entry/IssuingDialogs.h"
#include "entry/InvoiceLines.h"
#include "text/HexText.h"

namespace desk {

// Holds the first column's name from the last call of ShowSelectCode that could read its rows.
std::string SelectSearchField;

namespace {
using ui::U;
constexpr int kColumnWidth = 100;
constexpr int kSecondColumnWidth = 200;
constexpr int kGridWidthPerColumn = 120;
constexpr int kPanelWidth = 230;
}  // namespace

TfrmSelectCode::TfrmSelectCode(const SessionState& state, const std::vector<std::string>& captions,
                               std::vector<std::vector<std::string>> rows, QWidget* parent)
    : QDialog(parent), m_state(state), m_rows(std::move(rows)) {
  setObjectName("frmSelectCode");
  setWindowTitle(U("编号选择"));
  auto* layout = new QHBoxLayout(this);
  const int columns = static_cast<int>(captions.size());
  m_grid = new QTableWidget(static_cast<int>(m_rows.size()), columns, this);
  m_grid->setObjectName("grdSelCode");
  m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int c = 0; c < columns; ++c) {
    auto* header = new QTableWidgetItem(ui::GbkToQString(captions[static_cast<size_t>(c)]));
    header->setTextAlignment(Qt::AlignCenter);
    m_grid->setHorizontalHeaderItem(c, header);
    m_grid->setColumnWidth(c, c == 1 ? kSecondColumnWidth : kColumnWidth);
  }
  for (size_t r = 0; r < m_rows.size(); ++r) {
    // Rows may be shorter or longer than the captions: with three captions a row of two values
    // leaves the third cell empty, and a fourth value is not shown but still returned by
    // CurrentRow.
    for (int c = 0; c < columns && static_cast<size_t>(c) < m_rows[r].size(); ++c) {
      m_grid->setItem(static_cast<int>(r), c,
                      new QTableWidgetItem(ui::GbkToQString(m_rows[r][static_cast<size_t>(c)])));
    }
  }
  // Every heading and value whole, the grid as wide as its columns.
  ui::FitColumnsToText(*m_grid);
  // Adds row header, frame and scroll bar to the columns, so that the bar covers none of them. The
  // floor is 120 per column, so three columns never go below 360.
  int gridWidth = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth() +
                  m_grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
  for (int c = 0; c < columns; ++c) gridWidth += m_grid->columnWidth(c);
  m_grid->setFixedWidth(std::max(kGridWidthPerColumn * columns, gridWidth));
  layout->addWidget(m_grid);

  auto* panel = new QVBoxLayout;
  auto* lbSearch = new QLabel(captions.empty() ? QString() : ui::GbkToQString(captions[0]), this);
  lbSearch->setObjectName("lbSearch");
  m_edSearch = new QLineEdit(this);
  m_edSearch->setObjectName("edSearch");
  // The find button's own key: Alt+O belongs to the OK button.
  auto* find = new QPushButton(U("查找[&F]"), this);
  find->setObjectName("btnFind1");
  auto* lbName = new QLabel(captions.size() > 1 ? ui::GbkToQString(captions[1]) : QString(), this);
  lbName->setObjectName("lbName");
  m_edName = new QLineEdit(this);
  m_edName->setObjectName("edName");
  m_edName->setReadOnly(true);
  auto* ok = new QPushButton(U("确定[&O]"), this);
  ok->setObjectName("btnOK");
  auto* cancel = new QPushButton(U("放弃[&C]"), this);
  cancel->setObjectName("BtnCancel");
  // Enter in the search field also reaches the dialog, which would otherwise press an automatic
  // default button.
  for (auto* b : {find, ok, cancel}) b->setAutoDefault(false);
  for (QWidget* w : std::initializer_list<QWidget*>{lbSearch, m_edSearch, find, lbName, m_edName, ok, cancel}) {
    panel->addWidget(w);
  }
  panel->addStretch();
  layout->addLayout(panel);
  resize(m_grid->width() + kPanelWidth, 400);

  connect(find, &QPushButton::clicked, this, &TfrmSelectCode::btnFind1Click);
  // Enter finds and confirms in one go, but only when a row matched; otherwise the dialog stays
  // open.
  connect(m_edSearch, &QLineEdit::returnPressed, this, [this] {
    btnFind1Click();
    if (m_isFound) accept();
  });
  connect(m_edSearch, &QLineEdit::editingFinished, this, &TfrmSelectCode::edSearchExit);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_grid, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
  connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
    const auto values = CurrentRow();
    m_edName->setText(values.size() > 1 ? ui::GbkToQString(values[1]) : QString());
    (void)row;
  });
  // Comes after the connect above, so that the first row already fills m_edName.
  if (!m_rows.empty()) m_grid->setCurrentCell(0, 0);
}

TfrmSelectCode::~TfrmSelectCode() {
  // Written on cancel as well; the dialog's result tells whether the row was chosen.
  if (m_chosenOut != nullptr) *m_chosenOut = CurrentRow();
}

void TfrmSelectCode::edSearchExit() {
  const std::string text = ui::QStringToGbk(m_edSearch->text());
  // A blank field stays blank; padding would turn it into a number of zeros.
  if (base::text::TrimBlanks(text).empty()) return;
  m_edSearch->setText(ui::GbkToQString(base::text::PadStr(text, "0", "L", m_state.taxpayer.ProductNoWidth)));
}

void TfrmSelectCode::btnFind1Click() {
  // Padded here too, since Enter runs the search before editingFinished is sent.
  edSearchExit();
  m_isFound = false;
  const QString wanted = m_edSearch->text();
  for (size_t r = 0; r < m_rows.size(); ++r) {
    if (!m_rows[r].empty() && ui::GbkToQString(m_rows[r][0]).startsWith(wanted, Qt::CaseInsensitive)) {
      m_grid->setCurrentCell(static_cast<int>(r), 0);
      // An empty text is the start of whatever value comes first, so an empty search goes to the
      // first row but doesn't count as found, and Enter then doesn't accept it.
      m_isFound = !wanted.isEmpty();
      return;
    }
  }
}

void TfrmSelectCode::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  m_edSearch->setFocus(Qt::OtherFocusReason);
}

void TfrmSelectCode::keyPressEvent(QKeyEvent* event) {
  const bool isEnter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The search field handles Enter through returnPressed, so here the key counts only with the
  // focus in the grid.
  if (isEnter && m_grid->hasFocus() && m_grid->currentRow() >= 0) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

std::vector<std::string> TfrmSelectCode::CurrentRow() const {
  const int row = m_grid->currentRow();
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return {};
  // Taken from m_rows, not from the cells, so the GBK text comes back unconverted. Sorting the
  // grid would break the match of the indexes.
  return m_rows[static_cast<size_t>(row)];
}

bool ShowSelectCode(TDm_Tax& dm, const SessionState& state, const std::string& table,
                    const std::vector<std::string>& columns, const std::vector<std::string>& captions,
                    std::string& value1, std::string& value2, std::string& value3) {
  // Cleared first, so a failed read or a cancelled dialog leaves three empty values.
  value1.clear();
  value2.clear();
  value3.clear();
  std::vector<std::vector<std::string>> rows;
  if (!ReadSelectCodeRows(dm, {table, columns}, rows)) return false;
  // `columns` must not be empty.
  SelectSearchField = columns[0];
  std::vector<std::string> chosen;
  const bool isOk = ui::ShowFormModal([&]() -> std::unique_ptr<QDialog> {
    auto form = std::make_unique<TfrmSelectCode>(state, captions, rows);
    form->SetChosenOut(&chosen);
    return form;
  });
  // `chosen` is filled by the dialog's destructor, so the form has to be gone when ShowFormModal
  // returns. It stays empty when the table had no rows, and OK then counts as no choice.
  if (!isOk || chosen.empty()) return false;
  value1 = chosen[0];
  if (chosen.size() > 1) value2 = chosen[1];
  if (chosen.size() > 2) value3 = chosen[2];
  return true;
}

}  // namespace desk
