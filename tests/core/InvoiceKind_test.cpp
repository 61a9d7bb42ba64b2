/*
 * Fixes the stored numbers of the three invoice kinds, the rules that depend on a kind and the
 * names shown for them.
 */
#include "core/InvoiceKind.h"

#include <gtest/gtest.h>

#include "text/Gbk.h"

namespace {

using desk::InvoiceKind;

TEST(InvoiceKind, StoredNumbersAreTheCollectorsKinds) {
  EXPECT_EQ(desk::StoredKind(InvoiceKind::Normal), 1);
  EXPECT_EQ(desk::StoredKind(InvoiceKind::RedLetter), 2);
  EXPECT_EQ(desk::StoredKind(InvoiceKind::Void), 3);
  // Every known number must survive the way to a kind and back. Dereferencing is fine only because
  // 1 to 3 are known; others, such as 0 and 4, give an empty optional, so a caller with a number
  // from storage must check first.
  for (int64_t n : {1, 2, 3}) EXPECT_EQ(desk::StoredKind(*desk::InvoiceKindOf(n)), n);
  for (int64_t n : {-1, 0, 4, 99}) EXPECT_FALSE(desk::InvoiceKindOf(n).has_value()) << n;
}

// A red-letter invoice names its original but can't serve as one, so reversals don't chain.
TEST(InvoiceKind, OnlyANormalInvoiceMayBeReversedOrJoinThePayers) {
  EXPECT_TRUE(desk::MayBeReferenced(InvoiceKind::Normal));
  EXPECT_FALSE(desk::MayBeReferenced(InvoiceKind::RedLetter));
  EXPECT_FALSE(desk::MayBeReferenced(InvoiceKind::Void));
  EXPECT_TRUE(desk::AddsPayer(InvoiceKind::Normal));
  EXPECT_FALSE(desk::AddsPayer(InvoiceKind::RedLetter));
  EXPECT_TRUE(desk::NamesOriginal(InvoiceKind::RedLetter));
  EXPECT_FALSE(desk::NamesOriginal(InvoiceKind::Normal));
  EXPECT_EQ(desk::IssuedKind(true), InvoiceKind::RedLetter);
  EXPECT_EQ(desk::IssuedKind(false), InvoiceKind::Normal);
}

TEST(InvoiceKind, NamesAreTheListTexts) {
  EXPECT_EQ(desk::InvoiceKindName(InvoiceKind::Normal), base::text::Gbk("正常票"));
  EXPECT_EQ(desk::InvoiceKindName(InvoiceKind::RedLetter), base::text::Gbk("退票"));
  EXPECT_EQ(desk::InvoiceKindName(InvoiceKind::Void), base::text::Gbk("废票"));
}

}  // namespace
