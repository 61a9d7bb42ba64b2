#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QTreeView>

#include <string>

class QFileSystemModel;

namespace desk {

// "路径": picks a folder, starting from a drive (a mounted volume or the
// home folder).
class TFm_DirPath : public QDialog {
  Q_OBJECT

 public:
  // `chosen` receives the folder (a file-system path) when the operator presses OK; its
  // value on entry is where the list starts.
  explicit TFm_DirPath(std::string& chosen, QWidget* parent = nullptr);

  QComboBox* DriveComboBox1;
  QTreeView* DirectoryListBox1;
  QPushButton* BitBtn1;
  QPushButton* BitBtn2;

  void FormShow();
  void BitBtn1Click();
  // The folder the list stands on.
  QString CurrentDirectory() const;
  void SetCurrentDirectory(const QString& dir);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string& m_chosen;
  QFileSystemModel* m_model;
};

}  // namespace desk
