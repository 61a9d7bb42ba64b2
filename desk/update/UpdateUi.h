#pragma once

#include <string>

#include "core/OperatorUi.h"

// What the update check and the firmware upgrade show and ask beyond the
// kit's boxes, questions and busy cursor: the login's status label, its gauge
// and version panel, the upgrade dialog's texts.
namespace desk {

class UpdateUi : public OperatorUi {
 public:
  // The login's status label (GBK), repainted at once.
  virtual void SetInfo(const std::string& textGbk) = 0;
  // Status panel 1: the collector's firmware version.
  virtual void SetVersionPanel(const std::string& textGbk) = 0;
  virtual void ShowGauge(bool isShown) = 0;
  virtual void SetGauge(int maximum, int position) = 0;
};

// What the firmware upgrade dialog shows and asks.
class UpdateSoftUi : public OperatorUi {
 public:
  virtual void SetStatus(const std::string& textGbk) = 0;   // Label2
  virtual void SetHeading(const std::string& textGbk) = 0;  // Label3
  virtual void SetPath(const std::string& pathGbk) = 0;     // edAddr
  // The file dialog; false when cancelled.
  virtual bool ChooseFile(std::string& pathGbk) = 0;
  virtual void SetProgress(int maximum, int position) = 0;  // PB1
};

}  // namespace desk
