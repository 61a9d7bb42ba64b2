#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/RollStore.h"

// The checks and presets of the three roll dialogs and the download dialog,
// apart from their widgets so that they are tested without a display. Texts
// are GBK; an empty error text means the input passed.
namespace desk {

// A decimal text of at most 19 digits as a number; false for anything else.
bool ReadWhole(const std::string& text, uint64_t& value);
// A non-empty text padded with "0" on the left to `width`; false (text left
// as it was) when it is not a whole number. An empty text stays empty.
bool PadWhole(std::string& text, int width);

// What the range confirmation ("发票段确认") starts from.
struct RangePresetInput {
  RollRow row;  // the roll row under the cursor
  bool isSurrender = false;
  bool isRestored = false;  // RestoredRollSetup
  // LoadCurInvNo answered true, and the current number it read.
  bool isCurrentLoaded = false;
  std::string currentNo;
  // The newest invoice of the backup database and the backup roll that
  // holds it (found only when there is such an invoice).
  bool hasNewestInvoice = false;
  std::string newestCode, newestNo;
  bool hasHoldingRoll = false;
  RollRow holdingRoll;
};

struct RangePreset {
  std::string beginNo;
  std::string endNo;
  // The restored machine's last invoice lies in another roll: the dialog
  // says so and closes without OK.
  bool isRefused = false;
  bool isInfoVisible = false;
  std::string infoText;
};

RangePreset PresetRange(const RangePresetInput& in);
// OK of the range confirmation: the first number must not lie beyond the last.
std::string CheckRangeOrder(const std::string& beginNo, const std::string& endNo);

// OK of "发票卷数": the count in `count` when accepted.
std::string CheckRollCount(const std::string& text, bool isCodeVisible, int& count);

// OK of "申报发票卷", days counted from any fixed origin. The collector's
// date is checked separately once it has been read.
std::string CheckReportInput(const std::string& pin, int64_t startDay, int64_t endDay);
std::string CheckReportEndDay(int64_t endDay, int64_t collectorDay);

// One row of the download dialog.
struct NetRangeRow {
  std::string code;
  std::string beginNo;
  std::string endNo;
};

// The last-number check of one row: a roll kind without last numbers gets
// "00000000", any other needs a last number not below the first, re-written
// to 8 digits. An empty code passes untouched; an empty first number clears
// the last number.
std::string CheckNetRowEnd(NetRangeRow& row);
// OK of the download dialog over row 1 and the confirmation row: the ranges
// to download (empty when row 1 is empty), or the error text.
std::string CheckNetRanges(NetRangeRow row1, const NetRangeRow& confirm, std::vector<NetRangeRow>& ranges);

}  // namespace desk
