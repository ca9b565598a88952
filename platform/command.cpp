/*
 * Dispatches command ids through this object's two lookup tables; an update handler is preferred,
 * and a bare command handler implies enabled.
 */
#include "platform/command.h"

namespace plat {

bool CmdTarget::OnCmdMsg(int id) {
  auto it = handlers_.find(id);
  if (it == handlers_.end()) return false;
  it->second();
  return true;
}

bool CmdTarget::OnUpdateCmdUI(CmdUI& ui) {
  auto up = updaters_.find(ui.id());
  if (up != updaters_.end()) {
    up->second(ui);
    return true;
  }
  if (handlers_.count(ui.id())) {
    ui.Enable(true);
    return true;
  }
  return false;
}

}  // namespace plat
