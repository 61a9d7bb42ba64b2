/*
 * Checks how ProductCatalogue numbers and stores a product given by name alone, and what it lists
 * afterwards, by reading the product table back.
 */
#include "masterdata/ProductCatalogue.h"

#include <gtest/gtest.h>

#include "DataRootTest.h"
#include "text/Gbk.h"

namespace {

using base::text::Gbk;

class ProductCatalogueTest : public k7test::DataRootTest {
 protected:
  void AddTaxItem() {
    Exec("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES (?, ?, ?)",
         {std::string("01"), std::string("0101"), Gbk("餐饮业")});
  }
};

// The highest stored number, 000041, leads to 000042 at the width of 6 passed in. Tax item number
// and short name are copied from the tax item's row.
TEST_F(ProductCatalogueTest, NewProductGetsTheNextNumberAndTheFirstTaxItem) {
  AddTaxItem();
  Exec("INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price) VALUES ('000041', ?, 1250)", {Gbk("餐费")});
  desk::ProductCatalogue catalogue(*m_dm, 6);
  std::optional<desk::ProductEntry> added;
  ASSERT_TRUE(catalogue.AddNewProduct(Gbk("饮料"), added));
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(added->ProductNo, "000042");
  EXPECT_EQ(added->TaxItemIndex, "01");
  EXPECT_EQ(base::text::GbkToUtf8(added->ShortName), "餐饮业");
  EXPECT_EQ(added->Price, "0");
  EXPECT_EQ(Rows("SELECT Product_NO, Product_Name, TaxItemIndex, TaxItemNO, ShortName FROM Product_Item "
                 "ORDER BY Product_NO"),
            (std::vector<std::string>{"000041|餐费|||", "000042|饮料|01|0101|餐饮业"}));

  // The same name again makes nothing new.
  ASSERT_TRUE(catalogue.AddNewProduct(Gbk("饮料"), added));
  // The call still succeeds; the emptied optional is what tells the caller that the name already
  // existed.
  EXPECT_FALSE(added.has_value());
  const auto products = catalogue.LoadProductLists();
  ASSERT_EQ(products.size(), 2u);
  // Stored as 1250 fen, listed as decimal text.
  EXPECT_EQ(products[0].Price, "12.5");
  EXPECT_EQ(base::text::GbkToUtf8(products[1].Name), "饮料");
}

// A new product takes its tax item from the table, so without one the call fails and stores
// nothing.
TEST_F(ProductCatalogueTest, NoTaxItemsNoProduct) {
  desk::ProductCatalogue catalogue(*m_dm, 6);
  std::optional<desk::ProductEntry> added;
  EXPECT_FALSE(catalogue.HasTaxItems());
  EXPECT_FALSE(catalogue.AddNewProduct(Gbk("饮料"), added));
  EXPECT_TRUE(Rows("SELECT Product_NO FROM Product_Item").empty());
}

}  // namespace
