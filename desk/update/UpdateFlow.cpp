/*
 * Looks in the published description for newer firmware and a newer program, fetches what is newer
 * into the backup folder and sends firmware to the collector over HID. CheckForUpdates handles the
 * description first, then the firmware, then the program package; an image or package is used only
 * after its MD5 matched the description's. The login's path (RunCollectorUpgrade) and the dialog's
 * (BtnReportAllClick) both send bytes that ReadCheckedImage passed, with UpdateSoftWare before
 * UpdateSoftFromFile. They share the session's UpdateState, whose UpgradeRecordFlag decides
 * whether success is recorded, and the setting kUpdateSuccess, 0 while an upgrade is unfinished.
 */
#include "update/UpdateFlow.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "K7K8Link.h"
#include "UpdateKit.h"
#include "core/Common.h"
#include "core/ErrMsg.h"
#include "platform/Version.h"
#include "text/Gbk.h"
#include "text/HexText.h"
#include "text/TextRules.h"

using base::config::Settings;
using base::platform::kProgramVersion;
namespace settings = base::config::settings;

namespace desk {
namespace fs = std::filesystem;

namespace {

using base::text::Gbk;

constexpr int kVerFileTries = 2;
constexpr int kFileTries = 3;
// IsUpdateApplicable uses the three scope numbers as zero-based indexes into the loaded lines, so
// 9 is the tenth line of the description.
constexpr int kRegionLine = 9;
constexpr int kProgramScopeLine = 4;
constexpr int kFirmwareScopeLine = 5;
constexpr int kPackageMd5Line = 6;
constexpr int kFirmwareMd5Line = 8;
constexpr size_t kMinScopeLines = 9;
constexpr size_t kRegionCodeChars = 6;
constexpr size_t kReadBlockBytes = 1024;

std::string Caption() { return Gbk("温馨提示"); }

// What the operator is told when an image is not the described one.
std::string ImageFaultText(ImageFault fault, const std::string& path) {
  // Only NoDigest and Mismatch have a text here. Callers must deal with None and Missing first,
  // because anything but NoDigest gets the mismatch text.
  if (fault == ImageFault::NoDigest) {
    return Gbk("升级说明 ") + base::kit::kVerFileName + Gbk(" 中没有采集器升级文件的校验码，无法确认升级文件 ") + path +
           Gbk(" 的来源，升级文件未发送给采集器！");
  }
  return Gbk("升级文件 ") + path + Gbk(" 的校验码与升级说明 ") + base::kit::kVerFileName +
         Gbk(" 不符，升级文件未发送给采集器！");
}

std::string UpperAscii(std::string s) { return base::text::ToUpperAscii(s); }

// The first four characters of a firmware version as a number; none when
// they are not four digits.
std::optional<int> FirmwareNumber(const std::string& version) {
  const std::string head = version.substr(0, 4);
  // The digit test comes before atoi, which would turn text into a plausible 0. "1053" gives 1053,
  // the scale that is compared with VersionHundredths of the published version.
  if (head.size() != 4 || !base::text::IsAllDigits(head)) return std::nullopt;
  return std::atoi(head.c_str());
}

std::string Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // The text is 19 characters plus the terminator, so 32 bytes hold it.
  char text[32];
  std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &local);
  return text;
}

// Restores the link kind the login found once a firmware path is done with
// HID, so that a serial collector is reached on its port again.
class CommTypeBack {
 public:
  // Keeps a reference, so the destructor reads the link kind as it stands at the end of the scope.
  // Create it before SetCommType(1), so that every early return restores the link as well.
  explicit CommTypeBack(const SessionState& state) : m_state(state) {}
  ~CommTypeBack() {
    // Any other value names no link to go back to, and the one set last stays.
    if (m_state.taxpayer.CollectorCommType == 0 || m_state.taxpayer.CollectorCommType == 1) {
      SetCommType(m_state.taxpayer.CollectorCommType);
    }
  }

 private:
  const SessionState& m_state;
};

}  // namespace

