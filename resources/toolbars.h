#pragma once
// The main toolbar (toolbar 130) as a code table. Its images are drawn at
// run time (resources/icons.h); a button's image is its index in the strip.

#include "platform/resource_types.h"

namespace res {

// Toolbar 130: buttons of 20 x 18 pixels, separators as id 0.
const plat::ToolbarResource& MainToolbar();

}  // namespace res
