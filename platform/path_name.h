#pragma once
// The file-name part of a path as pages and lists show it.

#include <string>
#include <string_view>

namespace plat {

// The text after the last '\' or '/' of path when that separator stands
// at a position greater than 0; otherwise the whole path (so "/x.sor"
// stays "/x.sor", and a name without a separator is itself).
std::string NameAfterLastSeparator(std::string_view path);

}  // namespace plat
