#pragma once
// Window messages between our own windows: a numbered event with two
// arguments and a result, sent (handled at once) or posted (handled after
// the events already queued). Numbers from WM_USER up are fixed by the
// sender and receiver; RegisterWindowMessage gives a number for a name,
// the same one for the same name for the whole run.

#include <cstdint>
#include <string_view>

#include <QEvent>

class QObject;

namespace plat {

inline constexpr int WM_USER = 0x400;

class WindowMessageEvent : public QEvent {
public:
  WindowMessageEvent(int message, intptr_t w, intptr_t l)
      : QEvent(static_cast<QEvent::Type>(message)), wParam(w), lParam(l) {}
  int message() const { return static_cast<int>(type()); }
  intptr_t wParam;
  intptr_t lParam;
  intptr_t result = 0;
};

// The message number of a name, registered on first use.
int RegisterWindowMessage(std::string_view name);

// Handled now; the receiver's result (0 when nobody set one or target is
// null).
intptr_t SendMessage(QObject* target, int message, intptr_t wParam = 0, intptr_t lParam = 0);
// Handled later on the target's thread; dropped when the target goes first.
void PostMessage(QObject* target, int message, intptr_t wParam = 0, intptr_t lParam = 0);

// The desktop setting "show window contents while dragging"; on unless set
// off (tests switch it).
bool DragFullWindows();
void SetDragFullWindows(bool on);

}  // namespace plat
