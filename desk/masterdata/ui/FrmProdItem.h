#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SessionState.h"
#include "core/ui/Editfrm.h"
#include "core/ui/FormServices.h"
#include "masterdata/MasterDataFlow.h"

namespace desk {

// The product catalogue: browse, add, edit and delete products, and
// exchange the whole catalogue with a tab-separated text file.
class TFrm_ProdItem : public TEditForm {
  Q_OBJECT

 public:
  explicit TFrm_ProdItem(const FormServices& services, QWidget* parent = nullptr);

  QLineEdit* dbedName;
  QComboBox* dbedItem;           // the tax items by name
  QComboBox* DBLookupComboBox1;  // the same tax items by number
  QLineEdit* DBEdit2;            // price
  QLineEdit* DBEdit4;            // unit
  QPushButton* BtnLoadRecord;
  QPushButton* FlatButton2;
  // "备份(&B)": the backup form, through the main window.
  QPushButton* BtnBackUp;

  // The file the import reads or the export writes; empty when the operator
  // cancelled. The file dialogs by default; tests answer with a path.
  std::function<QString(bool isSave)> ChooseFile;

  void FormShow() override;
  void BtnAddClick() override;
  void BtnSaveClick() override;
  void BtnLoadRecordClick();
  void FlatButton2Click();
  void BtnBackUpClick();
  // Leaving the number edit; false when its text was refused.
  bool dbFirstExit();

 protected:
  void LoadFields() override;
  void StoreFields() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadTaxItems();
  void SelectTaxItem(const std::string& index);
  std::string SelectedTaxIndex() const;
  void ReopenAt(const std::string& productNo);

  MasterDataFlow m_flow;
  SessionState& m_state;
  std::unique_ptr<RowEditor> m_rows;
  std::function<bool(const std::string&)> m_openForm;
  std::vector<TaxItemChoice> m_taxItems;
  std::string m_originalNumber;
  std::string m_originalName;
};

}  // namespace desk
