#include "platform/win/desktop_apps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace win {

namespace {

std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

std::string Home() { return Env("HOME", "/"); }

std::vector<std::string> SplitColons(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ':'))
    if (!part.empty() && part[0] == '/') out.push_back(part);
  return out;
}

std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs{Env("XDG_DATA_HOME", Home() + "/.local/share")};
  for (const auto& d : SplitColons(Env("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) dirs.push_back(d);
  return dirs;
}

std::vector<std::string> ConfigDirs() {
  std::vector<std::string> dirs{Env("XDG_CONFIG_HOME", Home() + "/.config")};
  for (const auto& d : SplitColons(Env("XDG_CONFIG_DIRS", "/etc/xdg"))) dirs.push_back(d);
  return dirs;
}

bool IsRegularFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The string escapes of desktop entry values: \s \n \t \r \\.
std::string UnescapeValue(const std::string& v) {
  std::string r;
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '\\' && i + 1 < v.size()) {
      const char c = v[++i];
      r += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    } else {
      r += v[i];
    }
  }
  return r;
}

// The desktop-file ids listed for a MIME type in the given group of a
// mimeapps.list text.
std::vector<std::string> ListedApps(const std::string& text, const std::string& group, const std::string& mime) {
  std::vector<std::string> ids;
  std::istringstream in(text);
  std::string line, current;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      current = line.substr(0, line.find(']') + 1);
      continue;
    }
    if (current != group) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos || line.substr(0, eq) != mime) continue;
    std::stringstream list(line.substr(eq + 1));
    std::string id;
    while (std::getline(list, id, ';'))
      if (!id.empty()) ids.push_back(id);
  }
  return ids;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::optional<DesktopApp> ReadDesktopApp(const std::string& file, const std::string& id) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  DesktopApp app;
  app.id = id;
  app.file = file;
  std::string line, group, type;
  bool hidden = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    if (group != "[Desktop Entry]") continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    value = UnescapeValue(value);
    if (key == "Type") type = value;
    else if (key == "Name") app.name = value;
    else if (key == "Icon") app.icon = value;
    else if (key == "Exec") app.exec = value;
    else if (key == "Terminal") app.terminal = value == "true";
    else if (key == "Hidden") hidden = value == "true";
  }
  if (type != "Application" || app.exec.empty() || hidden) return std::nullopt;
  return app;
}

std::optional<DesktopApp> FindDesktopApp(const std::string& id) {
  if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos) return std::nullopt;
  for (const std::string& dir : DataDirs()) {
    const std::string base = dir + "/applications/";
    // "a-b-c.desktop" may be a/b-c.desktop or a/b/c.desktop in a subdirectory.
    std::string candidate = id;
    for (;;) {
      if (IsRegularFile(base + candidate)) return ReadDesktopApp(base + candidate, id);
      const auto dash = candidate.find('-');
      if (dash == std::string::npos) break;
      candidate[dash] = '/';
    }
  }
  return std::nullopt;
}

std::optional<DesktopApp> DefaultAppForMimeType(const std::string& mimeType) {
  std::vector<std::string> lists;
  for (const std::string& d : ConfigDirs()) lists.push_back(d + "/mimeapps.list");
  for (const std::string& d : DataDirs()) {
    lists.push_back(d + "/applications/mimeapps.list");
    lists.push_back(d + "/applications/defaults.list");
  }
  for (const char* group : {"[Default Applications]", "[Added Associations]"}) {
    for (const std::string& list : lists) {
      const std::string text = ReadText(list);
      if (text.empty()) continue;
      for (const std::string& id : ListedApps(text, group, mimeType))
        if (auto app = FindDesktopApp(id)) return app;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> ExecArgv(const std::string& exec, const std::string& file) {
  std::vector<std::string> argv;
  std::string arg;
  bool inArg = false, quoted = false, fileUsed = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size() && std::string("\"`$\\").find(exec[i + 1]) != std::string::npos) {
        arg += exec[++i];
      } else {
        arg += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = inArg = true;
    } else if (c == ' ' || c == '\t') {
      if (inArg) argv.push_back(arg);
      arg.clear();
      inArg = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      if (code == '%') {
        arg += '%';
        inArg = true;
      } else if (code == 'f' || code == 'F' || code == 'u' || code == 'U') {
        if (!file.empty()) {
          arg += file;
          inArg = true;
        }
        fileUsed = true;
      }
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (quoted) return std::nullopt;
  if (inArg) argv.push_back(arg);
  if (argv.empty()) return std::nullopt;
  if (!fileUsed && !file.empty()) argv.push_back(file);
  return argv;
}

std::string FindInPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& dir : SplitColons(Env("PATH", "/usr/local/bin:/usr/bin:/bin"))) {
    const std::string p = dir + "/" + name;
    if (IsRegularFile(p) && ::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

}  // namespace win
