/*
 * Runs the roll invoice print under a wait cursor, which is taken off again before
 * ShowPrintResult, and hands the same result back to the caller.
 */
#include "issuing/ui/RollPrinterUi.h"

#include <QCursor>
#include <QGuiApplication>

#include "issuing/ui/PagePrinter.h"

namespace desk::ui {

PrintResult PrintRollInvoiceShown(TDm_Tax& dm, const RollPrinterValues& values, bool isNarrow,
                                  const PrinterDevices& devices) {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const PrintResult result = PrintRollInvoice(dm, values, isNarrow, devices);
  QGuiApplication::restoreOverrideCursor();
  ShowPrintResult(result);
  return result;
}

}  // namespace desk::ui
