/*
 * Turns card and database values into the texts the window and its tables use, and fills the
 * taxpayer row and the tax item table from the card when they hold nothing yet. The loading runs
 * in two stages, taxpayer first, then tax items, and each asks the card only if its own data is
 * absent, so a run over filled tables needs no link. A failure ends the run with false, and a
 * taxpayer row already written is not undone here.
 */
#include "operations/MainWindowFlow.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/CardTaxIndex.h"
#include "core/ErrMsg.h"
#include "core/Money.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::ReadTestInvNo;
using base::config::Settings;

namespace desk {

namespace {

std::string IsoDate(TDateTime value) {
  using namespace std::chrono;
  // Flooring drops the time of day: 45292.75 counts 45292 days from 30 December 1899 and gives
  // 2024-01-01.
  const sys_days day = sys_days{year{1899} / 12 / 30} + days{static_cast<long>(std::floor(value))};
  const year_month_day ymd{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return text;
}

}  // namespace

std::string ShortDateText(TDateTime value) {
  std::string text = IsoDate(value);
  for (char& c : text) {
    if (c == '-') c = '/';
  }
  return text;
}

std::string FenToYuanText(const std::string& fen) {
  long long value = 0;
  if (!base::text::ParseSpacedNumber(fen, value)) return {};
  return FenGeneralText(value);
}

std::string TaxRateText(const std::string& rate4) {
  // Guards the two substr calls below; characters after the fourth are ignored.
  if (rate4.size() < 4) return {};
  long long whole = 0, decimals = 0;
  if (!base::text::ParseSpacedNumber(rate4.substr(0, 2), whole) ||
      !base::text::ParseSpacedNumber(rate4.substr(2, 2), decimals))
    return {};
  if (decimals < 1) return std::to_string(whole);
  // The decimals are taken as text to keep their zeros: "0605" gives "6.05", while the parsed
  // number 5 would give "6.5".
  return std::to_string(whole) + "." + rate4.substr(2, 2);
}

bool GetTestInvNo(const Settings& settings, std::string& number) { return ReadTestInvNo(settings, number); }

bool LoadUserInfoAndTaxItems(TDm_Tax& dm, bool isLinked, const std::function<void(const std::string&)>& box) {
  const std::string notLinked = base::text::Gbk("串口尚未初始化或未联机，请先打开串口！");
  // Returns false itself, so a caller can show the message and leave in one statement.
  auto failStatus = [&](int s) {
    std::string text;
    GetErrMsg(s, text);
    box(text);
    return false;
  };
  SystemValues values(dm);
  UserInfoRow row;
  const int found = values.ReadUserInfo(row);
  // Leaves without a box, unlike the card and link failures below.
  if (found == db::kDbNotOpen) return false;
  // A missing row and a row whose tax number is blank both count as not loaded.
  if (found <= 0 || base::text::TrimSpaces(row.Tax_NO).empty()) {
    if (!isLinked) {
      box(notLinked);
      return false;
    }
    TCurrentUserInfo card;
    if (const int s = GetCurrUserInfo(card); s != 0) return failStatus(s);
    // An amount that does not parse is marked Empty, which keeps it apart from a real amount of 0.
    auto money = [](const std::string& fen) {
      long long value = 0;
      return base::text::ParseSpacedNumber(fen, value) ? CardAmount{CardAmount::Write::Set, value}
                                                       : CardAmount{CardAmount::Write::Empty, 0};
    };
    TaxpayerCardValues taxpayer;
    taxpayer.CardNo = card.CardNo;
    taxpayer.CardPwd = card.CardPwd;
    taxpayer.CompNo = card.CompNo;
    taxpayer.CompName = card.CompName;
    taxpayer.TaxNo = card.TaxNo;
    taxpayer.StationNo = card.StationNo;
    taxpayer.ReportType = card.ReportType;
    taxpayer.OpenDate = IsoDate(card.AppStartDate);
    taxpayer.NextTaxDate = IsoDate(card.NextTaxDate);
    taxpayer.InvMoney = money(card.InvMoney);
    taxpayer.TotalMoney = money(card.TotalMoney);
    taxpayer.RetTolMoney = money(card.RetTolMoney);
    if (values.WriteTaxpayerCard(taxpayer) != db::kDbOk) return false;
  }
  if (!ProductStore(dm).HasTaxItemTable()) return false;
  // Existing rows end the work with success; they are not compared with the card.
  if (ProductStore(dm).HasTaxItems()) return true;
  // Checked again because the first check is skipped when the taxpayer was already stored.
  if (!isLinked) {
    box(notLinked);
    return false;
  }
  TTaxItem card;
  if (const int s = GetTaxItem(card); s != 0) return failStatus(s);
  ProductStore(dm).ReplaceTaxItems(CardTaxItemRows(card));
  return true;
}

bool IsKeptCardTaxItem(const TTaxItemDTL& item) {
  const std::optional<CardTaxIndex> index = CardTaxIndex::FromCard(item.TaxItemIndex);
  // An index that cannot be read counts as 0, so its item is dropped too.
  const bool isIndexZero = !index || index->Byte() == 0;
  return item.TaxRate.size() >= 2 && !base::text::TrimSpaces(item.TaxRate.substr(0, 2)).empty() && !isIndexZero;
}

std::vector<TaxItemRow> CardTaxItemRows(const TTaxItem& card) {
  std::vector<TaxItemRow> rows;
  for (const TTaxItemDTL& item : card.Items) {
    if (!IsKeptCardTaxItem(item)) continue;
    rows.push_back({item.TaxItemIndex, item.TaxItemNO, TaxRateText(item.TaxRate), item.ItemCName, item.ItemEName});
  }
  return rows;
}

}  // namespace desk
