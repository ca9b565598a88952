#pragma once
// Accelerator table 128. It is loaded with the main frame and serves every
// window; the child windows have none of their own.

#include <vector>

#include "platform/resource_types.h"

namespace res {

const std::vector<plat::Accelerator>& MainAccelerators();

}  // namespace res
