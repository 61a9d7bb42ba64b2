#pragma once

#include <functional>
#include <string>
#include <vector>

#include "K7K8Link.h"
#include "core/Common.h"
#include "config/Settings.h"
#include "data/ProductStore.h"
#include "data/dmMain.h"

// The main window's routines that need no widgets: the texts of its status
// panels, the collector data loaded before issuing, the print test's number.
namespace desk {

// The program's own date format; the desktop's locale is left alone.
constexpr char kShortDateFormat[] = "yyyy/mm/dd";
constexpr char kTimeFormat[] = "hh:nn:ss";

// "yyyy/mm/dd" of a date-time (days since 30 December 1899).
std::string ShortDateText(TDateTime value);

// An amount in fen as yuan in its shortest decimal form: "12340" is "123.4".
// Empty for a text that is not a whole number.
std::string FenToYuanText(const std::string& fen);

// A card's tax rate of four digits (two whole, two decimals) as the tax item
// table keeps it: "1300" is "13", "0650" is "6.50".
std::string TaxRateText(const std::string& rate4);

// True for a tax item of the card that the tax item table keeps: its rate's
// first two characters are not blank and its index, read as hexadecimal, is
// not 0.
bool IsKeptCardTaxItem(const TTaxItemDTL& item);
// The card's tax items as the tax item table keeps them.
std::vector<TaxItemRow> CardTaxItemRows(const TTaxItem& card);

// The invoice number of the print test from [Login] InvNO, padded to 8
// digits. False (and `number` untouched) when the setting is no integer.
bool GetTestInvNo(const base::config::Settings& settings, std::string& number);

// Reads the taxpayer's card data into sys_UserInfo when its tax number is
// still empty, and the card's tax items into Tax_Item when that table is
// empty. `box` shows a failure (GBK). False when something needed could not
// be read.
bool LoadUserInfoAndTaxItems(TDm_Tax& dm, bool isLinked, const std::function<void(const std::string&)>& box);

}  // namespace desk
