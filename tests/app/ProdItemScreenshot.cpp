// Shows the product catalogue with a few products on the X display named by
// DISPLAY and photographs its window with ImageMagick's import.
// Usage: prodItem_screenshot <data dir> <out.png>. Exit 0 when the picture
// was written; 2 when the display's fonts cannot show the Chinese captions.
#include <QApplication>

#include <string>

#include "ShootWindow.h"
#include "FormServicesOf.h"
#include "app/DataUi.h"
#include "masterdata/ui/FrmProdItem.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "text/Gbk.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 1;
  const std::string dir = argv[1];
  desk::ui::UiDataPrompts prompts;
  desk::TDm_Tax dm(dir + "/", prompts);
  if (dm.DataModuleCreate() != 0) return 1;
  using base::text::Gbk;
  dm.ExeSQL("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('01', '0101', ?)", {Gbk("餐饮业")});
  dm.ExeSQL("INSERT INTO Tax_Item (TaxItemIndex, TaxItemNO, ItemCName) VALUES ('02', '0202', ?)", {Gbk("农产品收购")});
  const struct {
    const char* no;
    const char* name;
    int64_t fen;
    const char* unit;
    const char* item;
    const char* itemNo;
    const char* itemName;
  } products[] = {{"000001", "餐费", 2550, "份", "01", "0101", "餐饮业"},
                  {"000002", "小麦 一等", 124, "公斤", "02", "0202", "农产品收购"},
                  {"000003", "玉米", 98, "公斤", "02", "0202", "农产品收购"}};
  for (const auto& p : products) {
    dm.ExeSQL(
        "INSERT INTO Product_Item (Product_NO, Product_Name, Product_Price, Prod_Unit, TaxItemIndex, TaxItemNO, "
        "ShortName) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {std::string(p.no), Gbk(p.name), p.fen, Gbk(p.unit), std::string(p.item), std::string(p.itemNo),
         Gbk(p.itemName)});
  }
  desk::SessionState state;
  state.taxpayer.ProductNoWidth = 6;
  desk::TFrm_ProdItem form(k7test::FormServicesOf(dm, state));
  form.show();
  return ShootWindow(form, QString::fromLocal8Bit(argv[2]));
}
