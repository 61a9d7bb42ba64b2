#pragma once

#include "print/MicroPrinterPort.h"

namespace desk {
class TDm_Tax;
}

namespace desk::ui {

// Prints the staged invoice on the roll printer under the busy cursor (the
// 57 mm layout for trade types 11 and 14 by `isNarrow`); a failure is shown
// as "无法打印，请确认微型打印机设置及连接！" and answered. The invoice is
// issued and stored already, so nothing is retried: the operator reprints.
PrintResult PrintRollInvoiceShown(TDm_Tax& dm, const RollPrinterValues& values, bool isNarrow,
                                  const PrinterDevices& devices = {});

}  // namespace desk::ui
