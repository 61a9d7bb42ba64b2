#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/ui/FormServices.h"

namespace desk {

class TDm_Tax;
struct SessionState;

// Registers the backup room's forms (TFrm_BackUp) with the main window; the
// program ends through EndProgram after a restore.
void RegisterBackupForms(FormRegistry& forms, const FormServices& services);

}  // namespace desk
