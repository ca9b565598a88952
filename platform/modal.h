#pragma once
// Knows whether a modal loop of the layer (message box, dialog, chooser) is
// running. Work that must not run inside one, such as an open handed over by
// a second start, waits for the moment the last one ends.

#include <functional>

namespace plat {

// Counts one modal loop for its lifetime.
class ModalScope {
public:
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

// True while a ModalScope lives or Qt has a modal window up.
bool InModalLoop();

// Called (on the GUI thread, from the event loop) after the last ModalScope
// ends. Returns a key for RemoveModalEndListener.
int AddModalEndListener(std::function<void()> listener);
void RemoveModalEndListener(int key);

}  // namespace plat
