#include "platform/modal.h"

#include <QApplication>
#include <QMetaObject>
#include <map>
#include <utility>

namespace plat {

namespace {

int g_depth = 0;
int g_nextKey = 1;

std::map<int, std::function<void()>>& Listeners() {
  static std::map<int, std::function<void()>> listeners;
  return listeners;
}

void NotifyEnded() {
  // A copy: a listener may add or remove listeners.
  auto listeners = Listeners();
  for (auto& [key, fn] : listeners) {
    if (Listeners().count(key) != 0 && fn) fn();
  }
}

}  // namespace

ModalScope::ModalScope() { ++g_depth; }

ModalScope::~ModalScope() {
  if (--g_depth > 0 || Listeners().empty()) return;
  // Run the listeners from the event loop, not from inside whatever is
  // unwinding the modal loop.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(app, [] { NotifyEnded(); }, Qt::QueuedConnection);
  } else {
    NotifyEnded();
  }
}

bool InModalLoop() {
  if (g_depth > 0) return true;
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
         QApplication::activeModalWidget() != nullptr;
}

int AddModalEndListener(std::function<void()> listener) {
  int key = g_nextKey++;
  Listeners().emplace(key, std::move(listener));
  return key;
}

void RemoveModalEndListener(int key) { Listeners().erase(key); }

}  // namespace plat
