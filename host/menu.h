// The main window's menu as data: the six variants the environment chooses
// between, their items (command id, text with its "&" mnemonic and "\t" key
// hint, UTF-8), the set-up that removes and greys items from the
// environment, and the refresh that brings check marks and greyed states up
// to date. The menu strip draws this model; menu commands are only carried
// out for items the current variant shows enabled.
#pragma once
#include <string>
#include <vector>

namespace host {

enum class MenuVariant { kMain, kTova, kBri, kQen, kNoConfig, kExtra };

struct MenuItem {
  int id = 0;        // command id; 0 for a sub-menu or a separator
  std::string text;  // UTF-8; empty for a separator
  int parent = -1;   // index of the sub-menu holding it, -1 on the bar
  bool checked = false;
  bool greyed = false;
  bool removed = false;
  bool greyed_by_setup = false;  // the environment disabled it for good
};

// Chooses the variant from the environment (TOVAMENU, BRIMENU, QENMENU,
// NOCONFIG, USEEXTRASETUP, first nonzero wins) and applies set-up steps 1-10.
void SetUpMenu();
MenuVariant CurrentMenuVariant();
const char* MenuResourceName(MenuVariant v);
const std::vector<MenuItem>& MenuItems();

// Check marks and greyed items from the current state (also before every
// menu command and whenever the strip opens).
void RefreshMenu();

// The item with this command id, or null when the variant lacks it or it
// was removed.
const MenuItem* FindMenuItem(int id);
// The item exists, is not removed and not greyed (after a refresh).
bool MenuCommandEnabled(int id);
void RemoveMenuItem(int id);
void SetMenuItemGreyed(int id, bool greyed);
void SetMenuItemChecked(int id, bool checked);

// Height of the menu strip in window pixels: every variant has a menu.
constexpr int kMenuStripHeight = 20;
int MenuBarHeight();

// Forgets the menu (tests, and before a new set-up).
void ResetMenu();

}  // namespace host
