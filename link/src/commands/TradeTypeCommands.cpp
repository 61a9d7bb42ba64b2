#include "commands/TradeTypeCommands.h"

#include "commands/FieldCodec.h"
#include "text/HexText.h"

namespace k7cmd {

int DecodeTradeTypeByte(std::string_view dataHex, uint8_t& typeByte) {
  // The first byte is the trade type; anything behind it is not read.
  AnswerReader r(dataHex);
  uint64_t b = r.Number(1);
  if (!r.Ok()) return -3;
  typeByte = static_cast<uint8_t>(b);
  return 0;
}

LinkLayout LayoutOfTradeTypeByte(uint8_t typeByte) { return LinkLayout{typeByte & 0x3F, (typeByte >> 6) == 1}; }

std::string TradeTypePayload(int tradeType) { return base::text::UIntHex(static_cast<uint64_t>(tradeType) & 0xFF, 2); }

}  // namespace k7cmd
