#pragma once

#include <string>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "device/DeviceCollector.h"
#include "device/DeviceUi.h"

// The taxpayer form's commands without their widgets: reading the machine,
// card and taxpayer data from the collector into sys_UserInfo, the tax items,
// the collector clock, and the two changes the tax server authorises (the
// single-invoice limit and the taxpayer name). The form (ui/FrmUserInfo)
// shows what it answers.
namespace desk {

class TaxBusiness;

// The most SetMacXE takes: the limit travels as a signed 32-bit number of fen.
constexpr long long kMaxLimitFen = 2147483647LL;

// What the form's read-only edits show (GBK texts).
struct UserInfoView {
  std::string cardNo, macNo, prodDate, appStartDate, appEffectDate;
  std::string compNo, taxNo, compName, stationNo, nextTaxDate, limit;
  // The collector clock; 0 when it could not be read (the computer's clock
  // is shown then).
  TDateTime clock = 0;
};

// The tax office code, 8 hexadecimal digits, as its decimal value; the text
// itself when it does not convert.
std::string StationHexToDecimal(const std::string& hex);
// The other way: a decimal text as 8 upper-case hexadecimal digits.
std::string StationDecimalToHex(const std::string& decimal);

class UserInfoFlow {
 public:
  // Over the link library's collector unless `collector` is given.
  UserInfoFlow(TDm_Tax& dm, SessionState& state, DeviceUi& ui, TaxBusiness& business,
               DeviceCollector* collector = nullptr);

  // Whether the two change buttons are offered.
  bool ShowsChanges() const { return m_state.window.ShowTaxpayerChange; }
  // The show: reads and stores the card data, then the collector clock.
  // False when the card data could not be read (the edits stay empty).
  bool Show(UserInfoView& view);
  // The hidden read button: reads and stores the card data again.
  bool ReadAgain(UserInfoView& view);
  // Rebuilds Tax_Item from the card.
  void GetTaxItems();
  // Reads the collector clock into `clock`; false (shown) on failure.
  bool ReadClock(TDateTime& clock);
  // Sets the collector clock to `picked` after the time dialog's OK: the
  // date and time when `isDateEnabled`, else the time of day only.
  void SetClock(bool isDateEnabled, TDateTime picked);
  // The tax office code edit toggled between decimal and hexadecimal.
  std::string ToggleStation(const std::string& shown);
  // The two changes; `view` shows the new value after success.
  void ChangeLimit(UserInfoView& view);
  void Rename(UserInfoView& view);
  // The link check alone (shown when the port is not open).
  bool CheckLink() { return LinkReady(); }
  // The form closes.
  void Close() { m_state.window.InitInProgress = false; }

 private:
  bool ReadAndStore(UserInfoView& view, bool isShow);
  bool LinkReady();
  bool VerifyIdentity();
  void Warn(const std::string& text);
  void Inform(const std::string& text);
  std::string ErrorText(int status) const;

  TDm_Tax& m_dm;
  SessionState& m_state;
  DeviceUi& m_ui;
  TaxBusiness& m_business;
  GivenOrOwn<DeviceCollector> m_collector;  // the link library's unless one was given
  bool m_isChangeMade = false;
  bool m_isStationDecimal = true;
};

// "yyyy/mm/dd" and "hh:mm:ss" of a date-time.
std::string DeviceDateText(TDateTime value);
std::string DeviceTimeText(TDateTime value);

}  // namespace desk