// Tells whether one scope line admits this taxpayer or collector. An unreadable description admits
// nobody, while an empty or absent line admits everybody. The region line is searched for the
// code; the other lines are read as a row of two-digit trade types.
bool IsUpdateApplicable(const std::string& regionCode, const std::string& path, int n,
                        const std::function<int(uint8_t&)>& readTradeType) {
  std::vector<std::string> lines;
  if (!base::kit::LoadLines(path, lines)) return false;
  // The bounds test also covers a negative n, which becomes a huge size_t and ends as an empty
  // line.
  const std::string line = lines.size() >= kMinScopeLines && static_cast<size_t>(n) < lines.size()
                               ? base::text::TrimBlanks(lines[static_cast<size_t>(n)])
                               : std::string();
  if (line.empty()) return true;
  if (n == kRegionLine) {
    // A taxpayer without a region code is admitted only where the line contains "000000".
    const std::string code = regionCode.empty() ? std::string("000000") : regionCode;
    return line.find(code) != std::string::npos;
  }
  uint8_t tradeType = 0;
  if (!readTradeType || readTradeType(tradeType) != 0) return false;  // no trade type: not this one's update
  char digits[8];
  // Padding makes type 7 into "07" to match the two-digit entries. A type above 99 prints three
  // digits and so equals no pair.
  std::snprintf(digits, sizeof digits, "%02u", static_cast<unsigned>(tradeType));
  // Steps by whole pairs, so that a match cannot straddle two entries: in "0112" type 12 is found,
  // but type 11 is not, although "11" stands in the middle. An odd last character is ignored.
  for (size_t at = 0; at + 2 <= line.size(); at += 2) {
    if (line.compare(at, 2, digits) == 0) return true;
  }
  return false;
}

ImageFault ReadCheckedImage(const std::string& path, const std::string& verFile, std::string& bytes) {
  // Cleared first, so a caller that reuses its string never holds an earlier image after a fault.
  bytes.clear();
  if (path.empty() || UpperAscii(fs::path(path).extension().string()) != ".BIN") return ImageFault::Missing;
  // The file is read into a local and moved out only after the digest matched. Hashing the same
  // bytes that are later sent means that a change of the file in between has no effect.
  std::string read;
  if (!base::kit::ReadFileBytes(path, read, kMaxFirmwareBytes)) return ImageFault::Missing;
  const std::string expected = base::kit::ReadVerFileLine(verFile, kFirmwareMd5Line);
  // An empty digest line gets its own fault, so the operator learns that the description is
  // lacking and not that the image is wrong.
  if (expected.empty()) return ImageFault::NoDigest;
  if (!base::kit::IsMd5Match(expected, base::kit::Md5Hex(read))) return ImageFault::Mismatch;
  bytes = std::move(read);
  return ImageFault::None;
}

std::string ImageHex(const std::string& bytes, const std::function<void(int blocks, int done)>& block) {
  // Counts whole blocks only. For 2500 bytes it is 2: the loop runs at 0, 1024 and 2048, the first
  // two rounds report 1 and 2, and the last 452 bytes are converted without a report. An image
  // under 1024 bytes reports nothing.
  const int blocks = static_cast<int>(bytes.size() / kReadBlockBytes);
  std::string hex;
  hex.reserve(bytes.size() * 2);
  int done = 0;
  for (size_t at = 0; at < bytes.size(); at += kReadBlockBytes) {
    hex += base::text::BytesToHex(bytes.substr(at, kReadBlockBytes));
    if (bytes.size() - at >= kReadBlockBytes && block) block(blocks, ++done);
  }
  return hex;
}

// "0953" becomes "9.53", since atoi drops the zero of the major part while the minor part stays
// text and keeps its own. An empty version gives "0.".
std::string FirmwareShort(const std::string& version) {
  const std::string head = version.substr(0, 4);
  const std::string major = head.substr(0, std::min<size_t>(2, head.size()));
  const std::string minor = head.size() > 2 ? head.substr(2) : std::string();
  return std::to_string(std::atoi(major.c_str())) + "." + minor;
}

