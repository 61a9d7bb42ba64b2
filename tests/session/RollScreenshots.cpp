// Shows the roll management with three rolls of the simulated collector and
// the download dialog with its pending ranges on the X display named by
// DISPLAY, and photographs each window with ImageMagick's import.
// Usage: roll_screenshots <data dir> <rolls.png> <download.png>. Exit 0 when
// both pictures were written; 2 when the display's fonts cannot show the
// Chinese captions.
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/ShootWindow.h"
#include "CollectorSim.h"
#include "K7K8Link.h"
#include "PtyCollector.h"
#include "core/SessionState.h"
#include "data/RollStore.h"
#include "data/dmMain.h"
#include "session/CommonSession.h"
#include "session/SessionUi.h"
#include "session/ui/FrmInvoice.h"
#include "session/ui/RollDialogs.h"
#include "text/HexText.h"

namespace {

class NoPrompts : public desk::DataPrompts {
 public:
  bool AskOkCancel(const std::string&, const std::string&) override { return false; }
  void Warn(const std::string&, const std::string&) override {}
};

class QuietUi : public desk::SessionUi {
 public:
  void Box(const std::string&, const std::string&, desk::BoxIcon) override {}
  bool Ask(const std::string&, const std::string&) override { return false; }
  bool ShowForm(desk::SessionForm) override { return false; }
  void SetBusy(bool) override {}
  void EndProgram() override {}
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 4) return 1;
  const std::string dir = argv[1];
  k7sim::CollectorSim sim;
  sim.State()->taxControl.rolls.clear();
  sim.State()->taxControl.currentRoll.reset();
  k7sim::PtyCollector pty(sim);
  if (!pty.IsOpen()) return 1;
  ::setenv("K7_COM3", pty.SlavePath().c_str(), 1);
  SetCommType(0);
  if (!InitReader(3)) return 1;
  SetTimeOut(3000);
  // Three rolls: the first in use, the second held, the third used up.
  const struct {
    const char* code;
    uint32_t first, last;
  } rolls[] = {{"144001135001", 1, 100}, {"144001135001", 101, 200}, {"144001135002", 1, 50}};
  for (const auto& r : rolls) {
    if (SetNetInv(std::string("00000000") + r.code + base::text::UIntHex(r.first, 8) + base::text::UIntHex(r.last, 8) +
                  "00000000") != 0)
      return 1;
  }
  SetInvStartNo(THandoutInvoice{std::string("00000000") + rolls[2].code, "1", "50", "0", "", ""}, "0");
  sim.State()->taxControl.rolls[2].nextNo = 51;
  sim.State()->taxControl.currentRoll.reset();
  SetInvStartNo(THandoutInvoice{std::string("00000000") + rolls[0].code, "1", "100", "0", "", ""}, "0");
  sim.State()->taxControl.rolls[0].nextNo = 8;

  NoPrompts prompts;
  desk::TDm_Tax dm(dir + "/", prompts);
  if (dm.DataModuleCreate() != 0) return 1;
  desk::SessionState state;
  state.taxpayer.ReaderOpened = state.taxpayer.ReaderLinked = true;
  state.taxpayer.CollectorVersion = "1160";
  QuietUi quiet;
  desk::CollectorSession session(dm, state, quiet);
  desk::FormServices services;
  services.Dm = &dm;
  services.Session = &session;
  services.DataRoot = dir;
  desk::TFrm_Invoice form(services);
  form.show();
  int status = ShootWindow(form, QString::fromLocal8Bit(argv[2]));
  if (status != 0) return status;

  std::vector<desk::RollRow> pending(2);
  pending[0].Invoice_NO = "144001135003";
  pending[0].Inv_Begin_NO = "00000001";
  pending[1].Invoice_NO = "144001135003";
  pending[1].Inv_Begin_NO = "00000201";
  std::vector<desk::NetRangeRow> ranges;
  desk::TFrm_InputNetInv download(pending, "", ranges);
  download.show();
  status = ShootWindow(download, QString::fromLocal8Bit(argv[3]));
  CloseReader();
  return status;
}
