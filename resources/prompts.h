#pragma once
// Status-bar prompts and tooltips of the commands, "prompt\ntooltip". The
// status bar shows the prompt while a menu item or toolbar button is under
// the pointer; the toolbar shows the tooltip.

#include <string_view>
#include <vector>

#include "platform/resource_types.h"

namespace res {

const std::vector<plat::CommandPrompt>& CommandPrompts();

// The whole "prompt\ntooltip" text of a command; nullptr when it has none.
const char* FindPrompt(int id);

// The part before the line break; empty when the command has no text.
std::string_view PromptOf(int id);
// The part after the line break; empty when there is none.
std::string_view TooltipOf(int id);

}  // namespace res