// State, update and ui are kept as references and must outlive this object; settings, services and
// the folder are its own.
UpdateFlow::UpdateFlow(SessionState& state, UpdateState& update, Settings settings, UpdateUi& ui,
                       UpdateServices services, std::string backupRoot)
    : m_state(state),
      m_update(update),
      m_settings(std::move(settings)),
      m_ui(ui),
      m_services(std::move(services)),
      m_backupRoot(std::move(backupRoot)) {}

std::string UpdateFlow::FilePath(const char* name) const { return (fs::path(m_backupRoot) / name).string(); }

void UpdateFlow::OnDownloading(uint64_t progress) {
  // Once the description has arrived, the gauge stays still until a firmware or package download
  // sets its own kind.
  if (m_update.Kind == DownloadKind::VerFileArrived) return;
  const int maximum = m_update.Kind == DownloadKind::Firmware ? kFirmwareGaugeMax : kPackageGaugeMax;
  // Limited before the cast to int, so a large count cannot overflow. The maximum is a fixed scale
  // and not the real size: 80000 firmware bytes show as a full 71000.
  m_ui.SetGauge(maximum, static_cast<int>(std::min<uint64_t>(progress, static_cast<uint64_t>(maximum))));
}

bool UpdateFlow::Fetch(const std::string& url, const std::string& path) {
  // A missing download service counts as a failed download, which the callers handle already.
  if (!m_services.DownloadFile) return false;
  return m_services.DownloadFile(url, path, [this](uint64_t received) { OnDownloading(received); });
}

bool UpdateFlow::CheckForUpdates() {
  // The error of create_directories is not looked at; the is_directory test that follows decides,
  // and also covers a folder that existed before.
  std::error_code ec;
  fs::create_directories(m_backupRoot, ec);
  if (!fs::is_directory(m_backupRoot, ec)) return false;
  m_update.Kind = DownloadKind::VerFile;
  m_ui.SetInfo(Gbk("正在从网络验证是否有更新，请耐心等候...30%"));
  const std::string verFile = FilePath(base::kit::kVerFileName);
  bool hasVerFile = false;
  // Without a ping service or an answer from the host no download is tried, which spares an
  // offline login the connection waits.
  if (m_services.PingHost && m_services.PingHost(m_state.server.ServerHost)) {
    for (int i = 0; i < kVerFileTries && !hasVerFile; ++i) hasVerFile = Fetch(m_state.server.UrlVerTxt, verFile);
  }
  if (!hasVerFile) {
    m_ui.SetInfo(Gbk("下载升级文件失败...30%"));
    return false;
  }
  m_update.Kind = DownloadKind::VerFileArrived;
  const base::kit::VerFileHead head = base::kit::ReadVerFile(verFile);
  // The first six characters of the trimmed tax number are the region code. A shorter number gives
  // a shorter code, and an empty one becomes "000000" in IsUpdateApplicable.
  const std::string region = base::text::TrimBlanks(m_state.taxpayer.CurrUserMacTime.TaxNo).substr(0, kRegionCodeChars);
  const bool isRegion = IsUpdateApplicable(region, verFile, kRegionLine, m_services.ReadTradeType);

  // Stays 0, newer than nothing, when the region or trade type is not admitted or the published
  // version cannot be read. The region is tested first, so a collector outside it is not asked for
  // its trade type.
  int newestFirmware = 0;
  if (isRegion && IsUpdateApplicable({}, verFile, kFirmwareScopeLine, m_services.ReadTradeType)) {
    newestFirmware = base::kit::VersionHundredths(head.firmwareVersion).value_or(0);
  }
  // A collector version that does not start with four digits gives no number, and then no firmware
  // is offered: without it "newer" cannot be decided.
  const std::optional<int> current = FirmwareNumber(m_state.taxpayer.CollectorVersion);
  if (current && newestFirmware > *current) {
    // The outcome is not looked at. Whether the firmware upgrade worked or not, the program check
    // below still runs.
    FirmwareUpdate(head.firmwareVersion, base::kit::ReadVerFileLine(verFile, kFirmwareMd5Line));
  }

  int newestProgram = 0;
  if (isRegion && IsUpdateApplicable({}, verFile, kProgramScopeLine, m_services.ReadTradeType)) {
    newestProgram = base::kit::VersionHundredths(head.programVersion).value_or(0);
  }
  // An own version that cannot be read counts as 0, so any admitted published version above 0 is
  // then newer.
  if (newestProgram > base::kit::VersionHundredths(kProgramVersion).value_or(0)) {
    return ProgramUpdate(head.programVersion, head.importance, head.compulsion,
                         base::kit::ReadVerFileLine(verFile, kPackageMd5Line));
  }
  return false;
}

