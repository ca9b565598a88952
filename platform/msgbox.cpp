#include "platform/msgbox.h"

#include <cstdio>
#include <utility>

#include "platform/gui_call.h"

namespace plat {

namespace {
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

int MessageBox(std::string_view text, unsigned type, std::string_view caption) {
  // Off the GUI thread the box is shown on it and blocks only the caller,
  // so that handlers (real boxes, test scripts) always run there.
  if (!IsGuiThread()) {
    static GuiCallGate gate;
    int answer = IDCANCEL;
    const std::string t(text), c(caption);
    gate.Call([&] { answer = MessageBox(t, type, c); });
    return answer;
  }
  MessageBoxRequest req{std::string(text), std::string(caption), type};
  if (auto& h = Handler()) return h(req);
  std::fprintf(stderr, "[%s] %s\n", req.caption.c_str(), req.text.c_str());
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
  }
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

}  // namespace plat
