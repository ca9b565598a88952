#include "platform/posted_message.h"

#include <QCoreApplication>

namespace plat {

namespace {

// The relay's own event, so that a target never mistakes it for a message.
class RelayEvent : public QEvent {
public:
  RelayEvent(unsigned m, std::vector<uint8_t> d, std::string txt)
      : QEvent(Type()), message(m), data(std::move(d)), text(std::move(txt)) {}
  static QEvent::Type Type() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  unsigned message;
  std::vector<uint8_t> data;
  std::string text;
};

}  // namespace

PostedMessageEvent::PostedMessageEvent(unsigned m, std::vector<uint8_t> d, std::string txt)
    : QEvent(EventType()), message(m), data(std::move(d)), text(std::move(txt)) {}

QEvent::Type PostedMessageEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

MessageRelay::MessageRelay() {
  // Register both types on the creating thread, before any worker posts.
  (void)RelayEvent::Type();
  (void)PostedMessageEvent::EventType();
}

MessageRelay::~MessageRelay() = default;

void MessageRelay::SetTarget(QObject* target) { target_ = target; }

void MessageRelay::Post(unsigned message, std::vector<uint8_t> data, std::string text) {
  QCoreApplication::postEvent(this, new RelayEvent(message, std::move(data), std::move(text)));
}

bool MessageRelay::event(QEvent* e) {
  if (e->type() != RelayEvent::Type()) return QObject::event(e);
  auto* r = static_cast<RelayEvent*>(e);
  // Checked here, on the target's thread: a target that has gone is never
  // posted to, and Qt drops what is still queued for one that goes later.
  if (QObject* t = target_.data())
    QCoreApplication::postEvent(t, new PostedMessageEvent(r->message, std::move(r->data), std::move(r->text)));
  return true;
}

}  // namespace plat