void UpdateFlow::FirmwareUpdate(const std::string& newest, const std::string& md5Line) {
  const std::string image = FilePath(base::kit::kFirmwareFileName);
  // An image stored by an earlier login is used without a download if it still matches the
  // description.
  bool isReady = base::kit::IsMd5Match(md5Line, base::kit::GetFileMD5(image));
  if (!isReady) {
    m_update.Kind = DownloadKind::Firmware;
    m_ui.SetInfo(Gbk("采集器软件升级程序正在下载......"));
    m_ui.ShowGauge(true);
    // A download lands beside the stored image and replaces it only when
    // its bytes are the described ones: a wrong image never takes the
    // stored one's name.
    const std::string fetched = image + ".fetched";
    std::error_code ec;
    bool isFetched = false;
    // A try succeeds only when download, size limit, digest and rename all do; a failure in any of
    // them starts the next one, up to three.
    for (int i = 0; i < kFileTries && !isReady; ++i) {
      isFetched = Fetch(m_state.server.UrlUsbApp, fetched);
      std::string bytes;
      isReady = isFetched && base::kit::ReadFileBytes(fetched, bytes, kMaxFirmwareBytes) &&
                base::kit::IsMd5Match(md5Line, base::kit::Md5Hex(bytes));
      if (isReady) {
        fs::rename(fetched, image, ec);
        isReady = !ec;
      }
    }
    // Clears what a failed try left behind. After a successful rename there is nothing under this
    // name, and remove does not treat that as an error.
    fs::remove(fetched, ec);
    if (!isReady) {
      m_ui.SetInfo(Gbk("采集器软件版本信息验证失败...30%"));
      // isFetched holds the result of the last try alone and chooses between the two explanations.
      m_ui.Warn(m_state.server.UrlUsbApp +
                    (isFetched ? Gbk(" 下载的文件与升级说明的校验码不符，采集器未升级，可重新登录系统再试一次！")
                               : Gbk(" 下载出错，可重新登录系统再试一次！")),
                Caption());
    }
  }
  if (isReady) {
    m_ui.Inform(Gbk("采集器软件当前版本是<") + FirmwareShort(m_state.taxpayer.CollectorVersion) +
                    Gbk(">，最新版本是<") + newest + Gbk(">") + "\r" +
                    Gbk("采集器软件将进入升级界面，请勿切断采集器的电源！"),
                Caption());
    StartFirmwareUpgrade();
  }
  m_ui.SetInfo({});
  m_ui.ShowGauge(false);
  // The version is read again after the upgrade, so the panel shows what the collector now
  // reports. If the read fails, the panel keeps its old text.
  if (GetSoftVer(m_state.taxpayer.CollectorVersion) == 0) {
    const std::string head = m_state.taxpayer.CollectorVersion.substr(0, 4);
    m_ui.SetVersionPanel(Gbk("采集器软件版本：") + head.substr(0, 2) + "." + (head.size() > 2 ? head.substr(2) : ""));
  }
}

// True tells the caller that the updater runs and the program must end. A missing StartRenew is
// treated like one that failed.
bool UpdateFlow::HandOver() {
  m_ui.Inform(Gbk("开票软件有新的升级程序,系统将退出并进行升级处理！"), Caption());
  if (m_services.StartRenew && m_services.StartRenew()) return true;
  // Ending without an updater would leave the counter with nothing: the
  // package stays for the next login and the current program goes on.
  m_ui.Warn(Gbk("升级程序 K7Renew 无法启动，本次继续使用当前程序。"), Caption());
  return false;
}

