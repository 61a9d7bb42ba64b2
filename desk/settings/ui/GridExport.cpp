/*
 * Writes a grid model to a workbook and then previews the same rows for printing.
 * ExportGridToExcel reads the model twice: once through CellOf, which decides between number and
 * text for each sheet cell, and once through HtmlTable, which takes the display strings as they
 * are. The preview is built only after the workbook was written, and it prints from the HTML, not
 * from the saved file.
 */
#include "settings/ui/GridExport.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextDocument>

#include <memory>

#include "core/ui/QtGbk.h"
#include "core/ui/UiSeam.h"
#include "print/SheetWriter.h"

namespace desk {

namespace {

// One cell of the workbook at row and column: numbers stay numbers.
print::SheetCellOut CellOf(int row, int column, const QVariant& value) {
  print::SheetCellOut cell;
  cell.row = row;
  cell.column = column;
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
    default: {
      // A grid shows an amount as "150.25元" and pads numbers with blanks:
      // the sheet takes the amount as a number and the rest as trimmed text,
      // so a code keeps its leading zeros.
      const QString text = value.toString().trimmed();
      static const QRegularExpression amount(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?(元)?$"));
      // The text must carry a 元 or a point and also match the pattern: "12元" becomes 12 and
      // "-3.50" becomes -3.5, while "0012" has neither mark and stays text, and "1.2.3" fails the
      // match.
      const bool isAmount =
          (text.endsWith(QStringLiteral("元")) || text.contains('.')) && amount.match(text).hasMatch();
      if (isAmount) {
        cell.isNumber = true;
        cell.number = QString(text).remove(QStringLiteral("元")).toDouble();
      } else {
        cell.text = ui::QStringToGbk(text);
      }
    }
  }
  return cell;
}

// Titles and values are escaped because a "<" or "&" in the data would otherwise be read as markup
// and upset the table.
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
  print::SheetOut sheet;
  for (int c = 0; c < grid.columnCount(); ++c) {
    // Titles are turned into strings first, so they take the text branch of CellOf; a title "2024"
    // stays text even if the model supplies an integer.
    sheet.cells.push_back(CellOf(0, c, grid.headerData(c, Qt::Horizontal).toString()));
  }
  for (int r = 0; r < grid.rowCount(); ++r) {
    // Row 0 of the sheet holds the titles, so grid row r goes to sheet row r + 1.
    for (int c = 0; c < grid.columnCount(); ++c) sheet.cells.push_back(CellOf(r + 1, c, grid.data(grid.index(r, c))));
  }
  if (!print::WriteSheetFile(file, sheet, error)) return false;
  const QString html = HtmlTable(grid);
  ui::ShowFormModal([&html] {
    auto preview = std::make_unique<QPrintPreviewDialog>();
    preview->setObjectName("GridPrintPreview");
    // Painting happens after this builder has returned. The connected lambda holds a share of the
    // document, which keeps it alive as long as the connection to the preview exists.
    auto document = std::make_shared<QTextDocument>();
    document->setHtml(html);
    QObject::connect(preview.get(), &QPrintPreviewDialog::paintRequested, preview.get(),
                     [document](QPrinter* printer) { document->print(printer); });
    return std::unique_ptr<QDialog>(std::move(preview));
  });
  return true;
}

}  // namespace desk
