#include "platform/win_gui/shell.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QMimeDatabase>
#include <map>
#include <optional>

#include "platform/dos/dos_system.h"
#include "platform/dos/host_file_system.h"
#include "platform/dos/name_rules.h"
#include "platform/dos/program_file.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/desktop_apps.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win_gui/private_copy.h"

namespace win {

namespace {

using dos::HasProgramExtension;
using dos::IsExecutableHostFile;

bool Exists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

bool HasDirectoryPart(const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// The DOS file a name stands for: a DOS path as it is, a bare name in
// defaultDir, then in the current directory; asked of the drive layer.
std::optional<std::string> DosFileFor(const std::string& fileName, const std::string& defaultDir) {
  std::vector<std::string> candidates;
  if (!HasDirectoryPart(fileName) && !defaultDir.empty()) {
    std::string dir = defaultDir;
    if (dir.back() != '\\') dir += '\\';
    candidates.push_back(dir + fileName);
  }
  candidates.push_back(fileName);
  for (const std::string& c : candidates)
    if (dos::System().Exists(c)) return c;
  return std::nullopt;
}

// The host file other programs open for that name (an image drive's file
// in the drive's mount).
std::optional<std::string> HostFileFor(const std::string& fileName, const std::string& defaultDir) {
  const std::optional<std::string> file = DosFileFor(fileName, defaultDir);
  return file ? dos::System().PathForPrograms(*file) : std::nullopt;
}

// The same for a document handed to another program to open or print: on
// a drive other programs cannot reach, a private copy of it.
std::optional<std::string> DocumentFor(const std::string& fileName, const std::string& defaultDir) {
  const std::optional<std::string> file = DosFileFor(fileName, defaultDir);
  return file ? PathOrCopyForPrograms(*file) : std::nullopt;
}

std::string HostDir(const std::string& dosDir) {
  if (dosDir.empty()) return dos::System().PathForPrograms(dos::System().GetDir(0)).value_or(std::string());
  return dos::System().PathForPrograms(dosDir).value_or(std::string());
}

// The desktop's plain-text editor, and its word processor (falling back to
// the text editor), with the file to open.
std::optional<std::vector<std::string>> EditorArgv(bool wordProcessor, const std::string& file) {
  if (wordProcessor) {
    if (const auto app = DefaultAppForMimeType("application/vnd.oasis.opendocument.text"))
      if (auto argv = AppArgv(*app, file)) return argv;
    for (const char* p : {"lowriter", "abiword"})
      if (!FindInPath(p).empty()) return std::vector<std::string>{p, file};
  }
  if (const auto app = DefaultAppForMimeType("text/plain"))
    if (auto argv = AppArgv(*app, file)) return argv;
  for (const char* p : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "featherpad",
                        "leafpad"})
    if (!FindInPath(p).empty()) return std::vector<std::string>{p, file};
  return std::nullopt;
}

bool IsEditorAlias(const std::string& name) {
  const std::string lower = dos::LowerAscii(name);
  return lower == "notepad.exe" || lower == "write.exe";
}

// How a program file runs here: an executable file by itself; a DOS or
// Windows program through wine when the desktop has it.
std::optional<std::vector<std::string>> ProgramArgv(const std::string& host) {
  if (IsExecutableHostFile(host)) return std::vector<std::string>{host};
  if (HasProgramExtension(host)) {
    const std::string wine = FindInPath("wine");
    if (!wine.empty()) return std::vector<std::string>{wine, host};
  }
  return std::nullopt;
}

// The program a command names: a DOS path, a host path, or a bare name on
// the search path (a program extension may be left off there). Empty when
// there is no such program.
std::string ResolveProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name[0] == '/') return Exists(name) ? name : std::string();
  if (HasDirectoryPart(name)) {
    const auto host = dos::System().PathForPrograms(name);
    return host && dos::System().Exists(name) ? *host : std::string();
  }
  std::string found = FindInPath(name);
  if (found.empty() && HasProgramExtension(name)) found = FindInPath(name.substr(0, name.rfind('.')));
  return found;
}

