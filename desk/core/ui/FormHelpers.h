#pragma once

#include <string>
#include <utility>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

// Small pieces several forms build alike: a plain button, the file dialog of
// a list's text file, the warning and the yes/no question of the list forms,
// and the button row under an invoice preview.
namespace desk::ui {

// A form's first show, when its showEvent loads the form's values; a later
// show (after a minimise, or of a form shown again) loads nothing.
class ShowOnce {
 public:
  // True on the first call only.
  bool IsFirst() { return !std::exchange(m_isShown, true); }
  bool IsShown() const { return m_isShown; }

 private:
  bool m_isShown = false;
};

// Whether Enter presses a button that has the focus: No, or as Qt decides
// (in a dialog it does).
enum class EnterPresses { No, AsQtDoes };

// A button of `parent` named `name` with the caption (UTF-8) and, unless
// empty, the hint (UTF-8) as its tooltip; Enter does not press it unless told.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* captionUtf8,
                        EnterPresses enter = EnterPresses::No, const char* hintUtf8 = "");

// The text file a list is imported from (false) or exported to (true),
// proposed as "项目资料.txt"; empty when the operator cancels.
std::string TextFileDialogPath(bool isSave);

// A warning box with the default caption, over the active window.
void WarnBox(const std::string& textGbk);
// A question box "确认" with Yes and No over the active window; true on Yes.
bool AskYesNo(const char* questionUtf8);

// The row under an invoice preview: the printer label and choice, the
// information label, then 确定, 取消 (the dialog's), 打印 and 取消 (the close
// after printing). None of the buttons is a default one: Enter must not
// accept the preview. The preview connects them.
struct PreviewButtonRow {
  QWidget* panel = nullptr;       // "Panel1"
  QComboBox* printers = nullptr;  // "ComboBox1"
  QPushButton* ok = nullptr;      // "btnOK"
  QPushButton* cancel = nullptr;  // "BtnCancel"
  QPushButton* print = nullptr;   // "BtnPrt"
  QPushButton* close = nullptr;   // "BtnClose"
};
// Builds the row in `parent` around the two labels the preview made.
PreviewButtonRow MakePreviewButtonRow(QWidget* parent, QLabel* printerLabel, QLabel* info);

// Widens each shown column of `grid` to its heading and to the values of the
// rows in view, so that none is cut; a column is never made narrower. Call it
// after the rows are loaded.
void FitColumnsToText(QTableView& grid);
// The same whenever the grid's model is reset or gets rows.
void KeepColumnsFitted(QTableView& grid);

}  // namespace desk::ui
