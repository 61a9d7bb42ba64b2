/*
 * Writes the user information row through SystemValues and checks it in two ways: as the
 * UserInfoRow that ReadUserInfo fills, and as the raw column that Stored selects. The raw reading
 * tells a null amount from a zero and reaches columns the tests do not take from the row. Amounts
 * are whole numbers of fen on the way in, in the table and on the way out.
 */
#include "data/SystemValues.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DataRootTest.h"
#include "data/dmMain.h"

namespace {

using namespace desk;

class SystemValuesTest : public k7test::DataRootTest {
 protected:
  // The column name is joined into the SQL text, so callers pass literals. It also expects exactly
  // one row, and it replaces whatever result Run_Query held.
  db::Value Stored(const char* column) {
    EXPECT_EQ(m_dm->OpenSQL(std::string("Select ") + column + " From sys_UserInfo"), 1);
    return m_dm->Run_Query.At(0, size_t{0});
  }
};

// Leaves CardPwd unset, so a test that wants the password written sets it itself.
TaxpayerCardValues Card(CardAmount limit) {
  TaxpayerCardValues card;
  card.CardNo = "0123456789ABCDEF";
  card.CompNo = "C1";
  card.CompName = "Taxpayer";
  card.TaxNo = "440100000000001";
  card.StationNo = "0A1B";
  card.ReportType = "1";
  card.OpenDate = "2026-01-02";
  card.NextTaxDate = "2026-02-15";
  card.InvMoney = limit;
  return card;
}

TEST_F(SystemValuesTest, CardAmountIsKeptEmptiedOrSetInFen) {
  SystemValues values(*m_dm);
  ASSERT_EQ(values.WriteInvoiceLimit(1234567), db::kDbOk);
  UserInfoRow row;
  ASSERT_EQ(values.ReadUserInfo(row), 1);
  EXPECT_EQ(row.Inv_Money, 1234567);

  // With Kept the 0 beside it must be ignored: the limit stays 1234567 while the other card fields
  // are written.
  TaxpayerCardValues card = Card({CardAmount::Write::Kept, 0});
  card.CardPwd = "FEDCBA9876543210";
  ASSERT_EQ(values.WriteTaxpayerCard(card), db::kDbOk);
  ASSERT_EQ(values.ReadUserInfo(row), 1);
  EXPECT_EQ(row.Inv_Money, 1234567);
  EXPECT_EQ(row.Tax_NO, "440100000000001");
  EXPECT_EQ(row.Station_NO, "0A1B");
  EXPECT_EQ(db::AsText(Stored("Next_Tax_Date")), "2026-02-15");

  // A card write without a password leaves the stored one.
  ASSERT_EQ(values.WriteTaxpayerCard(Card({CardAmount::Write::Empty, 0})), db::kDbOk);
  // Read from the column itself, since Empty has to store null and not 0.
  EXPECT_TRUE(db::IsNull(Stored("Inv_Money")));
  EXPECT_EQ(db::AsText(Stored("TaxCardPWD")), "FEDCBA9876543210");

  ASSERT_EQ(values.WriteTaxpayerCard(Card({CardAmount::Write::Set, 99999})), db::kDbOk);
  ASSERT_EQ(values.ReadUserInfo(row), 1);
  EXPECT_EQ(row.Inv_Money, 99999);
  EXPECT_EQ(db::AsInt(Stored("Inv_Money")), 99999);
}

TEST_F(SystemValuesTest, DeclaredLimitsInFenAreStoredAsTheSameAmountNotAHundredTimesIt) {
  SystemValues values(*m_dm);
  // The amounts go to Inv_Money, Total_Money and Ret_Tol_Money in that order. The first must come
  // back as 1000000; one more conversion from yuan to fen would make it 100000000.
  ASSERT_EQ(values.WriteDeclaredLimits({"2026-03-15", 1000000, 50000000, 2500}), db::kDbOk);
  UserInfoRow row;
  ASSERT_EQ(values.ReadUserInfo(row), 1);
  EXPECT_EQ(row.Inv_Money, 1000000);
  EXPECT_EQ(db::AsInt(Stored("Inv_Money")), 1000000);
  EXPECT_EQ(db::AsInt(Stored("Total_Money")), 50000000);
  EXPECT_EQ(db::AsInt(Stored("Ret_Tol_Money")), 2500);
  EXPECT_EQ(db::AsText(Stored("Next_Tax_Date")), "2026-03-15");
}

TEST_F(SystemValuesTest, RefusedWriteReachesTheCallerAndLeavesTheRow) {
  SystemValues values(*m_dm);
  ASSERT_EQ(values.WriteCompName("Taxpayer"), db::kDbOk);
  ASSERT_EQ(values.WriteCurrentInvoiceNo("00000042"), db::kDbOk);
  ASSERT_EQ(values.WriteMachineNo("001122334455"), db::kDbOk);
  // The refusal has to come back as a status, and the name written before must still be in the
  // row.
  EXPECT_NE(values.WriteCompName(std::string(201, 'N')), db::kDbOk);
  UserInfoRow row;
  ASSERT_EQ(values.ReadUserInfo(row), 1);
  EXPECT_EQ(db::AsText(Stored("Comp_Name")), "Taxpayer");
  EXPECT_EQ(row.Curr_Inv_no, "00000042");
  EXPECT_EQ(row.MAC_NO, "001122334455");
}

}  // namespace