// The argument vector of an association's command for a file: the
// program, then the command's words (blanks separate, double quotes
// group), each "%1" replaced by the file within its word, so the file is
// always one argument; without a "%1" the file comes last. A command whose
// text before a final " %1" is an existing program's path (spaces and
// all) runs that program. Nothing when its program does not exist.
std::optional<std::vector<std::string>> CommandArgv(const std::string& command, const std::string& file) {
  std::vector<std::string> words;
  const std::string tail = " %1";
  if (command.size() > tail.size() && command.compare(command.size() - tail.size(), tail.size(), tail) == 0) {
    const std::string whole = command.substr(0, command.size() - tail.size());
    if (whole.find(' ') != std::string::npos && !ResolveProgram(whole).empty()) words = {whole, "%1"};
  }
  if (words.empty()) words = SplitParams(command);
  if (words.empty()) return std::nullopt;
  if (IsEditorAlias(words.front())) return EditorArgv(dos::LowerAscii(words.front()) == "write.exe", file);
  const std::string program = ResolveProgram(words.front());
  if (program.empty()) return std::nullopt;
  std::vector<std::string> argv{program};
  bool placed = false;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string w = words[i];
    // Past each inserted name, so a "%1" in the file's own name stays as it is.
    for (std::size_t at = 0; (at = w.find("%1", at)) != std::string::npos; at += file.size(), placed = true)
      w.replace(at, 2, file);
    argv.push_back(w);
  }
  if (!placed) argv.push_back(file);
  return argv;
}

// The extension of a file name (after its last dot), or empty.
std::string ExtensionOf(const std::string& host) {
  const std::string name = QFileInfo(vcl::ToQ(host)).fileName().toStdString();
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot + 1 == name.size() ? std::string() : name.substr(dot + 1);
}

// The class store's command for a verb on a file's extension: the
// extension's own shell\<verb>\command first, then its class's.
std::optional<std::string> StoreCommand(const std::string& host, const std::string& verb) {
  const std::string ext = ExtensionOf(host);
  if (ext.empty()) return std::nullopt;
  const std::string key = "." + ext, sub = "\\shell\\" + verb + "\\command";
  std::string value, cls;
  if (RegQueryValue(HKEY_CLASSES_ROOT, key + sub, value) == ERROR_SUCCESS && !value.empty()) return value;
  if (RegQueryValue(HKEY_CLASSES_ROOT, key, cls) == ERROR_SUCCESS && !cls.empty() &&
      RegQueryValue(HKEY_CLASSES_ROOT, cls + sub, value) == ERROR_SUCCESS && !value.empty())
    return value;
  return std::nullopt;
}

// The desktop's own application for a document, asked only where the class
// store has no say: an extension the store never knew (or none at all). An
// extension whose association the user took away stays without one.
std::optional<DesktopApp> DesktopAppFor(const std::string& host) {
  const std::string ext = ExtensionOf(host);
  if (!ext.empty() && Classes().Known("." + ext)) return std::nullopt;
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(vcl::ToQ(host));
  auto app = DefaultAppForMimeType(vcl::FromQ(mime.name()));
  if (app && !AppArgv(*app, host)) return std::nullopt;  // a terminal program with no terminal to show it
  return app;
}

int Launch(const std::vector<std::string>& argv, const std::string& dir) {
  vcl::ModalRequest r;
  r.kind = vcl::ModalRequest::Launch;
  r.argv = argv;
  r.directory = dir;
  r.text = argv.front();
  return vcl::ModalSeam::Run(r, [&] { return SpawnDetached(argv, dir) ? int(SE_STARTED) : int(SE_ERR_FNF); });
}

// Opens a document in a desktop application through GIO; the request
// carries the argument vector the entry's Exec gives, for the record.
int LaunchApp(const DesktopApp& app, const std::string& host, const std::string& dir) {
  vcl::ModalRequest r;
  r.kind = vcl::ModalRequest::Launch;
  r.argv = AppArgv(app, host).value_or(ExecArgv(app.exec, host).value_or(std::vector<std::string>{app.exec, host}));
  r.directory = dir;
  r.text = app.id;
  return vcl::ModalSeam::Run(r, [&] { return LaunchDesktopApp(app.id, host) ? int(SE_STARTED) : int(SE_ERR_FNF); });
}

}  // namespace

bool IsProgramFile(const std::string& dosPath) { return dos::IsProgramFile(dosPath); }

