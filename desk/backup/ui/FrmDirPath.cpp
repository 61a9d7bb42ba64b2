/*
 * Lets the operator pick a folder from a tree, with a combo box of starting points above it. Each
 * show rebuilds the combo box and puts the tree on the caller's folder; choosing a drive moves the
 * tree. OK writes the tree's current folder into the caller's string before accepting, so the
 * caller reads it once the dialog has closed.
 */
#include "backup/ui/FrmDirPath.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QStorageInfo>
#include <QVBoxLayout>
#include "core/ui/QtGbk.h"

namespace desk {

namespace {
using ui::U;
}  // namespace

TFm_DirPath::TFm_DirPath(std::string& chosen, QWidget* parent) : QDialog(parent), m_chosen(chosen) {
  setObjectName("TFm_DirPath");
  setWindowTitle(U("路径"));
  DriveComboBox1 = new QComboBox(this);
  DriveComboBox1->setObjectName("DriveComboBox1");
  DirectoryListBox1 = new QTreeView(this);
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  m_model = new QFileSystemModel(this);
  // Folders alone are listed, without the "." and ".." entries.
  m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_model->setRootPath(QDir::rootPath());
  DirectoryListBox1->setModel(m_model);
  for (int column = 1; column < m_model->columnCount(); ++column) DirectoryListBox1->hideColumn(column);
  DirectoryListBox1->setHeaderHidden(true);
  BitBtn1 = new QPushButton(U("确定"), this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setDefault(true);
  BitBtn2 = new QPushButton(U("取消"), this);
  BitBtn2->setObjectName("BitBtn2");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(DriveComboBox1);
  layout->addWidget(DirectoryListBox1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  resize(360, 420);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // `activated` comes from the operator's choice, not from filling the box, so FormShow can add
  // items without moving the tree.
  connect(DriveComboBox1, &QComboBox::activated, this,
          [this](int index) { SetCurrentDirectory(DriveComboBox1->itemData(index).toString()); });
}

void TFm_DirPath::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFm_DirPath::FormShow() {
  // The drives: the home folder and every mounted volume.
  DriveComboBox1->clear();
  DriveComboBox1->addItem(QDir::homePath(), QDir::homePath());
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Volumes that are not ready or are mounted read-only are left out of the box.
    if (volume.isValid() && volume.isReady() && !volume.isReadOnly()) {
      DriveComboBox1->addItem(volume.rootPath(), volume.rootPath());
    }
  }
  const QString start = QFile::decodeName(m_chosen.c_str());
  // The empty test is needed because QDir takes an empty path as the current directory, which
  // exists. A folder that is gone falls back to the home folder.
  SetCurrentDirectory(!start.isEmpty() && QDir(start).exists() ? start : QDir::homePath());
}

QString TFm_DirPath::CurrentDirectory() const {
  const QModelIndex index = DirectoryListBox1->currentIndex();
  return index.isValid() ? m_model->filePath(index) : QString();
}

void TFm_DirPath::SetCurrentDirectory(const QString& dir) {
  const QModelIndex index = m_model->index(dir);
  // A path the model does not know leaves the tree where it was.
  if (!index.isValid()) return;
  DirectoryListBox1->setCurrentIndex(index);
  DirectoryListBox1->scrollTo(index);
  DirectoryListBox1->expand(index);
}

void TFm_DirPath::BitBtn1Click() {
  const QString dir = CurrentDirectory();
  // With nothing selected OK does nothing: the dialog stays open and the caller's string keeps its
  // value.
  if (dir.isEmpty()) return;
  m_chosen = QFile::encodeName(dir).toStdString();
  accept();
}

}  // namespace desk
