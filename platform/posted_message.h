#pragma once
// Messages posted to a window from any thread. A worker hands a message id,
// its data bytes and a text to a relay object; the relay lives on the
// thread that made it and delivers the message there, as a queued event, to
// its target window, or drops it when there is no target or the target has
// gone. The event carries everything by value, so no receiver ever frees
// anything.

#include <cstdint>
#include <string>
#include <vector>

#include <QEvent>
#include <QObject>
#include <QPointer>

namespace plat {

class PostedMessageEvent : public QEvent {
public:
  PostedMessageEvent(unsigned message, std::vector<uint8_t> data, std::string text);
  static QEvent::Type EventType();

  unsigned message;
  std::vector<uint8_t> data;
  std::string text;
};

class MessageRelay : public QObject {
public:
  MessageRelay();
  ~MessageRelay() override;

  // On the relay's own thread. Null: messages are dropped.
  void SetTarget(QObject* target);
  QObject* target() const { return target_.data(); }

  // From any thread.
  void Post(unsigned message, std::vector<uint8_t> data, std::string text);

protected:
  bool event(QEvent* e) override;

private:
  QPointer<QObject> target_;
};

}  // namespace plat
