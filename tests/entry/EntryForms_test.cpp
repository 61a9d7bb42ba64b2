// The entry room's registration: the form class each registered name builds
// for its family, and the trade-type chooser beside them.
#include <gtest/gtest.h>

#include <QDialog>

#include <memory>
#include <string>

#include "DataRootTest.h"
#include "core/SessionState.h"
#include "entry/ui/EntryFormView.h"
#include "entry/ui/EntryForms.h"

namespace {

// Forms built from Services() point into this fixture, so each test destroys them before its body
// ends.
class EntryFormsTest : public k7test::DataRootTest {
 protected:
  // Session, Store and ReadTradeType stay at their defaults: the tests here build forms but never
  // show them or press a button.
  desk::FormServices Services() {
    desk::FormServices services;
    services.Dm = m_dm.get();
    services.State = &m_state;
    services.DataRoot = m_dir.Path().string();
    services.HasForm = [](const std::string&) { return false; };
    return services;
  }
  desk::SessionState m_state;
};

TEST_F(EntryFormsTest, EachNameBuildsTheEntryFormOfItsFamily) {
  desk::FormRegistry forms;
  desk::RegisterEntryForms(forms, Services());
  const struct {
    const char* name;
    const char* className;
  } cases[] = {
      {"TFrm_ServInvZMTY", "desk::TFrm_ServInvZMTY"},   {"TFrm_ServInvZMSG", "desk::TFrm_ServInvZMSG"},
      {"TFrm_ServInvZMHW", "desk::TFrm_ServInvZMHW"},   {"TFrm_ServInvZMJDC", "desk::TFrm_ServInvZMJDC"},
      {"TFrm_ServInvZMESC", "desk::TFrm_ServInvZMESC"}, {"TFrm_SelectType", "desk::TFrm_SelectType"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Checked first because at() throws on a name that is not registered.
    ASSERT_EQ(forms.count(c.name), 1u);
    const std::unique_ptr<QDialog> form = forms.at(c.name)();
    ASSERT_NE(form, nullptr);
    // metaObject() is virtual, so this names the class actually built, namespace included, though
    // the pointer is a plain QDialog.
    EXPECT_STREQ(form->metaObject()->className(), c.className);
    // An entry form's family row names the form without the class prefix.
    if (auto* entry = dynamic_cast<desk::EntryFormView*>(form.get())) {
      // For TFrm_ServInvZMHW the family must say Frm_ServInvZMHW.
      EXPECT_EQ("T" + std::string(entry->Family().formName), c.name);
    }
  }
}

TEST_F(EntryFormsTest, KeepsTheTradeTypeChooserAnotherRoomRegistered) {
  desk::FormRegistry forms;
  // Registered before RegisterEntryForms runs; the object name marks this dialog, so an
  // overwritten entry would show.
  forms["TFrm_SelectType"] = [] {
    auto form = std::make_unique<QDialog>();
    form->setObjectName("OtherChooser");
    return form;
  };
  desk::RegisterEntryForms(forms, Services());
  // The temporary dialog lives until the full expression ends, after its name is copied.
  EXPECT_EQ(forms.at("TFrm_SelectType")()->objectName().toStdString(), "OtherChooser");
}

}  // namespace
