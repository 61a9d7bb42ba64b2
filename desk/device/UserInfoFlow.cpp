/*
 * Shows and changes the taxpayer data held in the collector and keeps the database row in line
 * with it. ReadAndStore is the centre: it reads the collector, fills the view, stores the user
 * record in the session state and writes the row. ChangeLimit and Rename work from that stored
 * record, so a load has to come first. They check the identity with the tax server, fetch the new
 * value there, and write the collector before the table. Afterwards they set m_isChangeMade and
 * clear UserInfoLoaded, which lets the next ReadAgain confirm the update.
 */
#include "device/UserInfoFlow.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "K7K8CollectorStatus.h"
#include "core/ErrMsg.h"
#include "data/ProductStore.h"
#include "data/SystemValues.h"
#include "operations/MainWindowFlow.h"
#include "taxserver/TaxBusiness.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

namespace desk {

namespace {

using base::text::Gbk;

// Only slashes are replaced, so "2024/03/05" would become "2024-03-05"; any other separator passes
// through.
std::string IsoDateText(TDateTime value) {
  std::string text = ShortDateText(value);
  for (char& c : text) {
    if (c == '/') c = '-';
  }
  return text;
}

bool ParseFen(const std::string& text, long long& fen) { return base::text::ParseSpacedNumber(text, fen); }

}  // namespace

std::string DeviceDateText(TDateTime value) { return ShortDateText(value); }

std::string DeviceTimeText(TDateTime value) {
  double whole = 0;
  const double fraction = std::modf(value, &whole);
  // The time of day is the fraction of a day: 0.75 gives 64800 seconds, "18:00:00". The absolute
  // value serves dates before day zero, whose fraction is negative.
  long seconds = std::lround(std::fabs(fraction) * 86400.0);
  // Rounding can reach a full day: 0.999999 gives 86400, which would print as "24:00:00" and is
  // held at "23:59:59".
  if (seconds >= 86400) seconds = 86399;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

std::string StationHexToDecimal(const std::string& hex) {
  const std::string t = base::text::TrimSpaces(hex);
  unsigned long long value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 16);
  // The whole trimmed text must be hexadecimal and fit 64 bits, otherwise the input comes back as
  // it was. "0000001F" gives "31".
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return hex;
  return std::to_string(value);
}

std::string StationDecimalToHex(const std::string& decimal) {
  const std::string t = base::text::TrimSpaces(decimal);
  unsigned long long value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, 10);
  // The result has eight digits, so anything above 0xFFFFFFFF is returned unconverted, like a text
  // with a sign or a letter. "31" gives "0000001F".
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || value > 0xFFFFFFFFULL) return decimal;
  char text[16];
  std::snprintf(text, sizeof text, "%08llX", value);
  return text;
}

UserInfoFlow::UserInfoFlow(TDm_Tax& dm, SessionState& state, DeviceUi& ui, TaxBusiness& business,
                           DeviceCollector* collector)
    : m_dm(dm), m_state(state), m_ui(ui), m_business(business), m_collector(collector) {}

void UserInfoFlow::Warn(const std::string& text) { m_ui.Box(text, Gbk("温馨提示"), BoxIcon::Warning); }
void UserInfoFlow::Inform(const std::string& text) { m_ui.Box(text, Gbk("温馨提示"), BoxIcon::Information); }

std::string UserInfoFlow::ErrorText(int status) const {
  std::string text;
  GetErrMsg(status, text);
  return text;
}

bool UserInfoFlow::LinkReady() {
  // Looks only at the session's flags and does not contact the collector; a link lost since then
  // shows up as an error of the next call.
  if (m_state.taxpayer.ReaderOpened && m_state.taxpayer.ReaderLinked) return true;
  Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"));
  return false;
}

bool UserInfoFlow::Show(UserInfoView& view) {
  m_isChangeMade = false;
  const bool isRead = ReadAndStore(view, true);
  if (!isRead) return false;
  view.clock = 0;
  TDateTime clock = 0;
  // A clock that cannot be read does not fail the load; the view then keeps 0.
  if (m_collector->GetDateTimeQuickly(clock) == 0) view.clock = clock;
  // ReadAndStore has just put the station number into the view in decimal, and ToggleStation picks
  // its direction from this flag.
  m_isStationDecimal = true;
  return true;
}

bool UserInfoFlow::ReadAgain(UserInfoView& view) { return ReadAndStore(view, false); }

