#pragma once

#include <string>

// What the update check and the firmware upgrade show and ask: the login's
// status label, its gauge and version panel, and the boxes.
namespace desk {

class UpdateUi {
 public:
  virtual ~UpdateUi() = default;
  // The login's status label (GBK), repainted at once.
  virtual void SetInfo(const std::string& textGbk) = 0;
  // Status panel 1: the collector's firmware version.
  virtual void SetVersionPanel(const std::string& textGbk) = 0;
  virtual void ShowGauge(bool isShown) = 0;
  virtual void SetGauge(int maximum, int position) = 0;
  virtual void Inform(const std::string& textGbk, const std::string& captionGbk) = 0;
  virtual void Warn(const std::string& textGbk, const std::string& captionGbk) = 0;
  // A Yes/No question; true for Yes.
  virtual bool Ask(const std::string& textGbk, const std::string& captionGbk) = 0;
  virtual void SetBusy(bool isBusy) = 0;
};

// What the firmware upgrade dialog shows and asks.
class UpdateSoftUi {
 public:
  virtual ~UpdateSoftUi() = default;
  virtual void SetStatus(const std::string& textGbk) = 0;   // Label2
  virtual void SetHeading(const std::string& textGbk) = 0;  // Label3
  virtual void SetPath(const std::string& pathGbk) = 0;     // edAddr
  // The file dialog; false when cancelled.
  virtual bool ChooseFile(std::string& pathGbk) = 0;
  virtual void SetProgress(int maximum, int position) = 0;  // PB1
  virtual void Inform(const std::string& textGbk, const std::string& captionGbk) = 0;
  virtual void Warn(const std::string& textGbk, const std::string& captionGbk) = 0;
  virtual void SetBusy(bool isBusy) = 0;
};

}  // namespace desk
