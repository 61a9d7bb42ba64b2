#include "settings/ui/GridExport.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

#include <memory>

#include "core/XlsxWrite.h"
#include "core/ui/UiSeam.h"

namespace desk {

namespace {

XlsxCell CellOf(const QVariant& value) {
  XlsxCell cell;
  switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      cell.isNumber = true;
      cell.number = value.toDouble();
      break;
    default:
      cell.text = value.toString().toStdString();
  }
  return cell;
}

QString HtmlTable(const QAbstractItemModel& grid) {
  QString html = "<table border=1 cellspacing=0 cellpadding=3><tr>";
  for (int c = 0; c < grid.columnCount(); ++c) {
    html += "<th>" + grid.headerData(c, Qt::Horizontal).toString().toHtmlEscaped() + "</th>";
  }
  html += "</tr>";
  for (int r = 0; r < grid.rowCount(); ++r) {
    html += "<tr>";
    for (int c = 0; c < grid.columnCount(); ++c) {
      html += "<td>" + grid.data(grid.index(r, c)).toString().toHtmlEscaped() + "</td>";
    }
    html += "</tr>";
  }
  return html + "</table>";
}

}  // namespace

bool ExportGridToExcel(const std::string& file, const QAbstractItemModel& grid, std::string& error) {
  ui::BusyCursor busy;
  XlsxRows rows;
  std::vector<XlsxCell> header;
  for (int c = 0; c < grid.columnCount(); ++c) header.push_back(CellOf(grid.headerData(c, Qt::Horizontal).toString()));
  rows.push_back(std::move(header));
  for (int r = 0; r < grid.rowCount(); ++r) {
    std::vector<XlsxCell> row;
    for (int c = 0; c < grid.columnCount(); ++c) row.push_back(CellOf(grid.data(grid.index(r, c))));
    rows.push_back(std::move(row));
  }
  if (!WriteXlsxSheet(file, "Sheet1", rows, error)) return false;
  const QString html = HtmlTable(grid);
  ui::ShowFormModal([&html] {
    auto preview = std::make_unique<QPrintPreviewDialog>();
    preview->setObjectName("GridPrintPreview");
    auto document = std::make_shared<QTextDocument>();
    document->setHtml(html);
    QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
                     [document](QPrinter* printer) { document->print(printer); });
    return std::unique_ptr<QDialog>(std::move(preview));
  });
  return true;
}

}  // namespace desk