bool UpdateFlow::ProgramUpdate(const std::string& newest, const std::string& importance, const std::string& compulsion,
                               const std::string& md5Line) {
  const std::string package = FilePath(base::kit::kPackageFileName);
  // A matching package from an earlier login goes straight to the updater, with neither a question
  // nor a download.
  if (base::kit::IsMd5Match(md5Line, base::kit::GetFileMD5(package))) return HandOver();
  m_update.Kind = DownloadKind::Package;
  std::string question =
      Gbk("当前开票软件程序版本是<") + kProgramVersion + Gbk(">，最新版本是<") + newest + Gbk(">") + "\r";
  if (UpperAscii(importance) == "VITAL") question += Gbk("程序有重大的修改，强烈建议您升级") + "\r";
  question += Gbk("是否下载最新程序？");
  // "MUST" in any letter case skips the question, because the left side already decides the
  // condition. Otherwise a No ends the update before anything is downloaded.
  if (UpperAscii(compulsion) != "MUST" && !m_ui.Ask(question, Gbk("确认"))) return false;

  m_ui.SetInfo(Gbk("开票软件升级程序正在下载......"));
  m_ui.ShowGauge(true);
  bool isFetched = false;
  bool isReady = false;
  for (int i = 0; i < kFileTries && !isReady; ++i) {
    isFetched = Fetch(m_state.server.UrlCodeRar, package);
    // The package is fetched under its final name, so this digest test and the same one at the top
    // are what keep a wrong package from HandOver.
    isReady = isFetched && base::kit::IsMd5Match(md5Line, base::kit::GetFileMD5(package));
  }
  if (isReady) {
    m_ui.ShowGauge(false);
    m_ui.SetInfo({});
    // When the updater cannot start, control falls through to the lines that clear the status and
    // gauge, and the login continues.
    if (HandOver()) return true;
  } else if (!isFetched) {
    m_ui.SetInfo(Gbk("开票软件版本信息验证失败...30%"));
    m_ui.Warn(m_state.server.UrlCodeRar + Gbk("下载出错!") + "\r" +
                  Gbk("如需手功下载升级程序，请在菜单<帮助>下的<关于>界面查看下载地址。"),
              Caption());
  }
  m_ui.SetInfo({});
  m_ui.ShowGauge(false);
  return false;
}

void UpdateFlow::StartFirmwareUpgrade() {
  // Set before the transfer, because RunCollectorUpgrade writes the log line and the success mark
  // only while it is set.
  m_update.UpgradeRecordFlag = true;
  const std::string image = FilePath(base::kit::kFirmwareFileName);
  std::error_code ec;
  if (fs::is_regular_file(image, ec)) {
    UpgradeCollectorFromFile(image);
  } else {
    m_ui.Warn(Gbk("采集器升级文件不存在！"), Caption());
  }
}

void UpdateFlow::UpgradeCollectorFromFile(const std::string& path) {
  BusyScope busy(m_ui);
  CommTypeBack back(m_state);
  if (SetCommType(1) != 0) {
    m_ui.Warn(Gbk("设置通信类型失败..."), Caption());
    return;
  }
  // Opens the reader only to learn whether a HID device is there; it is closed again below, before
  // the image is read.
  if (!InitReader(0)) {
    m_ui.Warn(Gbk("未检测到HID设备，请稍侯..."), Caption());
    return;
  }
  m_state.taxpayer.ReaderOpened = true;
  CloseReader();
  std::string bytes;
  const ImageFault fault = ReadCheckedImage(path, FilePath(base::kit::kVerFileName), bytes);
  if (fault == ImageFault::Missing) {
    // An empty path ends without a box; only a named file that cannot be used is reported.
    if (!path.empty()) m_ui.Inform(Gbk("升级文件不存在或文件类型错误！"), Caption());
    return;
  }
  if (fault != ImageFault::None) {
    m_ui.Warn(ImageFaultText(fault, path), Caption());
    return;
  }
  // Called while CommTypeBack is still alive, so the whole transfer runs over HID.
  RunCollectorUpgrade(ImageHex(bytes));
}

