/*
 * Turns an invoice kind into its GBK display name through a switch over the enumerators.
 */
#include "core/InvoiceKind.h"

#include "text/Gbk.h"

namespace desk {

std::string InvoiceKindName(InvoiceKind kind) {
  switch (kind) {
    case InvoiceKind::Normal:
      return base::text::Gbk("正常票");
    case InvoiceKind::RedLetter:
      return base::text::Gbk("退票");
    case InvoiceKind::Void:
      return base::text::Gbk("废票");
  }
  // Reached when a number outside the three kinds was cast to InvoiceKind; the name is then empty.
  return {};
}

}  // namespace desk
