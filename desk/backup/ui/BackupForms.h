#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace desk {

class TDm_Tax;
struct SessionState;

using RoomFormFactory = std::function<std::unique_ptr<QDialog>()>;
using RoomFormRegistry = std::map<std::string, RoomFormFactory, std::less<>>;

// Registers the backup room's forms (TFrm_BackUp) with the main window;
// `endProgram` ends the program after a restore.
void RegisterBackupForms(RoomFormRegistry& forms, TDm_Tax& dm, SessionState& state, std::function<void()> endProgram);

}  // namespace desk
