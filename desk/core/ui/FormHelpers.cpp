/*
 * Builds the buttons, boxes and preview row that several forms share, and keeps grid columns wide
 * enough for their text. Message boxes go through ShowMessage, so an installed UiScript can answer
 * them, while the file dialogs call Qt directly. Widgets made here get a Qt parent, which deletes
 * them.
 */
#include "core/ui/FormHelpers.h"

#include <algorithm>

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include "core/ui/UiSeam.h"
#include "text/Gbk.h"
#include "core/ui/QtGbk.h"

namespace desk::ui {

namespace {}  // namespace

QPushButton* MakeButton(QWidget* parent, const char* name, const char* captionUtf8, EnterPresses enter,
                        const char* hintUtf8) {
  auto* button = new QPushButton(U(captionUtf8), parent);
  button->setObjectName(name);
  if (*hintUtf8) button->setToolTip(U(hintUtf8));
  if (enter == EnterPresses::No) button->setAutoDefault(false);
  return button;
}

std::string TextFileDialogPath(bool isSave) {
  const QString filter = U("*.txt (*.txt);;*.* (*)");
  const QString path = isSave ? QFileDialog::getSaveFileName(nullptr, {}, U("项目资料.txt"), filter)
                              : QFileDialog::getOpenFileName(nullptr, {}, {}, filter);
  return path.toStdString();
}

// The warning icon is only asked for: ShowMessage shows Information instead when the text reports
// success and holds no failure word.
void WarnBox(const std::string& textGbk) { ShowMessage(textGbk, Buttons::Ok, DefaultCaption(), Icon::Warning); }

bool AskYesNo(const char* questionUtf8) {
  return ShowMessage(base::text::Gbk(questionUtf8), Buttons::YesNo, base::text::Gbk("确认"), Icon::Question) ==
         Answer::Yes;
}

PreviewButtonRow MakePreviewButtonRow(QWidget* parent, QLabel* printerLabel, QLabel* info) {
  PreviewButtonRow row;
  row.panel = new QWidget(parent);
  row.panel->setObjectName("Panel1");
  auto* panel = new QHBoxLayout(row.panel);
  row.printers = new QComboBox(row.panel);
  row.printers->setObjectName("ComboBox1");
  row.printers->setMinimumWidth(200);
  row.ok = new QPushButton(U("确定[&O]"), row.panel);
  row.ok->setObjectName("btnOK");
  row.cancel = new QPushButton(U("取消[&C]"), row.panel);
  row.cancel->setObjectName("BtnCancel");
  row.print = new QPushButton(U("打印[&P]"), row.panel);
  row.print->setObjectName("BtnPrt");
  row.print->setToolTip(U("点此按钮将预览的发票数据发送到打印机"));
  row.close = new QPushButton(U("取消[&C]"), row.panel);
  row.close->setObjectName("BtnClose");
  // Adding the labels to this layout makes them children of the panel, whatever parent they had.
  panel->addWidget(printerLabel);
  panel->addWidget(row.printers);
  panel->addWidget(info, 1);
  for (QPushButton* b : {row.ok, row.cancel, row.print, row.close}) {
    panel->addWidget(b);
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  return row;
}

void FitColumnsToText(QTableView& grid) {
  QHeaderView* header = grid.horizontalHeader();
  if (grid.model() == nullptr) return;
  for (int c = 0; c < grid.model()->columnCount(); ++c) {
    if (grid.isColumnHidden(c)) continue;
    // QTableView makes sizeHintForColumn protected; the cast reaches the public one of its base,
    // and the virtual call still runs the table's version.
    const int needed =
        std::max(header->sectionSizeHint(c), static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(c));
    // A column 80 wide that needs 120 grows to 120; one at 150 stays.
    if (grid.columnWidth(c) < needed) grid.setColumnWidth(c, needed);
  }
}

void KeepColumnsFitted(QTableView& grid) {
  if (grid.model() == nullptr) return;
  QTableView* view = &grid;
  // Connected to the model set now, so setModel must come first and a model set later is not
  // watched. With the view as context, the connections end when it is destroyed.
  QObject::connect(grid.model(), &QAbstractItemModel::modelReset, view, [view] { FitColumnsToText(*view); });
  QObject::connect(grid.model(), &QAbstractItemModel::rowsInserted, view, [view] { FitColumnsToText(*view); });
  FitColumnsToText(grid);
}

}  // namespace desk::ui
