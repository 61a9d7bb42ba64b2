#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ui/FormServices.h"

namespace desk {

class CollectorSession;
struct SessionState;
class TDm_Tax;

// Registers the records room's forms with the main window: the invoice detail
// records, the day records, the roll usage query and the sales queries. They
// need the collector session, so without one nothing is registered.
// The detail records' "发票明细上传[&D]" opens the detail declaration through
// the window's OpenForm.
void RegisterRecordsForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
