#pragma once
// Command routing: numeric command ids, handler and update-handler tables
// per object. The GUI routes a command through the active view, the
// document, the child frame, the main frame and the application in that
// order; tests call the same entry points directly.

#include <functional>
#include <unordered_map>

namespace plat {

// What an update handler says about a command.
class CmdUI {
public:
  explicit CmdUI(int id) : id_(id) {}
  int id() const { return id_; }
  void Enable(bool on = true) {
    enabled_ = on;
    touched_ = true;
  }
  void SetCheck(int check = 1) {
    checked_ = check;
    touched_ = true;
  }
  bool enabled() const { return enabled_; }
  int checked() const { return checked_; }
  // True once some handler has spoken for the command.
  bool touched() const { return touched_; }

private:
  int id_;
  bool enabled_ = true;
  int checked_ = 0;
  bool touched_ = false;
};

class CmdTarget {
public:
  virtual ~CmdTarget() = default;
  CmdTarget() = default;
  CmdTarget(const CmdTarget&) = delete;
  CmdTarget& operator=(const CmdTarget&) = delete;

  // Runs the handler of id; false when this object has none.
  virtual bool OnCmdMsg(int id);
  // Runs the update handler of id; false when this object has none. A
  // command with a handler but no update handler is enabled.
  virtual bool OnUpdateCmdUI(CmdUI& ui);
  bool HasCommand(int id) const { return handlers_.count(id) != 0; }

protected:
  void OnCommand(int id, std::function<void()> fn) { handlers_[id] = std::move(fn); }
  void OnUpdate(int id, std::function<void(CmdUI&)> fn) { updaters_[id] = std::move(fn); }

private:
  std::unordered_map<int, std::function<void()>> handlers_;
  std::unordered_map<int, std::function<void(CmdUI&)>> updaters_;
};

}  // namespace plat
