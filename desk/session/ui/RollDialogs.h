#pragma once

#include <QDialog>

#include <array>
#include <string>
#include <vector>

#include "core/ui/FormHelpers.h"
#include "core/SessionState.h"
#include "session/RollDialogRules.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The small modal dialogs of the roll management: the range confirmation,
// the roll count of the hand-out, the roll usage declaration and the range
// entry of the download. Their checks live in session/RollDialogRules.
namespace desk {

class RollManagement;

// "发票段确认": shows the range about to be taken into use or surrendered;
// OK hands the two numbers back.
class TFrm_InputInv : public QDialog {
  Q_OBJECT
 public:
  TFrm_InputInv(const RangePreset& preset, SessionState& state, std::string& beginNo, std::string& endNo,
                QWidget* parent = nullptr);

  void FormShow();
  void btnOkClick();
  void BtnCancelClick();
  void edBeginNoExit();
  void edEndNoExit();
  QLineEdit* BeginEdit() const { return m_edBeginNo; }
  QLineEdit* EndEdit() const { return m_edEndNo; }
  QLabel* Info() const { return m_lbInfo; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  RangePreset m_preset;
  SessionState& m_state;
  std::string& m_beginNo;
  std::string& m_endNo;
  ui::ShowOnce m_shown;
  QLabel* m_lbInfo = nullptr;
  QLineEdit* m_edBeginNo = nullptr;
  QLineEdit* m_edEndNo = nullptr;
};

// "发票卷数": how many rolls the hand-out moves.
class TFrm_RollNum : public QDialog {
  Q_OBJECT
 public:
  TFrm_RollNum(int& count, std::string& code, QWidget* parent = nullptr);
  void btnOkClick();
  QLineEdit* CountEdit() const { return m_edRollNum; }

 private:
  int& m_count;
  std::string& m_code;
  bool m_isCodeShown = false;  // the code edit is hidden from creation on
  QLineEdit* m_edRollNum = nullptr;
  QLineEdit* m_edUserPin = nullptr;
};

// "申报发票卷": declares the roll usage of a date range to the user card.
class TFrm_ReportInv : public QDialog {
  Q_OBJECT
 public:
  TFrm_ReportInv(RollManagement& logic, QWidget* parent = nullptr);
  void FormShow();
  void btnOkClick();
  QDateEdit* StartDate() const { return m_startDate; }
  QDateEdit* EndDate() const { return m_endDate; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  RollManagement& m_logic;
  ui::ShowOnce m_shown;
  QDateEdit* m_startDate = nullptr;
  QDateEdit* m_endDate = nullptr;
  QLineEdit* m_edUserPin = nullptr;
  QLabel* m_lbPin = nullptr;
  QProgressBar* m_animate = nullptr;
};

// "下载发票": the bought ranges to download. Row 1 and the confirmation row
// are shown; rows 2 to 10 are kept filled from the pending ranges but hidden,
// and only row 1 is downloaded.
class TFrm_InputNetInv : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kRows = 11;  // ten range rows and the confirmation row

  // `pending`: the NetInvoice rows not yet downloaded; `fallbackCode` the
  // code row 1 gets when there are none.
  TFrm_InputNetInv(const std::vector<RollRow>& pending, const std::string& fallbackCode,
                   std::vector<NetRangeRow>& ranges, QWidget* parent = nullptr);

  void btnOkClick();
  // Leaving an edit of row `row` (1-based): its code, first or last number.
  bool CodeExit(int row);
  bool BeginExit(int row);
  bool EndNo1Exit();
  QLineEdit* Code(int row) const { return m_code[static_cast<size_t>(row - 1)]; }
  QLineEdit* Begin(int row) const { return m_begin[static_cast<size_t>(row - 1)]; }
  QLineEdit* End(int row) const { return m_end[static_cast<size_t>(row - 1)]; }

 private:
  NetRangeRow Row(int row) const;
  std::vector<NetRangeRow>& m_ranges;
  std::array<QLineEdit*, kRows> m_code{};
  std::array<QLineEdit*, kRows> m_begin{};
  std::array<QLineEdit*, kRows> m_end{};
};

}  // namespace desk
