#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/SessionState.h"
#include "config/Settings.h"
#include "update/HttpDownload.h"
#include "update/UpdateUi.h"

// The program and firmware update: the description the tax server publishes,
// the downloads into the backup folder, their MD5 checks, the collector's
// firmware transfer over HID, and the hand-over of a program package to the
// updater K7Renew. Plain logic over the link library; the login and the
// upgrade dialog show what it says.
namespace desk {

// What is being fetched; it picks the gauge's fixed scale.
enum class DownloadKind { VerFile = 0, VerFileArrived = 1, Firmware = 2, Package = 3 };
constexpr int kFirmwareGaugeMax = 71000;
constexpr int kPackageGaugeMax = 2557000;
// The collector needs this long after it was prepared for an image.
constexpr int kCollectorPrepareMs = 3000;
// Larger firmware images are not read.
constexpr uint64_t kMaxFirmwareBytes = 16ull * 1024 * 1024;

// Session values of the update that outlive one check.
struct UpdateState {
  // Set when the check or the login's repeat starts a firmware upgrade; the
  // upgrade dialog works on the downloaded image while it is set and clears
  // it when it closes.
  bool UpgradeRecordFlag = false;
  DownloadKind Kind = DownloadKind::VerFile;
};

struct UpdateServices {
  std::function<bool(const std::string& host)> PingHost;
  std::function<bool(const std::string& url, const std::string& path, const DownloadProgress& progress)> DownloadFile;
  std::function<int(uint8_t& tradeType)> ReadTradeType;
  // Starts the updater beside the program; false when it could not be started.
  std::function<bool()> StartRenew;
  std::function<void()> StartWaitScreen;
  std::function<void()> EndWaitScreen;
  std::function<void(int ms)> Sleep;
  // Appends a line (GBK) to the send log.
  std::function<void(const std::string& textGbk)> WriteSendLog;
};

// The description's scope test: line `n` (9 region, 4 program trade types,
// 5 firmware trade types) of the description at `path`. `readTradeType` is
// asked only for a trade-type line that is not empty.
bool IsUpdateApplicable(const std::string& regionCode, const std::string& path, int n,
                        const std::function<int(uint8_t&)>& readTradeType);

// Why a firmware image may not go to the collector.
enum class ImageFault {
  None,
  Missing,   // an empty path, a missing file, another extension than ".bin" (any case), too large
  NoDigest,  // the description has no firmware digest to check it against
  Mismatch,  // its digest is not the description's
};

// Reads the firmware image at `path` once and checks those very bytes
// against the firmware digest (line 8) of the description `verFile`, at the
// moment they are about to be sent: `bytes` is filled only for an image
// that is the one described.
ImageFault ReadCheckedImage(const std::string& path, const std::string& verFile, std::string& bytes);
// The image as the transfer wants it: one upper-case hexadecimal text, built
// 1024 bytes a block; `block` is called after each whole block.
std::string ImageHex(const std::string& bytes, const std::function<void(int blocks, int done)>& block = {});

// "采集器软件当前版本是<10.53>" style text of the version's first four digits:
// the major part without its leading zero, "." and the minor part.
std::string FirmwareShort(const std::string& version);

class UpdateFlow {
 public:
  UpdateFlow(SessionState& state, UpdateState& update, base::config::Settings settings, UpdateUi& ui,
             UpdateServices services, std::string backupRoot);

  // The whole check; true when a program update was handed to the updater
  // and the program must end now.
  bool CheckForUpdates();
  // Repeats an upgrade with the downloaded image (the login's repeat too).
  void StartFirmwareUpgrade();
  void UpgradeCollectorFromFile(const std::string& path);
  // The transfer of an image (hex text) to the collector.
  void RunCollectorUpgrade(const std::string& hex);
  // The download's progress on the login's gauge.
  void OnDownloading(uint64_t progress);

  std::string FilePath(const char* name) const;

 private:
  bool Fetch(const std::string& url, const std::string& path);
  void FirmwareUpdate(const std::string& newest, const std::string& md5Line);
  bool ProgramUpdate(const std::string& newest, const std::string& importance, const std::string& compulsion,
                     const std::string& md5Line);
  bool HandOver();

  SessionState& m_state;
  UpdateState& m_update;
  base::config::Settings m_settings;
  UpdateUi& m_ui;
  UpdateServices m_services;
  std::string m_backupRoot;
};

// The firmware upgrade dialog's work.
class UpdateSoftFlow {
 public:
  UpdateSoftFlow(SessionState& state, UpdateState& update, base::config::Settings settings, UpdateServices services,
                 std::string backupRoot);

  // The dialog shows: the path to show, and whether it runs the downloaded
  // image at once (then the path cannot be changed).
  struct Shown {
    std::string path;
    bool isAutomatic = false;
  };
  Shown FormShow();
  // A chosen file becomes the one to upgrade with.
  void ChooseFile(const std::string& pathGbk);
  // The upgrade; true when the collector took the image.
  bool BtnReportAllClick(UpdateSoftUi& ui);
  void FormClose() { m_update.UpgradeRecordFlag = false; }
  const std::string& UpgradeFilePath() const { return m_path; }

 private:
  SessionState& m_state;
  UpdateState& m_update;
  base::config::Settings m_settings;
  UpdateServices m_services;
  std::string m_backupRoot;
  std::string m_path;
};

// What the menu item "软件升级[&S]" needs of the main window.
class UpgradeMenuUi : public OperatorUi {
 public:
  virtual void OpenUpdateSoft() = 0;
};

// The menu item: reads the firmware version and, after the operator's Yes,
// opens the upgrade dialog on a HID link or has a serial collector upgrade
// itself from its USB stick. The caller has checked the link.
void N11Click(SessionState& state, UpgradeMenuUi& ui);

}  // namespace desk
