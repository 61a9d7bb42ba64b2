#pragma once

// The simulated collector's own description of an invoice: the fields an
// issue request carries, kept by name, and the read-back record built from
// them at the record's own offsets. Nothing here comes from the link
// library's layout tables, so a layout mistake on the workstation's side
// shows as a field that does not come back.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace k7sim {

using SimFieldBytes = std::map<std::string, std::string>;  // field name -> its bytes as sent

struct SimInvoiceFields {
  SimFieldBytes head;   // UserDTLNO, Customer, Memo, UserName, ..., and the extended fields
  bool hasExt = false;  // the request carried the 156-byte extended part
  std::vector<SimFieldBytes> lines;
};

constexpr size_t kSimLineBytes = 171;
constexpr size_t kSimExtBytes = 156;

// Decodes an issue request from its sub-account number on, up to the end of
// its lines (no closing flag byte, no CRC). Whether the extended part is
// there follows from the length. False when the bytes do not fit.
bool DecodeIssueBody(std::string_view body, SimInvoiceFields& out);
// The same bytes back, in request order: what the state file keeps.
std::string EncodeIssueBody(const SimInvoiceFields& fields);

// The read-back record behind its 37-byte head, closing byte excluded: the
// payer and remarks with their lengths, the fixed texts, the line count, the
// sub-account number, the extended part when `withExt` (zeros for an invoice
// issued without one) and the lines.
std::string RecordBody(const SimInvoiceFields& fields, bool withExt);

// A field as a big-endian number (0 when absent).
uint64_t FieldNumber(const SimFieldBytes& fields, const std::string& name);

}  // namespace k7sim
