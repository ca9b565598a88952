#include "platform/msgbox.h"

#include <cstdio>
#include <utility>

namespace plat {

namespace {
MessageBoxHandler& Handler() {
  static MessageBoxHandler handler;
  return handler;
}
}  // namespace

int MessageBox(std::string_view text, unsigned type, std::string_view caption) {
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
