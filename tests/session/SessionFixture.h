#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CollectorSim.h"
#include "K7K8Link.h"
#include "NoPrompts.h"
#include "PtyCollector.h"
#include "TempDir.h"
#include "core/SessionState.h"
#include "data/dmMain.h"
#include "session/SessionUi.h"
#include "text/Gbk.h"
#include "text/HexText.h"

namespace k7test {

// Records every box and form a session routine shows and answers them from
// queues; a question or form with nothing queued is answered No / Cancel.
class FakeSessionUi : public desk::SessionUi {
 public:
  void Box(const std::string& text, const std::string& caption, desk::BoxIcon icon) override {
    if (icon == desk::BoxIcon::Information) {
      infos.push_back(base::text::GbkToUtf8(text));
      return;
    }
    warnings.push_back(base::text::GbkToUtf8(text));
    captions.push_back(base::text::GbkToUtf8(caption));
  }
  bool Ask(const std::string& text, const std::string&) override {
    questions.push_back(base::text::GbkToUtf8(text));
    if (confirmAnswers.empty()) return false;
    bool a = confirmAnswers.front();
    confirmAnswers.pop_front();
    return a;
  }
  bool ShowForm(desk::SessionForm form) override {
    forms.push_back(form);
    return onForm ? onForm(form) : false;
  }
  void SetBusy(bool isBusy) override { busyDepth += isBusy ? 1 : -1; }
  void EndProgram() override { ++endProgramCalls; }

  std::vector<std::string> warnings;  // UTF-8
  std::vector<std::string> captions;
  std::vector<std::string> infos;
  std::vector<std::string> questions;
  std::deque<bool> confirmAnswers;
  std::vector<desk::SessionForm> forms;
  std::function<bool(desk::SessionForm)> onForm;
  int busyDepth = 0;
  int endProgramCalls = 0;
};

// Session values as a login leaves them on the simulated collector: the link
// open and linked, the port and the firmware version the simulator answers.
inline desk::SessionState LinkedSession() {
  desk::SessionState state;
  state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
  state.taxpayer.CollectorVersion = "1160";
  state.taxpayer.ComPortNo = "3";
  return state;
}

// One simulated collector on a pseudo-terminal, the link opened on it as the
// login leaves it, and a fresh data root with its main database.
class SessionTest : public ::testing::Test {
 protected:
  static constexpr int kPort = 3;

  void SetUp() override {
    m_root = std::make_unique<DataRoot>(m_dir.Path());
    m_sim = std::make_unique<k7sim::CollectorSim>();
    m_pty = std::make_unique<k7sim::PtyCollector>(*m_sim);
    ASSERT_TRUE(m_pty->IsOpen());
    ::setenv("K7_COM3", m_pty->SlavePath().c_str(), 1);
    ASSERT_EQ(SetCommType(0), 0);
    ASSERT_TRUE(InitReader(kPort));
    CloseReader();
    ASSERT_EQ(SetTimeOut(2000), 0);
    m_dataRoot = m_dir.Path().string() + "/";
    m_dm = std::make_unique<desk::TDm_Tax>(m_dataRoot, m_prompts);
    ASSERT_EQ(m_dm->DataModuleCreate(), 0) << m_dm->ErrorText();
  }

  void TearDown() override {
    m_dm.reset();
    ::unsetenv("K7_COM3");
    m_pty.reset();
  }

  // The collector has a roll in use; answers its code (20 digits) and the
  // next number. A collector that has one already keeps it.
  void EnsureRollInUse(std::string& code, std::string& number) {
    if (GetCurrInvNO(number, code) == 0) return;
    code = "00000144001000000123";
    ASSERT_EQ(SetNetInv(code + "00000001"
                               "000001F4"
                               "00000000"),
              0);
    ASSERT_EQ(SetInvStartNo(THandoutInvoice{code, "1", "500", "0", "", ""}, "0"), 0);
    ASSERT_EQ(GetCurrInvNO(number, code), 0);
  }

  // The commands the collector received, in order.
  std::vector<uint8_t> Commands() const {
    std::vector<uint8_t> cmds;
    for (const k7sim::Request& r : m_sim->Received()) cmds.push_back(r.cmd);
    return cmds;
  }

  TempDir m_dir;
  std::unique_ptr<DataRoot> m_root;
  std::unique_ptr<k7sim::CollectorSim> m_sim;
  std::unique_ptr<k7sim::PtyCollector> m_pty;
  std::string m_dataRoot;
  NoPrompts m_prompts;
  std::unique_ptr<desk::TDm_Tax> m_dm;
  FakeSessionUi m_ui;
  desk::SessionState m_state = LinkedSession();
};

}  // namespace k7test