void UpdateFlow::RunCollectorUpgrade(const std::string& hex) {
  BusyScope busy(m_ui);
  // The mark of an unfinished upgrade must be on disk before the collector
  // is touched, or an interruption would never be repeated.
  if (!m_settings.Write(settings::kUpdateSuccess, 0)) {
    m_ui.Warn(Gbk("设置文件 UserFile.ini 无法写入，采集器未升级。"), Caption());
    return;
  }
  if (m_services.StartWaitScreen) m_services.StartWaitScreen();
  // Every way out after the wait screen started must call this, and before a message box is shown.
  const auto endWait = [this] {
    if (m_services.EndWaitScreen) m_services.EndWaitScreen();
  };
  // Prepares the collector for the image and must succeed before the transfer. The pause after it
  // gives the collector the time it needs.
  int s = UpdateSoftWare();
  if (s != 0) {
    endWait();
    m_ui.Warn(ErrText(s), Caption());
    return;
  }
  if (m_services.Sleep) m_services.Sleep(kCollectorPrepareMs);
  s = UpdateSoftFromFile(hex);
  if (s != 0) {
    endWait();
    // kUpdateSuccess stays 0 here, which marks the upgrade as unfinished.
    m_ui.Warn(ErrText(s) + Gbk("，请重启采集器后重新登录再次尝试，，，"), Caption());
    return;
  }
  bool isRecorded = true;
  if (m_update.UpgradeRecordFlag) {
    if (m_services.WriteSendLog) m_services.WriteSendLog(Gbk("采集器升级时间: ") + Now());
    // A failed write does not undo the upgrade. It is remembered and reported after the success
    // message, as the old 0 may still stand on disk.
    isRecorded = m_settings.Write(settings::kUpdateSuccess, 1);
  }
  endWait();
  m_ui.Inform(Gbk("采集器软件升级成功！"), Caption());
  if (!isRecorded) m_ui.Warn(Gbk("设置文件 UserFile.ini 无法写入，下次登录将再次升级采集器。"), Caption());
}

UpdateSoftFlow::UpdateSoftFlow(SessionState& state, UpdateState& update, Settings settings, UpdateServices services,
                               std::string backupRoot)
    : m_state(state),
      m_update(update),
      m_settings(std::move(settings)),
      m_services(std::move(services)),
      m_backupRoot(std::move(backupRoot)) {}

// Starts from the path saved last time; with UpgradeRecordFlag set, the downloaded image takes its
// place. The path is saved again in both cases.
UpdateSoftFlow::Shown UpdateSoftFlow::FormShow() {
  Shown shown;
  m_path = m_settings.Read(settings::kFileAddr);
  if (m_update.UpgradeRecordFlag) {
    m_path = (fs::path(m_backupRoot) / base::kit::kFirmwareFileName).string();
    shown.isAutomatic = true;
  }
  m_settings.Write(settings::kFileAddr, m_path);
  shown.path = m_path;
  return shown;
}

void UpdateSoftFlow::ChooseFile(const std::string& pathGbk) {
  m_path = pathGbk;
  m_settings.Write(settings::kFileAddr, m_path);
}

