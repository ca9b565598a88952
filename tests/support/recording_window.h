/*
 * Records every posted-message event delivered to the object into messages, in arrival order, and
 * consumes it; any other event goes on to QObject. Count tallies the records with a given message
 * number.
 */
#pragma once
// A window that records the messages posted to it, in arrival order.

#include <QObject>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/posted_message.h"

namespace testsupport {

struct RecordedMessage {
  unsigned message;
  std::vector<uint8_t> data;
  std::string text;
};

class RecordingWindow : public QObject {
public:
  std::vector<RecordedMessage> messages;

  int Count(unsigned message) const {
    int n = 0;
    for (const auto& m : messages) n += m.message == message;
    return n;
  }

protected:
  bool event(QEvent* e) override {
    if (e->type() != plat::PostedMessageEvent::EventType()) return QObject::event(e);
    auto* m = static_cast<plat::PostedMessageEvent*>(e);
    messages.push_back({m->message, m->data, m->text});
    return true;
  }
};

}  // namespace testsupport
