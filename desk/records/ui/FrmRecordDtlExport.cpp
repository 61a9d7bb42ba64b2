// The records window's export of the active tab to a workbook.

#include <QFileDialog>
#include <QLabel>
#include <QTableView>

#include "core/ui/QtGbk.h"
#include "core/TradeTypeProfile.h"
#include "core/ui/UiSeam.h"
#include "print/SheetWriter.h"
#include "records/RecordExport.h"
#include "records/ui/FrmRecordDtl.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

// Chooses the sheet by the tab's family: either the grid's own texts as shown, or a fresh list
// from the flow with each invoice's lines. Both ways fill one SheetOut, which is written at a
// single place below.
void TFrm_RecordDTL::FlatButton2Click() {
  const Tab* tab = ActiveTab();
  if (tab == nullptr) return;
  QString path = ChooseExportFile
                     ? ChooseExportFile()
                     : QFileDialog::getSaveFileName(this, QString(), QString(), QString::fromUtf8("*.xlsx"));
  if (path.isEmpty()) return;
  // The case is ignored, so "a.XLSX" stays as it is, while "a.xls" becomes "a.xls.xlsx".
  if (!path.endsWith(".xlsx", Qt::CaseInsensitive)) path += ".xlsx";

  print::SheetOut sheet;
  std::string error;
  const FamilyRow& family = FamilyRowOfType(tab->tradeType);
  if (family.exportsGridAsShown) {
    // The grid as shown: its visible columns, every row.
    const QAbstractItemModel* model = tab->grid->model();
    const std::vector<RecordColumn> columns = RecordDtlFlow::InvoiceColumns(tab->tradeType);
    std::vector<int> shown;
    std::vector<std::string> captions;
    std::vector<double> widths;
    for (int c = 0; c < model->columnCount(); ++c) {
      if (tab->grid->isColumnHidden(c)) continue;
      shown.push_back(c);
      captions.push_back(ui::QStringToGbk(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
      // The model's columns follow InvoiceColumns in order, so the same index finds the width; 12
      // serves for a column beyond that list.
      widths.push_back(static_cast<size_t>(c) < columns.size() ? columns[static_cast<size_t>(c)].sheetWidth : 12);
    }
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
      std::vector<std::string> texts;
      // Walks the same indexes as the captions and widths, so hidden columns drop out of all three
      // together.
      for (int c : shown)
        texts.push_back(ui::QStringToGbk(model->data(model->index(r, c), Qt::DisplayRole).toString()));
      rows.push_back(std::move(texts));
    }
    sheet = BuildGridSheet(captions, widths, rows);
  } else {
    std::vector<RecordInvoiceRow> list;
    // Lists into a local vector, leaving the rows behind the grid untouched. A negative result
    // ends the export with no file written.
    if (m_flow.ListTab(tab->tradeType, list) < 0) return;
    // Refers to list and so is usable only inside this block; a negative count from ListLines
    // becomes false.
    const auto linesOf = [this, &list](size_t row, std::vector<RecordLineRow>& lines) {
      return m_flow.ListLines(list[row].key, lines) >= 0;
    };
    if (!BuildInvoiceSheet(family.isPurchaseSheet, list, linesOf, sheet, error)) {
      ui::ShowMessage(error, ui::Buttons::Ok, base::text::Gbk("温馨提示"), ui::Icon::Warning);
      return;
    }
  }
  if (!print::WriteSheetFile(path.toStdString(), sheet, error)) {
    ui::ShowMessage(base::text::Gbk("数据导出文件失败：") + error, ui::Buttons::Ok, base::text::Gbk("温馨提示"),
                    ui::Icon::Warning);
    return;
  }
  // Only these families get a completion box; the others see just the label text below.
  if (family.issuesInvoices && !family.exportsGridAsShown) {
    ui::ShowMessage(base::text::Gbk("数据导出到EXCEL文件完成！"), ui::Buttons::Ok, base::text::Gbk("温馨提示"),
                    ui::Icon::Warning);
  }
  LbInfo->setText(QString::fromUtf8("文件导出成功！"));
}

}  // namespace desk
