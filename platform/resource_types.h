#pragma once
// Menus, toolbars, accelerators and status-bar prompts as code tables. The
// program's resources are constant tables of these types (resources/); the
// windowing layer builds Qt menus, toolbars and shortcuts from them.

#include <cstdint>
#include <vector>

namespace plat {

// One menu item: a command (id != 0), a separator (id == 0, no text, no
// children) or a popup (children not empty). Texts are UTF-8 with '&'
// marking the mnemonic and "\t" before the accelerator text.
struct MenuItem {
  const char* text = nullptr;
  int id = 0;
  std::vector<MenuItem> children;
};

struct MenuResource {
  int resourceId = 0;
  std::vector<MenuItem> popups;  // the menu bar's popups, left to right
};

// A toolbar button (id 0 = separator) with the index of its image in the
// toolbar's image strip.
struct ToolbarButton {
  int id = 0;
  int image = -1;
};

struct ToolbarResource {
  int resourceId = 0;
  int buttonWidth = 0;
  int buttonHeight = 0;
  std::vector<ToolbarButton> buttons;
};

// Modifier bits of an accelerator.
enum : uint8_t { kAccelCtrl = 1, kAccelShift = 2, kAccelAlt = 4 };

// key is a Qt::Key value.
struct Accelerator {
  int key = 0;
  uint8_t modifiers = 0;
  int id = 0;
};

// Status-bar prompt and tooltip of a command: "prompt\ntooltip".
struct CommandPrompt {
  int id = 0;
  const char* text = nullptr;
};

}  // namespace plat
