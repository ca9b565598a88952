/*
 * Returns the text after the last slash or backslash, unless that separator is the first
 * character.
 */
#include "platform/path_name.h"

namespace plat {

std::string NameAfterLastSeparator(std::string_view path) {
  const size_t pos = path.find_last_of("\\/");
  if (pos == std::string_view::npos || pos == 0) return std::string(path);
  return std::string(path.substr(pos + 1));
}

}  // namespace plat
