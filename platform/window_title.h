#pragma once
// The main window's title. The main frame installs itself as the target;
// until then (and in tests) the title is only kept here to be read back.

#include <functional>
#include <string>

namespace plat {

void SetMainWindowTitle(const std::string& title);
const std::string& MainWindowTitle();
// The GUI's setter; called with every new title.
void SetMainWindowTitleSink(std::function<void(const std::string&)> sink);

}  // namespace plat
