#include "core/SessionState.h"

namespace desk {

bool RedInvoiceMode = false;
std::string OSName;

// Tax-server client.
std::string ServerHost;
std::string ServerPort;
int TrainingMode = 0;
std::string ServerErrText;
bool IdentityChecked = false;
std::string SessionCookie;
std::string SessionKey;
std::string NetMsgBuffer;

}  // namespace desk
