/*
 * Copies what GIO knows of applications and MIME defaults into plain DesktopApp values, and turns
 * their Exec lines into argument vectors. Describe is the step through which both the listing and
 * the default lookup pass, and AppForProgram searches that listing. AppArgv builds on ExecArgv and
 * FindInPath, while LaunchDesktopApp leaves the command line to GIO. The code keeps no results of
 * its own between calls; DesktopFingerprint gives callers a text to compare instead.
 */
#include "platform/win/desktop_apps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace win {

namespace {

// A variable that is set but empty counts as unset.
std::string Env(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : fallback;
}

// Empty and relative elements are dropped; a PATH search would otherwise take them from the
// working directory.
std::vector<std::string> SplitColons(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string part;
  while (std::getline(ss, part, ':'))
    if (!part.empty() && part[0] == '/') out.push_back(part);
  return out;
}

bool IsRegularFile(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// GLib getters return null for a missing value, from which a std::string must not be built.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Owns one GObject reference.
struct Ref {
  gpointer p;
  // Takes over the caller's reference without adding one, so the caller must not release it too.
  explicit Ref(gpointer object) : p(object) {}
  ~Ref() {
    if (p) g_object_unref(p);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
};

std::string IconText(GIcon* icon) {
  if (!icon) return {};
  if (G_IS_THEMED_ICON(icon)) {
    const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
    // A themed icon lists its names in order of preference; the later ones are fallbacks.
    return names && names[0] ? std::string(names[0]) : std::string();
  }
  if (G_IS_FILE_ICON(icon)) {
    gchar* path = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
    std::string out = Text(path);
    g_free(path);
    return out;
  }
  return {};
}

// The Exec of the entry's "print" action, read with GLib's key file reader.
std::string PrintActionExec(GDesktopAppInfo* info) {
  const gchar* const* actions = g_desktop_app_info_list_actions(info);
  const char* file = g_desktop_app_info_get_filename(info);
  if (!actions || !file) return {};
  for (; *actions; ++actions) {
    // The name is matched without regard to case, but the group below uses the entry's own
    // spelling, because key file groups are case-sensitive: "Print" is looked up as "Desktop
    // Action Print".
    if (g_ascii_strcasecmp(*actions, "print") != 0) continue;
    GKeyFile* keys = g_key_file_new();
    std::string exec;
    if (g_key_file_load_from_file(keys, file, G_KEY_FILE_NONE, nullptr)) {
      const std::string group = std::string("Desktop Action ") + *actions;
      gchar* value = g_key_file_get_string(keys, group.c_str(), "Exec", nullptr);
      exec = Text(value);
      g_free(value);
    }
    g_key_file_free(keys);
    return exec;
  }
  return {};
}

// Borrows the object: the strings are copied, and the caller still has to release its reference.
std::optional<DesktopApp> Describe(GAppInfo* app) {
  if (!app || !G_IS_DESKTOP_APP_INFO(app)) return std::nullopt;
  GDesktopAppInfo* info = G_DESKTOP_APP_INFO(app);
  DesktopApp d;
  d.id = Text(g_app_info_get_id(app));
  d.name = Text(g_app_info_get_name(app));
  d.icon = IconText(g_app_info_get_icon(app));
  d.exec = Text(g_app_info_get_commandline(app));
  d.executable = Text(g_app_info_get_executable(app));
  d.terminal = g_desktop_app_info_get_boolean(info, "Terminal");
  d.opensFiles = g_app_info_supports_files(app) || g_app_info_supports_uris(app);
  d.shown = g_desktop_app_info_get_show_in(info, nullptr);
  d.printExec = PrintActionExec(info);
  // Without an id the application cannot be launched by LaunchDesktopApp, and without a command
  // line ExecArgv has nothing to split.
  if (d.id.empty() || d.exec.empty()) return std::nullopt;
  return d;
}

// A missing file adds nothing, so its appearing or vanishing changes the text. Nanoseconds are not
// padded: 100 s and 5 ns with 20 bytes give "100.5:20;" after the path and its colon.
void AddStamp(std::string& out, const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  out += path + ":" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_size) + ";";
}

std::vector<std::string> DataDirs() {
  std::vector<std::string> dirs{Text(g_get_user_data_dir())};
  for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d) dirs.push_back(*d);
  return dirs;
}

std::vector<std::string> ConfigDirs() {
  std::vector<std::string> dirs{Text(g_get_user_config_dir())};
  for (const gchar* const* d = g_get_system_config_dirs(); d && *d; ++d) dirs.push_back(*d);
  return dirs;
}

}  // namespace

std::vector<DesktopApp> InstalledApps() {
  std::vector<DesktopApp> apps;
  GList* all = g_app_info_get_all();
  for (GList* l = all; l; l = l->next)
    if (auto d = Describe(G_APP_INFO(l->data))) apps.push_back(std::move(*d));
  // The list and one reference to each element belong to us; both can go once Describe has copied
  // the data.
  g_list_free_full(all, g_object_unref);
  return apps;
}

