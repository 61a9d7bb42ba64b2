#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "operations/OperatorRights.h"

// The main window's menu tree as data, and the rules that enable and show
// its items after login: the operator's rights, the test-invoice mode, the
// collector's trade type, and whether the form an item opens is part of
// this build at all.
namespace desk {

enum class MenuVisibility {
  Shown,
  Hidden,            // invisible in the design and never shown
  HiddenAfterLogin,  // made invisible when the rights are applied
  TradeType,         // shown only for the trade types listed
};

struct MenuEntry {
  const char* name;     // object name of the item
  const char* parent;   // object name of its menu; empty for a menu of the bar
  const char* caption;  // UTF-8, with the mnemonic as the window shows it
  MenuVisibility visibility = MenuVisibility::Shown;
  // The form the item opens, or empty when it opens none. An item whose form
  // is not built stays disabled.
  const char* form = "";
  std::vector<int> tradeTypes = {};
};

// The whole menu in its order: menus first in bar order, each followed by
// its items.
const std::vector<MenuEntry>& MainMenuEntries();
const MenuEntry* FindMenuEntry(std::string_view name);

struct MenuItemState {
  bool isEnabled = true;
  bool isVisible = true;
};

struct MenuContext {
  OperatorRights rights;
  bool isTestInvoiceMode = false;
  int tradeType = 0;
  // Whether a form of that name can be opened; an empty name counts as
  // available (items that open no form).
  std::function<bool(std::string_view form)> isFormAvailable;
};

// The state of every entry by object name.
std::map<std::string, MenuItemState, std::less<>> MenuStates(const MenuContext& context);

}  // namespace desk
