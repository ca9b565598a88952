#pragma once
// The program's menus as code tables. The windowing layer builds Qt menus
// from them; a command whose handler is not built yet still has its item,
// and the update pass greys it.

#include "platform/resource_types.h"

namespace res {

// Menu 128: the main frame's own menu, shown only while no child window
// exists. Chinese captions.
const plat::MenuResource& MainFrameMenu();

// Menu 249: the menu of the five child windows, shown from the first open on.
const plat::MenuResource& TraceWindowMenu();

// Menu 135: the event table's context menu, one popup "Event Table".
const plat::MenuResource& EventTableContextMenu();

// Menu 136: the trace graph's context menu, one popup "Trace".
const plat::MenuResource& TraceContextMenu();

// Menu 236: the context menu of the report options' file list, one entry
// "Remove" (237).
const plat::MenuResource& ListContextMenu();

}  // namespace res
