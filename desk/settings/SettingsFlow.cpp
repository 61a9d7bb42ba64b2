/*
 * Applies link, port and network choices to the collector, the settings and the session, and
 * builds the about box's texts. The apply routines keep one order: the device must accept first,
 * then the settings are written, and for a port the TaxpayerLink values follow; a failure among
 * these steps stops the rest. Collector calls go through one object, the caller's or one made for
 * the call. The text helpers report nothing to the operator and return an empty or zero value for
 * unusable input.
 */
#include "settings/SettingsFlow.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>

#include "K7K8Link.h"
#include "time/DateTime.h"
#include "core/ErrMsg.h"
#include "data/TaxpayerName.h"
#include "data/dmMain.h"
#include "taxserver/TaxBusiness.h"
#include "text/Gbk.h"
#include "text/TextRules.h"

using base::config::Settings;
namespace settings = base::config::settings;

namespace desk {

using base::text::Gbk;

namespace {

// The collector given, else the link library's for the length of one call.
using Collector = GivenOrOwn<SettingsCollector>;

std::string PortNotSavedText() {
  return Gbk("端口设置无法写入用户文件UserFile.ini，端口没有设置！\r请检查该文件是否只读或磁盘已满。");
}

}  // namespace

// Host and port are taken as a pair: an empty session host replaces both from the settings, so a
// session port is not combined with a host from elsewhere.
void FillUpdateAddresses(TDm_Tax& dm, TaxServerSession& server) {
  std::string host = server.ServerHost;
  std::string port = server.ServerPort;
  if (host.empty()) {
    const Settings settings(dm.StartDir());
    host = settings.Read(settings::kTaxServerHost);
    port = settings.Read(settings::kTaxServerPort);
  }
  const UpdateUrls urls = dm.BuildUpdateUrls(host, port);
  server.UrlVerTxt = urls.UrlVerTxt;
  server.UrlUsbApp = urls.UrlUsbApp;
  server.UrlCodeRar = urls.UrlCodeRar;
  server.UrlInstallRar = urls.UrlInstallRar;
}

std::string TaxpayerNameText(TDm_Tax& dm) {
  std::string name;
  return ReadTaxpayerName(dm, name) ? name : std::string();
}

// "COM123" gives "123" with maxChars 3 and "12" with 2. The size test also protects substr, which
// throws when its start lies beyond the end of the string.
std::string PortNumberText(const std::string& portName, size_t maxChars, bool isTrimmed) {
  std::string number = portName.size() > 3 ? portName.substr(3, maxChars) : std::string();
  return isTrimmed ? base::text::TrimSpaces(number) : number;
}

std::string InternetPackageAddress(const Settings& settings) {
  return "http://" + base::text::TrimBlanks(settings.Read(settings::kTaxServerHost)) +
         ":7001/inv/downfile?file=code.rar";
}

// The digit test comes first because stoi throws on text without a number. It does not bound the
// length, and stoi also throws past the int range; the callers in this file pass at most two
// characters.
int PortNumberValue(const std::string& text) {
  if (text.empty() || !base::text::IsAllDigits(text)) return 0;
  return std::stoi(text);
}

CommSetView CommSetStart(const std::vector<std::string>& ports, int commType, const std::string& commPort) {
  CommSetView view;
  view.linkIndex = commType != 0 ? 1 : 0;
  view.isPortEnabled = commType == 0;
  // Port "1" takes the first entry of the list whatever its name. Another number is looked up by
  // its full name: "3" in the list COM1, COM3 gives index 1, and a missing one gives -1.
  if (commPort != "1") {
    view.portIndex = IniPortStart(ports, commPort);
  } else if (!ports.empty()) {
    view.portIndex = 0;
  }
  return view;
}

int IniPortStart(const std::vector<std::string>& ports, const std::string& commPort) {
  const std::string wanted = "COM" + commPort;
  for (size_t i = 0; i < ports.size(); ++i) {
    if (ports[i] == wanted) return static_cast<int>(i);
  }
  return -1;
}

DialogEnd CommSetApply(int linkIndex, const std::string& portName, TaxpayerLink& link, Settings& settings,
                       SettingsUi& ui, SettingsCollector* collector) {
  Collector c(collector);
  int status = c->SetCommType(linkIndex);
  if (status != 0) {
    ui.Info(Gbk("设置通信类型失败...") + ErrText(status));
    return DialogEnd::StayOpen;
  }
  // The port opens by its first two digits; up to three are stored.
  const std::string number = PortNumberText(portName, 3, true);
  if (!c->InitReader(PortNumberValue(PortNumberText(portName, 2, false)))) {
    link.ReaderOpened = false;
    ui.Status(linkIndex != 0 ? Gbk("未找到匹配的HID设备...") : Gbk("串口") + portName + Gbk("初始化失败..."));
    return DialogEnd::StayOpen;
  }
  // The port is not set up unless the next login finds it in the settings.
  if (!settings.Write(settings::kCommType, linkIndex) || !settings.Write(settings::kCommPort, number)) {
    c->CloseReader();
    link.ReaderOpened = false;
    ui.Status(Gbk("通信端口设置保存失败..."));
    ui.Warn(PortNotSavedText());
    return DialogEnd::StayOpen;
  }
  // The link kind and port enter the session only after both settings were written, so a failed
  // save leaves the earlier two values in link.
  link.CollectorCommType = linkIndex;
  link.ComPortNo = number;
  ui.Status(Gbk("通信端口初始化成功..."));
  c->CloseReader();
  link.ReaderOpened = true;
  status = c->Handshake();
  // A failed handshake clears ReaderLinked but leaves ReaderOpened true and the new port stored;
  // the dialog just stays open.
  link.ReaderLinked = status == 0;
  if (status != 0) {
    ui.Warn(ErrText(status));
    return DialogEnd::StayOpen;
  }
  return DialogEnd::Close;
}

// Each stage needs the one before it, and a failed one returns StayOpen with the later session
// fields untouched, except the version read, which may fail without stopping the run. Once the
// clocks have been read the result is Close, even on the paths that end the program.
DialogEnd IniPortApply(const std::string& portName, TaxpayerLink& link, Settings& settings, SettingsUi& ui,
                       const IniPortDeps& deps) {
  Collector c(deps.Collector);
  const std::string number = PortNumberText(portName, 2, false);
  if (!c->InitReader(PortNumberValue(number))) {
    link.ReaderOpened = false;
    ui.Status(Gbk("串口") + portName + Gbk("初始化失败..."));
    return DialogEnd::StayOpen;
  }
  if (!settings.Write(settings::kCommPort, number)) {
    c->CloseReader();
    link.ReaderOpened = false;
    ui.Status(Gbk("串口") + portName + Gbk("设置保存失败..."));
    ui.Warn(PortNotSavedText());
    return DialogEnd::StayOpen;
  }
  link.ComPortNo = number;
  ui.Status(Gbk("串口") + portName + Gbk("初始化成功..."));
  c->CloseReader();
  link.ReaderOpened = true;
  int status = c->Handshake();
  link.ReaderLinked = status == 0;
  if (status != 0) {
    ui.Warn(ErrText(status));
    return DialogEnd::StayOpen;
  }
  std::string version;
  if (c->GetSoftVer(version) == 0) link.CollectorVersion = version;
  // The session's read under the short time-out too.
  c->SetTimeOut(SettingsCollector::kShortTimeoutMs);
  uint8_t tradeType = link.CurTradeType;
  status = deps.ReadTradeType ? deps.ReadTradeType(tradeType) : 0;
  // The usual time-out is set again before the status is looked at; otherwise the early return
  // below would leave the short one in force for later exchanges.
  c->SetTimeOut(SettingsCollector::kUsualTimeoutMs);
  if (status != 0) return DialogEnd::StayOpen;
  link.CurTradeType = tradeType;

  TDateTime collectorTime = 0;
  status = c->GetDateTime(collectorTime);
  if (status != 0) {
    ui.Warn(ErrText(status));
    return DialogEnd::StayOpen;
  }
  link.CollectorDateTime = collectorTime;
  const TDateTime now = deps.Clock ? deps.Clock->Now() : 0;
  const std::string collectorDate = base::time::DateText(collectorTime);
  const std::string computerDate = base::time::DateText(now);
  // The clocks are compared as DateText strings, not as raw values, so a difference that DateText
  // does not show counts as agreement.
  if (collectorDate == computerDate) return DialogEnd::Close;

  TDateTime serverTime = 0;
  if (deps.Business) deps.Business->NetReadClock(link.CurrUserMacTime, serverTime);
  const std::string differ = Gbk("采集器时钟<") + collectorDate + Gbk(">与计算机时间<") + computerDate + Gbk(">不一致");
  // serverTime starts at 0, so without a Business it stays under this bound and the operator is
  // told to set the clocks by hand.
  if (serverTime > 1.0) {
    if (deps.Clock) deps.Clock->SetLocalTime(serverTime);
    status = c->SetDateTime(serverTime);
    if (status != 0) {
      ui.Warn(differ + Gbk("，同步网络时间出错") + ErrText(status));
      ui.EndProgram();
      return DialogEnd::Close;
    }
    link.CollectorDateTime = serverTime;
    return DialogEnd::Close;
  }
  ui.Warn(differ + Gbk("，请调校一致后再使用！"));
  ui.EndProgram();
  return DialogEnd::Close;
}

// Several types share an item: 0, 1 and 2 all choose item 0 and differ only in name, while 3
// chooses item 1. A failed read yields index -1 with an empty name, an unknown type -1 with an
// error name.
ConnTypeView ConnTypeChoice(int status, uint8_t connType) {
  if (status != 0) return {};
  switch (connType) {
    case 0:
      return {0, Gbk("中国电信")};
    case 1:
      return {0, Gbk("联通3G")};
    case 2:
      return {0, Gbk("网络")};
    case 3:
      return {1, Gbk("备用")};
    default:
      return {-1, Gbk("有异常")};
  }
}

// Items 0 and 1 become types 2 and 3. This does not fully reverse ConnTypeChoice: a collector at
// type 0 shows item 0, and confirming that item sends 2.
uint8_t ConnTypeOfItem(int itemIndex) { return static_cast<uint8_t>(itemIndex + 2); }

void SetNetCommand(TaxpayerLink& link, bool isTestInvoiceMode, Settings& settings, SettingsUi& ui,
                   SettingsCollector* collector) {
  if (isTestInvoiceMode) return;
  if (!link.ReaderOpened || !link.ReaderLinked) {
    ui.Warn(Gbk("串口尚未初始化或未联机，请先打开串口！"));
    return;
  }
  const int status = Collector(collector)->SetConnType(link.NetConnType);
  if (status != 0) {
    ui.Warn(Gbk("网络设置失败！") + ErrText(status));
    return;
  }
  // The collector already has the new type here, so a failed save gets its own message instead of
  // the general failure text.
  if (!settings.Write(settings::kConnType, link.NetConnType)) {
    ui.Warn(Gbk("网络类型已设置到采集器，但无法保存到用户文件。"));
    return;
  }
  ui.Inform((link.NetConnType == 2 ? Gbk("网络") : Gbk("备用网络")) + Gbk("设置成功！"));
}

// "1053" becomes "10.5.3"; "0912" loses its leading zero and becomes "9.1.2". The length test
// guarantees the four characters the substr calls read.
std::string MacVerText(const std::string& collectorVersion) {
  if (collectorVersion.size() < 4) return {};
  std::string major = collectorVersion.substr(0, 2);
  if (major.size() == 2 && major[0] == '0') major.erase(0, 1);
  return major + "." + collectorVersion.substr(2, 1) + "." + collectorVersion.substr(3, 1);
}

std::string MacNoText(const std::string& collectorVersion) {
  return collectorVersion.size() > 4 ? collectorVersion.substr(4, 16) : std::string();
}

std::string OsText(const std::string& sysname, const std::string& release, const std::string& version) {
  int major = 0, minor = 0;
  // A release that does not start with a number leaves both values at 0. An empty one therefore
  // ends as, for example, "Linux 0.0", without the build part and without the version.
  std::sscanf(release.c_str(), "%d.%d", &major, &minor);
  std::string text = sysname + " " + std::to_string(major) + "." + std::to_string(minor);
  if (release.empty()) return text;
  text += " (Build " + release;
  if (!version.empty()) text += ": " + version;
  return text + ")";
}

std::string SystemOsText() {
  struct utsname name {};
  if (::uname(&name) != 0) return {};
  return OsText(name.sysname, name.release, name.version);
}

std::string PhysMemText(uint64_t kilobytes) {
  std::string digits = std::to_string(kilobytes);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 16318464 has eight,
    // so commas fall before index 2 and index 5, giving 16,318,464. The i > 0 test prevents a
    // leading comma for lengths such as six.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped + " KB";
}

uint64_t SystemMemoryKb() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  // totalram counts units of mem_unit bytes. The cast comes before the multiplication so that the
  // product is formed in 64 bits even where unsigned long is 32 bits wide.
  return static_cast<uint64_t>(info.totalram) * info.mem_unit / 1024;
}

}  // namespace desk
