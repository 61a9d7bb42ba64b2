#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace desk {

class CollectorSession;
struct SessionState;
class TDm_Tax;

using RecordsFormFactory = std::function<std::unique_ptr<QDialog>()>;
using RecordsFormRegistry = std::map<std::string, RecordsFormFactory, std::less<>>;

// Registers the records room's forms with the main window: the invoice detail
// records, the day records, the roll usage query and the sales queries. They
// need the collector session, so without one nothing is registered.
// `openForm` opens another of the main window's forms by class name (the
// detail records' "发票明细上传[&D]" opens the detail declaration with it).
void RegisterRecordsForms(RecordsFormRegistry& forms, TDm_Tax& dm, SessionState& state, CollectorSession* session,
                          const std::string& dataRoot,
                          std::function<bool(const std::string&)> openForm = {});

}  // namespace desk
