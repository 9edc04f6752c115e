#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hvtest {

// An independent reading of a desktop entry's Exec value, as a launcher
// reads it: first the string escapes (\s \n \t \r \\), then the command
// line's quoting ("..." with \" \` \$ \\ inside), then "%%" as "%". Any
// other field code, a reserved character outside quotes or an unterminated
// quote makes it unreadable. Tests check what the program writes with it.
inline std::optional<std::vector<std::string>> ParseDesktopExec(std::string_view value) {
  std::string line;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      line += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's': line += ' '; break;
      case 'n': line += '\n'; break;
      case 't': line += '\t'; break;
      case 'r': line += '\r'; break;
      case '\\': line += '\\'; break;
      default: return std::nullopt;
    }
  }
  const std::string_view reserved = "\t\n\"'\\><~|&;$*?#()`";
  std::vector<std::string> argv;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (line[i] == '"') {
      for (++i;; ++i) {
        if (i == line.size()) return std::nullopt;
        if (line[i] == '"') break;
        if (line[i] == '\\') {
          if (++i == line.size()) return std::nullopt;
          if (std::string_view("\"`$\\").find(line[i]) == std::string_view::npos) return std::nullopt;
        }
        arg += line[i];
      }
      ++i;
      if (i < line.size() && line[i] != ' ') return std::nullopt;
    } else {
      for (; i < line.size() && line[i] != ' '; ++i) {
        if (reserved.find(line[i]) != std::string_view::npos) return std::nullopt;
        arg += line[i];
      }
    }
    std::string unpercented;
    for (std::size_t k = 0; k < arg.size(); ++k) {
      if (arg[k] == '%') {
        if (k + 1 == arg.size() || arg[k + 1] != '%') return std::nullopt;
        ++k;
      }
      unpercented += arg[k];
    }
    argv.push_back(unpercented);
  }
  return argv;
}

// The value of `key` in a desktop entry file's text (its first group), raw.
inline std::optional<std::string> DesktopKey(const std::string& text, const std::string& key) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    pos = end + 1;
  }
  return std::nullopt;
}

}  // namespace hvtest