bool UserInfoFlow::ReadAndStore(UserInfoView& view, bool isShow) {
  if (!LinkReady()) return false;
  BusyScope busy(m_ui);
  TMacData mac;
  int rc = m_collector->GetMacData(mac);
  if (rc != 0) {
    Warn(ErrorText(rc));
    return false;
  }
  view.macNo = mac.MacNo;
  // A manufacture date of 0 means none is recorded and is shown as empty.
  view.prodDate = mac.MakeDate != 0 ? DeviceDateText(mac.MakeDate) : std::string();
  TUserMacTime user;
  rc = m_collector->GetUserMacTime(user);
  if (rc != 0) {
    Warn(ErrorText(rc));
    return false;
  }
  // VerifyIdentity, ChangeLimit and Rename take card number, limit and name from this copy.
  m_state.taxpayer.CurrUserMacTime = user;
  view.cardNo = user.CardNo;
  view.appStartDate = DeviceDateText(user.AppStartDate);
  view.appEffectDate = DeviceDateText(user.AppEffectDate);
  view.compNo = base::text::TrimSpaces(user.CompNo);
  view.taxNo = base::text::TrimSpaces(user.TaxNo);
  view.compName = base::text::TrimSpaces(user.CompName);
  view.stationNo = StationHexToDecimal(user.StationNo);
  view.nextTaxDate = DeviceDateText(user.NextTaxDate);
  view.limit = FenToYuanText(user.InvMoney);

  long long fen = 0;
  TaxpayerCardValues card;
  card.CardNo = user.CardNo;
  card.CompNo = user.CompNo;
  card.CompName = user.CompName;
  card.TaxNo = base::text::TrimSpaces(user.TaxNo);
  // The row gets the station number as the collector gave it; only the view has the decimal form.
  card.StationNo = user.StationNo;
  card.ReportType = user.ReportType;
  card.OpenDate = IsoDateText(user.AppStartDate);
  card.NextTaxDate = IsoDateText(user.NextTaxDate);
  // A limit text that is not a number leaves InvMoney at its default, so no made-up amount is
  // marked for writing.
  if (ParseFen(user.InvMoney, fen)) card.InvMoney = {CardAmount::Write::Set, fen};
  if (SystemValues(m_dm).WriteTaxpayerCard(card) != db::kDbOk) {
    // Nothing of the row changed; the operator learns why and nothing is
    // reported as a success.
    Warn(Gbk("保存纳税人信息失败！") + m_dm.ADOConnect().LastError().text);
    // Lowered so that a later load does not announce an initialisation. m_isChangeMade stays up,
    // and the next successful ReadAgain still confirms the update.
    m_state.window.InitInProgress = false;
    return false;
  }
  if (m_state.window.InitInProgress) {
    Inform(Gbk("初始化操作成功！"));
  } else if (!isShow && m_isChangeMade) {
    Inform(Gbk("更新信息操作成功！"));
  }
  m_isChangeMade = false;
  m_state.window.InitInProgress = false;
  return true;
}

void UserInfoFlow::GetTaxItems() {
  if (!LinkReady()) return;
  BusyScope busy(m_ui);
  TTaxItem card;
  const int rc = m_collector->GetTaxItem(card);
  if (rc != 0) {
    Warn(ErrorText(rc));
    return;
  }
  if (ProductStore(m_dm).ReplaceTaxItems(CardTaxItemRows(card)) != db::kDbOk) {
    Warn(Gbk("保存税目信息失败！") + m_dm.ADOConnect().LastError().text);
    return;
  }
  // Silent during an initialisation, where ReadAndStore gives the success message.
  if (!m_state.window.InitInProgress) Inform(Gbk("读取税目信息操作成功"));
}

bool UserInfoFlow::ReadClock(TDateTime& clock) {
  if (!LinkReady()) return false;
  BusyScope busy(m_ui);
  const int rc = m_collector->GetDateTime(clock);
  if (rc != 0) {
    Warn(ErrorText(rc));
    return false;
  }
  return true;
}

void UserInfoFlow::SetClock(bool isDateEnabled, TDateTime picked) {
  if (!LinkReady()) return;
  // The texts are placed in the session state before TFrm_Time opens and are used again for the
  // closing message. An empty date means that only the time is set. When the form returns false,
  // the collector's clock is left alone.
  m_state.window.SetClockDate = isDateEnabled ? DeviceDateText(picked) : std::string();
  m_state.window.SetClockTime = DeviceTimeText(picked);
  if (!m_ui.OpenForm("TFrm_Time")) return;
  BusyScope busy(m_ui);
  int rc = 0;
  if (isDateEnabled) {
    rc = m_collector->SetDateTime(picked);
  } else {
    std::string hhmmss = m_state.window.SetClockTime;
    // SetTime takes the digits alone: "14:05:09" is sent as "140509".
    std::erase(hhmmss, ':');
    rc = m_collector->SetTime(hhmmss);
  }
  if (rc != 0) {
    // The same code that asks for the user card in the initialisation asks for the tax management
    // card here.
    Warn(SplitErrStatus(rc).code == k7link::kErTaxCardResetFailed ? Gbk("请插入税务管理卡") : ErrorText(rc));
    return;
  }
  const std::string date = isDateEnabled ? m_state.window.SetClockDate + " " : std::string();
  Inform(Gbk("设置时间操作成功,您已将时间设成 < ") + date + m_state.window.SetClockTime + " > ");
}

