#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "core/SessionState.h"

class QLabel;
class QLineEdit;
class QTableWidget;

namespace desk {

class TDm_Tax;

// The search-and-pick grid "编号选择" over a distinct selection of columns.
class TfrmSelectCode : public QDialog {
  Q_OBJECT
 public:
  // `rows`: the selected values, texts as shown; `captions` head the columns.
  // The search pads to the product-number width of `state`'s trade type.
  TfrmSelectCode(const SessionState& state, const std::vector<std::string>& captions,
                 std::vector<std::vector<std::string>> rows, QWidget* parent = nullptr);

  // Moves to the first row whose first column begins with the search text,
  // letter case ignored.
  void btnFind1Click();
  void edSearchExit();
  // The current row's values, empty when there is none.
  std::vector<std::string> CurrentRow() const;
  QTableWidget* Grid() const { return m_grid; }
  // Where the current row is written when the dialog goes: the seam frees the
  // dialog before its caller reads the choice.
  void SetChosenOut(std::vector<std::string>* out) { m_chosenOut = out; }
  ~TfrmSelectCode() override;

 protected:
  // The search box has the focus; Enter there picks the row found, Enter on
  // the grid the row chosen.
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const SessionState& m_state;
  std::vector<std::vector<std::string>> m_rows;
  std::vector<std::string>* m_chosenOut = nullptr;
  QTableWidget* m_grid = nullptr;
  QLineEdit* m_edSearch = nullptr;
  QLineEdit* m_edName = nullptr;
  bool m_isFound = false;  // the last search found a row
};

// Shows the grid over the distinct values of `columns` of `table` (names from
// the program, checked against the table definitions); true on OK with the
// chosen row's first three values (GBK), empty where there are fewer columns.
bool ShowSelectCode(TDm_Tax& dm, const SessionState& state, const std::string& table,
                    const std::vector<std::string>& columns, const std::vector<std::string>& captions,
                    std::string& value1, std::string& value2, std::string& value3);

// The column the search button searches; emptied when the program ends.
extern std::string SelectSearchField;

}  // namespace desk
