#pragma once

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>

#include "core/ui/FormHelpers.h"
#include "backup/BackupFlow.h"
#include "core/ui/FormServices.h"

namespace desk {

class TDm_Tax;

// "备份与恢复": backup of the main database into an encrypted archive, its
// restore, and the removal of old data and compaction.
class TFrm_BackUp : public QDialog {
  Q_OBJECT

 public:
  // Over the services' data module; the session values name the folder of
  // the card's backup database (none: no card backup), and the services'
  // EndProgram ends the program after a restore.
  explicit TFrm_BackUp(const FormServices& services, QWidget* parent = nullptr);
  ~TFrm_BackUp() override;

  QTabWidget* MainPage;
  QWidget* BackupSheet;
  QWidget* RestoreSheet;
  QWidget* EditSheet;
  QGroupBox* RadioGroup1;
  QRadioButton* rbFloppy;
  QRadioButton* rbHardDisk;
  QStackedWidget* DiskSelectPage;
  QCheckBox* AFDD;
  QCheckBox* BFDD;
  QLabel* Label3;
  QLineEdit* BackupLocationEdit;
  QPushButton* BackupLocationButton;
  QLineEdit* BackupBaseNameEdit;
  QLineEdit* SrDir;
  QLineEdit* RestoreSetEdit;
  QPushButton* RestoreSetButton;
  QLineEdit* DsDir;
  QGroupBox* rdDataType;
  QRadioButton* rdDetail;
  QRadioButton* rdDayRecord;
  QRadioButton* rdCompact;
  QLabel* lbBegin;
  QLabel* lbEnd;
  QDateEdit* Begin_Date;
  QDateEdit* End_Date;
  QFrame* Panel;
  QProgressBar* Pbar1;
  QPushButton* btnstart;
  QPushButton* btnexit;
  QPushButton* BtnCancel;

  void FormShow();
  void PreviousNextClick();
  void RadioGroup1Click();
  void rdDataTypeClick();
  void MainPageChange();
  void BackupLocationButtonClick();
  void RestoreSetButtonClick();
  // The backup folder as typed: stored like a picked one when it exists;
  // false, with a box that says so, when it does not.
  bool TakeTypedFolder();
  // The maintenance page's choice: 0 invoices, 1 day records, 2 compaction.
  int DataTypeIndex() const;

  // The gauge and page colours by page: navy, maroon, blue.
  static QColor PageColour(int page);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  class Ui;
  TDm_Tax& m_dm;
  std::unique_ptr<Ui> m_ui;
  std::unique_ptr<BackupFlow> m_flow;
  ui::ShowOnce m_shown;
};

}  // namespace desk
