#include "records/ui/RegisterRecordsForms.h"

#include "records/ui/FrmRecordDtl.h"

namespace desk {

void RegisterRecordsForms(RecordsFormRegistry& forms, TDm_Tax& dm, SessionState& state, CollectorSession* session,
                          const std::string& dataRoot) {
  if (session == nullptr) return;
  forms["TFrm_RecordDTL"] = [&dm, &state, session, dataRoot] {
    return std::unique_ptr<QDialog>(new TFrm_RecordDTL(dm, state, *session, dataRoot));
  };
}

}  // namespace desk
