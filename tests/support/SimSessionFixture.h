#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "NoPrompts.h"
#include "SimCollectorFixture.h"
#include "core/SessionState.h"
#include "data/InvoiceStore.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"

namespace k7test {

// Whether the collector session stores what it reads back of an invoice
// whose answer was lost.
enum class ReadBack { Stored, None };

// The workstation's collector session on the simulated collector, over the
// link under test, as the login leaves it: a fresh data root with its main
// and backup databases, the invoice store, the read-back and the session
// over them, the link set up and marked open. `SessionUiT` answers the
// session's boxes: the seam's, or a recording stand-in.
template <typename SessionUiT>
class SimSessionTest : public SimCollectorTest {
 protected:
  // Call from SetUp; a test that changes the simulated collector before the
  // link reads it does so first.
  void OpenSession(int timeOutMs, ReadBack readBack = ReadBack::Stored) {
    m_dataRoot = m_dir.Path().string() + "/";
    m_dm = std::make_unique<desk::TDm_Tax>(m_dataRoot, m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), desk::db::kDbOk) << m_dm->ErrorText();
    ASSERT_EQ(m_dm->ConnectBackupDb(m_dataRoot + "bk/TAXBk.db"), 0);
    m_store = std::make_unique<desk::InvoiceStore>(*m_dm, m_boxes);
    if (readBack == ReadBack::Stored) m_readBack = std::make_unique<desk::SessionReadBack>(*m_store, m_state);
    m_session = std::make_unique<desk::CollectorSession>(*m_dm, m_state, m_boxes, m_readBack.get());
    Connect(timeOutMs);
    m_state.taxpayer.ReaderOpened = m_state.taxpayer.ReaderLinked = true;
  }

  std::string m_dataRoot;
  NoPrompts m_prompts;
  std::unique_ptr<desk::TDm_Tax> m_dm;
  SessionUiT m_boxes;
  desk::SessionState m_state;
  std::unique_ptr<desk::InvoiceStore> m_store;
  std::unique_ptr<desk::SessionReadBack> m_readBack;
  std::unique_ptr<desk::CollectorSession> m_session;
};

}  // namespace k7test