std::string UserInfoFlow::ToggleStation(const std::string& shown) {
  // An empty field leaves the flag as it is, so the direction still fits the next number shown.
  if (shown.empty()) return shown;
  const std::string next = m_isStationDecimal ? StationDecimalToHex(shown) : StationHexToDecimal(shown);
  m_isStationDecimal = !m_isStationDecimal;
  return next;
}

bool UserInfoFlow::VerifyIdentity() {
  // One success counts for as long as the session state keeps it; a failure is not remembered, so
  // the next attempt asks the server again.
  if (m_state.server.IdentityChecked) return true;
  if (m_business.IdentityVerify(m_state.taxpayer.CurrUserMacTime.CardNo) != 0) {
    Inform(Gbk("身份验证失败,不能变更！") + m_state.server.ServerErrText);
    return false;
  }
  m_state.server.IdentityChecked = true;
  return true;
}

void UserInfoFlow::ChangeLimit(UserInfoView& view) {
  if (!LinkReady()) return;
  if (!m_ui.Ask(Gbk("您确认现在进行变更纳税人限额操作么？？？"), Gbk("确认"))) return;
  BusyScope busy(m_ui);
  if (!VerifyIdentity()) return;
  int limit = 0;
  const int rc = m_business.NetChangeLimit(m_state.taxpayer.CurrUserMacTime, limit);
  // A limit of zero or less is refused even when the call itself succeeded.
  if (rc != 0 || limit <= 0) {
    Warn(Gbk("从服务器取得纳税人限额失败，不能变更"));
    return;
  }
  // Fen in 64 bits: a limit the collector cannot take is refused before
  // anything is written.
  const long long fen = static_cast<long long>(limit) * 100;
  if (fen > kMaxLimitFen) {
    Warn(Gbk("设置限额失败！") + Gbk("限额超出采集器可设置的范围"));
    return;
  }
  long long cardFen = -1;
  // When the collector's text does not parse, the limits count as different and the new one is
  // written.
  const bool isSame = ParseFen(m_state.taxpayer.CurrUserMacTime.InvMoney, cardFen) && cardFen == fen;
  if (!isSame) {
    const int s = m_collector->SetMacXE(static_cast<int>(fen));
    if (s != 0) {
      Warn(Gbk("设置限额失败！") + ErrorText(s));
      return;
    }
    view.limit = std::to_string(limit);
  }
  // The collector's values stand from here on: the next load reads them,
  // also when the table could not take them.
  m_isChangeMade = true;
  m_state.taxpayer.UserInfoLoaded = false;
  if (isSame) {
    Inform(Gbk("税局核定的单张发票限额与采集器中的相同，无需变更。"));
  } else if (SystemValues(m_dm).WriteInvoiceLimit(fen) != db::kDbOk) {
    Warn(Gbk("采集器已变更限额，但保存纳税人信息失败！") + m_dm.ADOConnect().LastError().text);
  }
}

void UserInfoFlow::Rename(UserInfoView& view) {
  if (!LinkReady()) return;
  if (!m_ui.Ask(Gbk("您确认现在进行变更纳税人名称操作么？？？"), Gbk("确认"))) return;
  BusyScope busy(m_ui);
  if (!VerifyIdentity()) return;
  std::string name;
  const int rc = m_business.NetChangeName(m_state.taxpayer.CurrUserMacTime, name);
  // A name made only of blanks counts as no answer, so it cannot overwrite the collector's.
  if (rc != 0 || base::text::TrimSpaces(name).empty()) {
    Warn(Gbk("从服务器取得纳税人名称失败，不能变更"));
    return;
  }
  // Compared character by character with the untrimmed name last read, so a difference in blanks
  // alone also leads to a write.
  if (name != m_state.taxpayer.CurrUserMacTime.CompName) {
    const int s = m_collector->SetReName(name);
    if (s != 0) {
      Warn(Gbk("变更纳税人名称失败") + ErrorText(s));
      return;
    }
    // The collector's values stand from here on: the next load reads them,
    // also when the table could not take them.
    view.compName = base::text::TrimSpaces(name);
    m_isChangeMade = true;
    m_state.taxpayer.UserInfoLoaded = false;
    if (SystemValues(m_dm).WriteCompName(name) != db::kDbOk) {
      Warn(Gbk("采集器已变更纳税人名称，但保存纳税人信息失败！") + m_dm.ADOConnect().LastError().text);
    }
    return;
  }
  // With an equal name nothing is written and no box appears here; the flags make the next
  // ReadAgain report the update.
  m_isChangeMade = true;
  m_state.taxpayer.UserInfoLoaded = false;
}

}  // namespace desk
