#pragma once
#include <optional>
#include <string>

namespace dos {

// A freedesktop base directory: $VARIABLE when it is an absolute path (a
// relative one is to be ignored), else $HOME followed by underHome
// ("/.config", "/.local/share"); nothing without an absolute HOME.
std::optional<std::string> BaseDirectory(const char* variable, const char* underHome);

// $XDG_CONFIG_HOME and $XDG_DATA_HOME with their defaults.
inline std::optional<std::string> ConfigHome() { return BaseDirectory("XDG_CONFIG_HOME", "/.config"); }
inline std::optional<std::string> DataHome() { return BaseDirectory("XDG_DATA_HOME", "/.local/share"); }

}  // namespace dos
