#pragma once
// How the trace graph's batch commands ask for their files: the Select
// Files dialog, installed by the application at start-up. It fills the
// folder (ending in its separator: folder + name is the path) and the
// chosen names, and returns false when the person cancelled. While nothing
// is installed the batch commands do nothing.

#include <functional>
#include <string>
#include <vector>

using SelectBatchFilesFn = std::function<bool(std::string& folder, std::vector<std::string>& names)>;
inline SelectBatchFilesFn g_selectBatchFiles;
