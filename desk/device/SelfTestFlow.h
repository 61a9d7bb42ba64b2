#pragma once

#include <array>
#include <string>

#include "K7K8Link.h"
#include "core/SessionState.h"
#include "device/DeviceCollector.h"
#include "device/DeviceUi.h"

// The collector self-test: one of five module tests, and for the storage
// test the figures of used and free storage.
namespace desk {

enum class SelfTestModule { Cpu, Rom, Ram, Storage, Cycle };

// The radio items in order (GBK).
std::string SelfTestItemText(SelfTestModule module);

// The eight storage boxes, in TFlashUsage order (GBK texts).
using StorageTexts = std::array<std::string, 8>;
StorageTexts StorageBoxTexts(const TFlashUsage& usage);

class SelfTestFlow {
 public:
  // Over the link library's collector unless `collector` is given.
  SelfTestFlow(SessionState& state, DeviceUi& ui, DeviceCollector* collector = nullptr)
      : m_state(state), m_ui(ui), m_collector(collector) {}

  // Runs the test of `module` after the operator's Yes. True when it passed;
  // a passed storage test fills `storage`.
  bool Run(SelfTestModule module, StorageTexts& storage);

 private:
  SessionState& m_state;
  DeviceUi& m_ui;
  GivenOrOwn<DeviceCollector> m_collector;  // the link library's unless one was given
};

}  // namespace desk
