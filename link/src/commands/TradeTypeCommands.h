#pragma once

// The collector's trade-type byte: the low six bits are the invoice trade
// type, the two top bits 01 mark the extended record layout.

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/IssueCommands.h"

namespace k7cmd {

// GetTradeType's answer: its first byte. 0, or -3 when it has none.
int DecodeTradeTypeByte(std::string_view dataHex, uint8_t& typeByte);
LinkLayout LayoutOfTradeTypeByte(uint8_t typeByte);
// SetTradeType's payload: the low byte of the value.
std::string TradeTypePayload(int tradeType);

}  // namespace k7cmd
