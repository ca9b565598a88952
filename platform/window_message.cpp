/*
 * Carries window messages as Qt events: a sent one runs the receiver's handler at once and returns
 * its result, a posted one is queued, and names map to registered Qt event types.
 */
#include "platform/window_message.h"

#include <QCoreApplication>

#include <map>
#include <mutex>
#include <string>

namespace plat {

int RegisterWindowMessage(std::string_view name) {
  // Function statics give one table for the whole run; the lock makes threads registering one name
  // get one number.
  static std::mutex mu;
  static std::map<std::string, int, std::less<>> registered;
  std::lock_guard<std::mutex> lock(mu);
  auto it = registered.find(name);
  if (it != registered.end()) return it->second;
  const int number = QEvent::registerEventType();
  registered.emplace(std::string(name), number);
  return number;
}

intptr_t SendMessage(QObject* target, int message, intptr_t wParam, intptr_t lParam) {
  if (!target) return 0;
  WindowMessageEvent e(message, wParam, lParam);
  // sendEvent returns after the handler has run, so e.result holds whatever it set.
  QCoreApplication::sendEvent(target, &e);
  return e.result;
}

void PostMessage(QObject* target, int message, intptr_t wParam, intptr_t lParam) {
  if (!target) return;
  QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
}

namespace {
bool g_dragFullWindows = true;
}

bool DragFullWindows() { return g_dragFullWindows; }
void SetDragFullWindows(bool on) { g_dragFullWindows = on; }

}  // namespace plat
