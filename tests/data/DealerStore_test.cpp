/*
 * Checks how the dealer list and the buyer list are read from the main database. Rows are put in
 * with plain SQL through the fixture's Exec and read back through DealerStore and BuyerStore, so
 * the stores are tested against rows they did not write. Listed names lose their outer blanks and
 * keep the order of insertion, while a lookup by name compares the text exactly as given and
 * answers 1 or 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DataRootTest.h"
#include "data/BuyerStore.h"
#include "data/DealerStore.h"
#include "data/dmMain.h"

namespace {

using namespace desk;

class DealerStoreTest : public k7test::DataRootTest {
 protected:
  // The ASSERT leaves this helper alone, so a test runs on after a refused insert.
  void Exec(const std::string& sql, const db::Params& params) {
    ASSERT_GE(m_dm->ADOConnect().Exec(sql, params), 0) << sql;
  }
};

TEST_F(DealerStoreTest, DealerNamesAreTrimmedInTheOrderTheyWereAdded) {
  // Added out of alphabetical order: the list keeps the order of the table.
  for (const char* text : {"  Zeta ", "Alpha", "Mid  "})
    Exec("Insert Into JYDW (UserName) Values (?)", {std::string(text)});
  std::vector<std::string> names;
  ASSERT_EQ(DealerStore(*m_dm).Names(names), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
}

TEST_F(DealerStoreTest, DealerIsFoundOnlyByItsWholeName) {
  const char* insert = "Insert Into JYDW (UserName, UserADDr, UserID, UserZH, UserDH) Values (?, ?, ?, ?, ?)";
  Exec(insert, {std::string("Auction"), std::string("Road 1"), std::string("91001"), std::string("Bank 6222"),
                std::string("555")});
  Exec(insert, {std::string("Auction"), std::string("Road 2"), std::string("91002"), std::string(""), std::string("")});
  DealerStore store(*m_dm);
  DealerRow row;
  ASSERT_EQ(store.FindByName("Auction", row), 1);
  EXPECT_EQ(row.UserADDr, "Road 1");  // the first of two rows of one name
  EXPECT_EQ(row.UserID, "91001");
  EXPECT_EQ(row.UserZH, "Bank 6222");
  EXPECT_EQ(row.UserDH, "555");
  // A trailing blank, another case, a mere beginning and the empty text all miss: the comparison
  // neither trims nor folds case.
  for (const char* other : {"Auction ", "auction", "Auct", ""}) {
    SCOPED_TRACE(other);
    DealerRow none;
    EXPECT_EQ(store.FindByName(other, none), 0);
  }
}

TEST_F(DealerStoreTest, BuyerIsFoundOnlyByItsWholeName) {
  Exec("Insert Into UserNameList (UserName, UserID, String1, String2) Values (?, ?, ?, ?)",
       {std::string("Wang"), std::string("110101"), std::string("Street 3"), std::string("010-1")});
  BuyerStore store(*m_dm);
  BuyerRow row;
  ASSERT_EQ(store.FindByName("Wang", row), 1);
  EXPECT_EQ(row.UserID, "110101");
  EXPECT_EQ(row.String1, "Street 3");
  EXPECT_EQ(row.String2, "010-1");
  EXPECT_EQ(store.FindByName("Wang ", row), 0);
  EXPECT_EQ(store.FindByName("Wan", row), 0);
}

}  // namespace
