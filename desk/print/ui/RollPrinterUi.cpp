/*
 * Runs the roll print and shows its result; the inner scope ends the busy cursor before
 * ShowPrintResult can put up a message.
 */
#include "print/ui/RollPrinterUi.h"

#include <QCursor>
#include <QGuiApplication>

#include "core/ui/UiSeam.h"
#include "print/ui/PagePrinter.h"

namespace desk::ui {

PrintResult PrintRollInvoiceShown(TDm_Tax& dm, const RollPrinterValues& values, bool isNarrow,
                                  const PrinterDevices& devices) {
  const PrintResult result = [&] {
    BusyCursor busy;
    return PrintRollInvoice(dm, values, isNarrow, devices);
  }();
  ShowPrintResult(result);
  return result;
}

}  // namespace desk::ui
