/*
 * Opens and closes the data module's datasets by name, skipping unknown ones; the lists differ, so
 * closing leaves sys_UserInfo, Tax_Item and CGS as they are.
 */
#include "data/WindowTables.h"

namespace desk {

void OpenWindowTables(TDm_Tax& dm) {
  for (const char* table : {"sys_UserInfo", "Invoice", "Invoice_Dtl", "Tax_Item", "CGS"}) {
    if (db::Dataset* data = dm.Table(table)) data->Open();
  }
}

void CloseWindowTables(TDm_Tax& dm) {
  for (const char* table : {"Invoice", "Invoice_Dtl", "day_record", "day_record_dtl", "Product_Item"}) {
    if (db::Dataset* data = dm.Table(table)) data->Close();
  }
}

}  // namespace desk
