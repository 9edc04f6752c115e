/*
 * An empty variable fails the '/' test as a relative one does, so HOME decides; the directory
 * itself is never checked.
 */
#include "platform/dos/base_directories.h"

#include <cstdlib>

namespace dos {

std::optional<std::string> BaseDirectory(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return std::string(value);
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + underHome;
  return std::nullopt;
}

}  // namespace dos
