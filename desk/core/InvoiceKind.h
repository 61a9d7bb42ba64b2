#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace desk {

// The kind of an invoice, by the number the collector answers and the
// invoice tables store.
enum class InvoiceKind : int64_t {
  Normal = 1,
  RedLetter = 2,
  Void = 3,
};

// The number stored in Invoice_Type and answered in InvKind.
constexpr int64_t StoredKind(InvoiceKind kind) { return static_cast<int64_t>(kind); }

// The kind of a stored number; nullopt for a number that is no kind.
constexpr std::optional<InvoiceKind> InvoiceKindOf(int64_t stored) {
  if (stored < StoredKind(InvoiceKind::Normal) || stored > StoredKind(InvoiceKind::Void)) return std::nullopt;
  return static_cast<InvoiceKind>(stored);
}

// The kind the entry form issues: red-letter in the red-letter mode, else normal.
constexpr InvoiceKind IssuedKind(bool isRedLetterMode) {
  return isRedLetterMode ? InvoiceKind::RedLetter : InvoiceKind::Normal;
}

// Only a normal invoice may be taken as the original of a red-letter or void
// invoice, and only its customer joins the payer list.
constexpr bool MayBeReferenced(InvoiceKind kind) { return kind == InvoiceKind::Normal; }
constexpr bool AddsPayer(InvoiceKind kind) { return kind == InvoiceKind::Normal; }

// A red-letter invoice names the code and number of the invoice it reverses.
constexpr bool NamesOriginal(InvoiceKind kind) { return kind == InvoiceKind::RedLetter; }

// The kind's name in the invoice lists (GBK): 正常票, 退票, 废票.
std::string InvoiceKindName(InvoiceKind kind);

}  // namespace desk
