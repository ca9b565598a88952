/*
 * Keeps the latest main-window title and hands each new one to the installed sink; Title and Sink
 * are function statics, so both exist from first use.
 */
#include "platform/window_title.h"

namespace plat {

namespace {
std::string& Title() {
  static std::string title;
  return title;
}
std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> sink;
  return sink;
}
}  // namespace

void SetMainWindowTitle(const std::string& title) {
  Title() = title;
  if (Sink()) Sink()(title);
}

const std::string& MainWindowTitle() { return Title(); }

void SetMainWindowTitleSink(std::function<void(const std::string&)> sink) { Sink() = std::move(sink); }

}  // namespace plat