std::vector<std::string> SplitParams(const std::string& params) {
  std::vector<std::string> out;
  std::string arg;
  bool inArg = false, quoted = false;
  for (char c : params) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) out.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) out.push_back(arg);
  return out;
}

int ShellExecute(const std::string& operation, const std::string& fileName, const std::string& params,
                 const std::string& defaultDir, int) {
  if (fileName.empty()) return SE_ERR_FNF;
  const std::vector<std::string> extra = SplitParams(params);
  const std::string dir = HostDir(defaultDir);
  const bool print = operation == "print";
  if (!print && IsEditorAlias(fileName)) {
    // The editors take their parameter text whole as the one file to open.
    std::string file;
    if (!params.empty()) file = DocumentFor(params, defaultDir).value_or(params);
    const auto argv = EditorArgv(dos::LowerAscii(fileName) == "write.exe", file);
    return argv ? Launch(*argv, dir) : int(SE_ERR_NOASSOC);
  }
  const auto host = DocumentFor(fileName, defaultDir);
  if (!host) {
    // A bare command name runs the program of that name on the search path.
    const std::string program = HasDirectoryPart(fileName) ? std::string() : ResolveProgram(fileName);
    if (program.empty() || print) return SE_ERR_FNF;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return Launch(argv, dir);
  }
  const std::string workDir = dir.empty() ? vcl::FromQ(QFileInfo(vcl::ToQ(*host)).absolutePath()) : dir;
  if (!print && (IsProgramFile(fileName) || IsExecutableHostFile(*host))) {
    auto argv = ProgramArgv(*host);
    if (!argv) return SE_ERR_NOASSOC;
    argv->insert(argv->end(), extra.begin(), extra.end());
    return Launch(*argv, workDir);
  }
  if (const auto command = StoreCommand(*host, print ? "print" : "open")) {
    const auto argv = CommandArgv(*command, *host);
    return argv ? Launch(*argv, workDir) : int(SE_ERR_FNF);
  }
  if (print) return SE_ERR_NOASSOC;
  if (const auto app = DesktopAppFor(*host)) return LaunchApp(*app, *host, workDir);
  return SE_ERR_NOASSOC;
}

int FindExecutable(const std::string& givenName, const std::string& directory, std::string& program) {
  program.clear();
  std::string fileName = givenName;
  while (!fileName.empty() && fileName.back() == ' ') fileName.pop_back();  // as DOS ignores them
  const auto host = HostFileFor(fileName, directory);
  if (!host) {
    // A program: a bare name is looked for on the search path.
    if (IsEditorAlias(fileName)) {
      if (const auto argv = EditorArgv(dos::LowerAscii(fileName) == "write.exe", "")) program = ResolveProgram(argv->front());
    } else {
      program = ResolveProgram(fileName);
    }
    return program.empty() ? int(SE_ERR_FNF) : int(SE_STARTED);
  }
  if (IsExecutableHostFile(*host) || HasProgramExtension(*host)) {
    program = *host;
    return SE_STARTED;
  }
  std::optional<std::vector<std::string>> argv;
  if (const auto command = StoreCommand(*host, "open")) {
    argv = CommandArgv(*command, *host);
    if (!argv) return SE_ERR_FNF;  // the associated program is not there
  } else if (const auto app = DesktopAppFor(*host)) {
    argv = AppArgv(*app, *host);
  }
  if (!argv) return SE_ERR_NOASSOC;
  const std::string& first = argv->front();
  program = first.find('/') == std::string::npos ? FindInPath(first) : first;
  if (program.empty()) program = first;
  return SE_STARTED;
}

QIcon ExtractIcon(const std::string& program, int index) {
  if (index != 0 || program.empty()) return {};
  // The applications' icons by program, read once: icons are looked up for
  // every file shown.
  static std::map<std::string, std::optional<std::string>> cache;
  auto it = cache.find(program);
  if (it == cache.end()) {
    const auto app = AppForProgram(program);
    it = cache.emplace(program, app && !app->icon.empty() ? std::optional<std::string>(app->icon) : std::nullopt).first;
  }
  if (!it->second) return {};
  const QString icon = vcl::ToQ(*it->second);
  if (icon.startsWith('/')) return QIcon(icon);
  return QIcon::fromTheme(icon);
}

}  // namespace win