std::optional<DesktopApp> DefaultAppForMimeType(const std::string& mimeType) {
  if (mimeType.empty()) return std::nullopt;
  GAppInfo* app = g_app_info_get_default_for_type(mimeType.c_str(), FALSE);
  if (app) {
    Ref hold(app);
    // The recommended list is consulted only when GIO names no default, so a default that Describe
    // rejects gives nothing.
    return Describe(app);
  }
  GList* recommended = g_app_info_get_recommended_for_type(mimeType.c_str());
  std::optional<DesktopApp> first;
  if (recommended) first = Describe(G_APP_INFO(recommended->data));
  g_list_free_full(recommended, g_object_unref);
  return first;
}

// An exact match anywhere in the list beats a base name match, so the first of the latter is only
// held until the loop ends. For /usr/bin/gedit, an entry naming "gedit" is exact if $PATH leads
// there; if it leads to /usr/local/bin/gedit, the entry is just a candidate. Paths are compared as
// text, without resolving links.
std::optional<DesktopApp> AppForProgram(const std::string& program) {
  if (program.empty()) return std::nullopt;
  const std::string base = std::filesystem::path(program).filename().string();
  std::optional<DesktopApp> byName;
  for (DesktopApp& app : InstalledApps()) {
    if (app.executable.empty()) continue;
    if (app.executable == program) return app;
    const std::string resolved = app.executable.find('/') == std::string::npos ? FindInPath(app.executable) : app.executable;
    if (!resolved.empty() && resolved == program) return app;
    if (!byName && std::filesystem::path(app.executable).filename().string() == base) byName = std::move(app);
  }
  return byName;
}

bool LaunchDesktopApp(const std::string& id, const std::string& hostFile) {
  GDesktopAppInfo* info = g_desktop_app_info_new(id.c_str());
  if (!info) return false;
  Ref hold(info);
  GFile* file = g_file_new_for_path(hostFile.c_str());
  // A one-element list on the stack: the launch only borrows it, and it must not be passed to
  // g_list_free.
  GList files{file, nullptr, nullptr};
  const gboolean started = g_app_info_launch(G_APP_INFO(info), &files, nullptr, nullptr);
  g_object_unref(file);
  return started;
}

std::string DesktopFingerprint() {
  // The desktop's name comes first because it decides which mimeapps.list files and OnlyShowIn
  // rules apply, even when no file changes.
  std::string out = Env("XDG_CURRENT_DESKTOP", "") + ";";
  for (const std::string& d : DataDirs()) {
    const std::string apps = d + "/applications";
    AddStamp(out, apps);
    // With an error code, a missing directory or a failing step ends the walk instead of throwing.
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(apps, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".desktop" || it->path().extension() == ".list")
        AddStamp(out, it->path().string());
    AddStamp(out, d + "/mime/mime.cache");
    AddStamp(out, d + "/mime/packages");
  }
  for (const std::string& d : ConfigDirs()) {
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(d, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      // 13 is the length of "mimeapps.list". In "xfce-mimeapps.list", 18 characters long, the
      // comparison starts at 5 and matches.
      if (name.size() >= 13 && name.compare(name.size() - 13, 13, "mimeapps.list") == 0) AddStamp(out, it->path().string());
    }
  }
  return out;
}

// One pass splits and expands together, so blanks in the file's name never split it: app "a b" %f
// with /t/c d gives app, a b and /t/c d. inArg records that an argument has begun even if it is
// still empty, which keeps "" as an argument.
std::optional<std::vector<std::string>> ExecArgv(const std::string& exec, const std::string& file) {
  std::vector<std::string> argv;
  std::string arg;
  bool inArg = false, quoted = false, fileUsed = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    // Inside quotes, blanks and field codes are plain text, so a quoted %f is not replaced. A
    // backslash escapes only a quote, backtick, dollar sign or backslash and otherwise stays.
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
      // Dropped codes leave inArg alone, so a lone %i yields no empty argument. A "%" ending the
      // text has no code and is kept as it is.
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
  // Tested before the file is appended; otherwise an Exec of just %i would make the file the
  // program.
  if (argv.empty()) return std::nullopt;
  // An Exec without a file code still gets the file, as its last argument.
  if (!fileUsed && !file.empty()) argv.push_back(file);
  return argv;
}

std::optional<std::vector<std::string>> AppArgv(const DesktopApp& app, const std::string& file) {
  auto argv = ExecArgv(app.exec, file);
  if (!argv || !app.terminal) return argv;
  // The terminals GIO itself looks for, with the option that runs a command.
  for (const char* terminal : {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "xterm"}) {
    if (FindInPath(terminal).empty()) continue;
    // gnome-terminal takes the command after "--", the others after "-e". The first terminal found
    // in the list's order wins.
    std::vector<std::string> full{terminal, std::string(terminal) == "gnome-terminal" ? "--" : "-e"};
    full.insert(full.end(), argv->begin(), argv->end());
    return full;
  }
  return std::nullopt;
}

std::string FindInPath(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  for (const std::string& dir : SplitColons(Env("PATH", "/usr/local/bin:/usr/bin:/bin"))) {
    const std::string p = dir + "/" + name;
    // Directories usually carry execute permission too, so access alone would accept one.
    if (IsRegularFile(p) && ::access(p.c_str(), X_OK) == 0) return p;
  }
  return {};
}

}  // namespace win