// Does the same work as the login's path but reports to the dialog. The collector is not prepared
// until the image is checked and, for a recorded run, the mark is written.
bool UpdateSoftFlow::BtnReportAllClick(UpdateSoftUi& ui) {
  BusyScope busy(ui);
  CommTypeBack back(m_state);
  // Set again here, so that a recorded run uses the downloaded image whatever path was chosen
  // since FormShow.
  if (m_update.UpgradeRecordFlag) m_path = (fs::path(m_backupRoot) / base::kit::kFirmwareFileName).string();
  if (SetCommType(1) != 0) {
    ui.SetStatus(Gbk("设置通信类型失败..."));
    return false;
  }
  if (!InitReader(0)) {
    ui.SetStatus(Gbk("未检测到HID设备，请稍侯..."));
    return false;
  }
  m_state.taxpayer.ReaderOpened = true;
  CloseReader();
  if (m_path.empty()) {
    std::string chosen;
    // A cancelled file dialog ends the upgrade without a message.
    if (!ui.ChooseFile(chosen)) return false;
    ChooseFile(chosen);
    ui.SetPath(m_path);
  }
  // A chosen file is checked as the downloaded one is: only the image the
  // description names goes to the collector.
  std::string bytes;
  const ImageFault fault = ReadCheckedImage(m_path, (fs::path(m_backupRoot) / base::kit::kVerFileName).string(), bytes);
  if (fault == ImageFault::Missing) {
    ui.Inform(Gbk("文件不存在或文件类型错误！"), Caption());
    return false;
  }
  if (fault != ImageFault::None) {
    ui.SetStatus(Gbk("升级文件校验未通过，未升级。"));
    ui.Warn(ImageFaultText(fault, m_path), Caption());
    return false;
  }
  const std::string hex = ImageHex(bytes, [&ui](int blocks, int done) { ui.SetProgress(blocks, done); });
  // Only a recorded run touches the mark. With a file the operator chose, kUpdateSuccess keeps its
  // value.
  if (m_update.UpgradeRecordFlag && !m_settings.Write(settings::kUpdateSuccess, 0)) {
    ui.Warn(Gbk("设置文件 UserFile.ini 无法写入，采集器未升级。"), Caption());
    return false;
  }
  int s = UpdateSoftWare();
  if (s != 0) {
    ui.Warn(ErrText(s), Caption());
    return false;
  }
  if (m_services.Sleep) m_services.Sleep(kCollectorPrepareMs);
  s = UpdateSoftFromFile(hex);
  if (s != 0) {
    ui.Warn(ErrText(s) + Gbk("，请重启采集器后重新登录再次尝试，，，"), Caption());
    return false;
  }
  if (m_update.UpgradeRecordFlag) {
    if (m_services.WriteSendLog) m_services.WriteSendLog(Gbk("采集器升级时间: ") + Now());
    // A failed write only warns: the collector has taken the image, so the result is still true.
    if (!m_settings.Write(settings::kUpdateSuccess, 1)) {
      ui.Warn(Gbk("设置文件 UserFile.ini 无法写入，下次登录将再次升级采集器。"), Caption());
    }
  }
  // Said only now that the collector took the image.
  ui.SetHeading(Gbk("采集器软件升级完成！          "));
  ui.Inform(Gbk("升级成功！"), Caption());
  return true;
}

void N11Click(SessionState& state, UpgradeMenuUi& ui) {
  SetTimeOut(5000);
  const int s = GetSoftVer(state.taxpayer.CollectorVersion);
  // Set before the result is looked at, so a failed read leaves the longer limit in force too. The
  // short one covers the version read alone.
  SetTimeOut(130000);
  if (s != 0) {
    ui.Warn(ErrText(s), Caption());
    return;
  }
  const std::string& v4 = state.taxpayer.CollectorVersion;
  // "1053" is shown as "10.5.3" and "0953" as "9.5.3". A version of three characters ends after
  // the second dot.
  const std::string v = std::to_string(std::atoi(v4.substr(0, 2).c_str())) + "." + v4.substr(2, 1) + "." +
                        (v4.size() > 3 ? v4.substr(3, 1) : std::string());
  // Any kind but 0 is upgraded through the dialog, which sends the image itself. Kind 0 goes on
  // below with UpdateSoftWare alone and no transfer from here.
  if (state.taxpayer.CollectorCommType != 0) {
    if (ui.Ask(Gbk("确认现在进行采集器软件升级操作么？\r请正确选择升级文件，否则机器将无法正常工作！\r采集器软件当"
                   "前版本是 《 ") +
                   v + Gbk(" 》"),
               Gbk("确认"))) {
      ui.OpenUpdateSoft();
    }
    return;
  }
  if (!ui.Ask(Gbk("您确认现在进行软件升级操作么？请确认将含有升级文件的U盘插入采集器内！\r采集器软件当前版本是 《 ") +
                  v + Gbk(" 》"),
              Gbk("确认"))) {
    return;
  }
  const int u = UpdateSoftWare();
  if (u == 0) {
    ui.Inform(Gbk("升级成功！"), Caption());
  } else {
    ui.Warn(ErrText(u), Caption());
  }
}

}  // namespace desk
