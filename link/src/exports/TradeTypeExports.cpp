#include "K7K8Link.h"
#include "exports/ExportGuard.h"

#include "commands/TradeTypeCommands.h"
#include "wire/Exchange.h"
#include "wire/LinkState.h"

// Every export catches at its top: no exception crosses the library boundary.

int GetTradeType(uint8_t& TradeType) {
  return Guarded([&]() -> int {
    // Until the collector says otherwise, records carry the extended part:
    // a failed read leaves the trade type as it was and the layout extended.
    k7wire::State().extLayout = true;
    std::string data;
    if (int rc = k7wire::RunCommand(0x9B, "", data); rc != 0) return rc;
    uint8_t typeByte = 0;
    if (int rc = k7cmd::DecodeTradeTypeByte(data, typeByte); rc != 0) return rc;
    k7cmd::LinkLayout layout = k7cmd::LayoutOfTradeTypeByte(typeByte);
    k7wire::State().tradeType = layout.tradeType;
    k7wire::State().extLayout = layout.extLayout;
    TradeType = typeByte;
    return 0;
  });
}

int SetTradeType(int TradeType) {
  return Guarded([&]() -> int {
    std::string data;
    return k7wire::RunCommand(0x9A, k7cmd::TradeTypePayload(TradeType), data);
  });
}
