/*
 * Opens documents, programs and editors by working out an argument vector and handing it to
 * Launch, which starts a detached process. ShellExecute deals with the two editor names first,
 * then looks for a host file, and only then for a command on the search path. FindExecutable
 * shares the file lookup and the choice of application but only reports the program. ExtractIcon
 * stands apart: it reads a table made once from the desktop entries. Failures come back as SE_ERR
 * codes.
 */
#include "platform/win/gui/shell.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <map>
#include <optional>

#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/desktop_apps.h"

namespace win {

namespace {

// The text from the last dot on must match as a whole, so a dot in a directory does not mislead:
// "C:\A.EXE\README" yields ".exe\readme" and is no program.
bool HasProgramExtension(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = dos::LowerAscii(name.substr(dot));
  return ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".pif";
}

// One execute bit of the three (owner, group or others) is enough. stat follows symbolic links, so
// a link to a program counts as one.
bool IsExecutableFile(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

bool Exists(const std::string& host) {
  struct stat st;
  return ::stat(host.c_str(), &st) == 0;
}

// A drive letter alone counts as a directory part, so "C:README.TXT" is never looked for in a
// default directory.
bool HasDirectoryPart(const std::string& name) {
  return name.find_first_of("\\/") != std::string::npos || (name.size() >= 2 && name[1] == ':');
}

// The host file a name stands for: a DOS path as it is, a bare name in
// defaultDir, then in the current directory.
std::optional<std::string> HostFileFor(const std::string& fileName, const std::string& defaultDir) {
  std::vector<std::string> candidates;
  // With defaultDir "C:\DOCS" and "A.TXT" the candidates are "C:\DOCS\A.TXT" and then "A.TXT"; a
  // name with a directory part has only itself as candidate.
  if (!HasDirectoryPart(fileName) && !defaultDir.empty()) {
    std::string dir = defaultDir;
    if (dir.back() != '\\') dir += '\\';
    candidates.push_back(dir + fileName);
  }
  candidates.push_back(fileName);
  for (const std::string& c : candidates) {
    const auto host = dos::System().HostPath(c);
    if (host && Exists(*host)) return host;
  }
  return std::nullopt;
}

// An empty result means that the directory has no host path; ShellExecute then works in the
// directory of the file it opens.
std::string HostDir(const std::string& dosDir) {
  if (dosDir.empty()) return dos::System().HostPath(dos::System().GetDir(0)).value_or(std::string());
  return dos::System().HostPath(dosDir).value_or(std::string());
}

// No application and an unusable Exec line both give nothing, so callers can go on to their next
// choice with a single test.
std::optional<std::vector<std::string>> AppArgv(const std::optional<DesktopApp>& app, const std::string& file) {
  if (!app) return std::nullopt;
  return ExecArgv(app->exec, file);
}

// The desktop's plain-text editor, and its word processor (falling back to
// the text editor), with the file to open.
std::optional<std::vector<std::string>> EditorArgv(bool wordProcessor, const std::string& file) {
  if (wordProcessor) {
    if (auto argv = AppArgv(DefaultAppForMimeType("application/vnd.oasis.opendocument.text"), file)) return argv;
    // The argument vector keeps the bare name, which is looked up on the search path again when
    // the process starts.
    for (const char* p : {"lowriter", "abiword"})
      if (!FindInPath(p).empty()) return std::vector<std::string>{p, file};
  }
  if (auto argv = AppArgv(DefaultAppForMimeType("text/plain"), file)) return argv;
  for (const char* p : {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "featherpad",
                        "leafpad"})
    if (!FindInPath(p).empty()) return std::vector<std::string>{p, file};
  return std::nullopt;
}

// How a program file runs here: an executable file by itself; a DOS or
// Windows program through wine when the desktop has it.
std::optional<std::vector<std::string>> ProgramArgv(const std::string& host) {
  // The execute bit is tested before the extension, so an ".exe" file that is marked executable is
  // started directly and not through wine.
  if (IsExecutableFile(host)) return std::vector<std::string>{host};
  if (HasProgramExtension(host)) {
    const std::string wine = FindInPath("wine");
    if (!wine.empty()) return std::vector<std::string>{wine, host};
  }
  return std::nullopt;
}

std::optional<DesktopApp> AppForDocument(const std::string& host) {
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(vcl::ToQ(host));
  if (auto app = DefaultAppForMimeType(vcl::FromQ(mime.name()))) return app;
  // A type without an application of its own falls back on the more general ones: C source
  // (text/x-csrc) opens with the application for text/plain.
  for (const QString& parent : mime.allAncestors())
    if (auto app = DefaultAppForMimeType(vcl::FromQ(parent))) return app;
  return std::nullopt;
}

// argv must hold at least the program, since front() is taken unchecked. The closure borrows argv
// and dir, so it may run only while this call lasts.
int Launch(const std::vector<std::string>& argv, const std::string& dir) {
  vcl::ModalRequest r;
  r.kind = vcl::ModalRequest::Launch;
  r.argv = argv;
  r.directory = dir;
  r.text = argv.front();
  return vcl::ModalSeam::Run(r, [&] {
    QStringList args;
    // Counting starts at 1 because startDetached takes the program itself as a separate parameter.
    for (std::size_t i = 1; i < argv.size(); ++i) args << vcl::ToQ(argv[i]);
    return QProcess::startDetached(vcl::ToQ(argv.front()), args, vcl::ToQ(dir)) ? int(SE_STARTED) : int(SE_ERR_FNF);
  });
}

// Executable base names to the icons of the desktop entries that run them.
const std::map<std::string, std::string>& ProgramIcons() {
  // The table is filled on the first call and kept until the process ends, so desktop entries
  // installed later are not seen.
  static const std::map<std::string, std::string> icons = [] {
    std::map<std::string, std::string> m;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The user's directory comes first, which lets its entries win over the system's in the
    // emplace below.
    std::vector<std::string> dirs{dataHome && *dataHome ? dataHome : std::string(home ? home : "/") + "/.local/share"};
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    // "/a:/b" gives "/a" with start 0, then "/b" with start 3, where no colon is left and the loop
    // ends.
    for (std::size_t start = 0; start <= list.size();) {
      const auto colon = list.find(':', start);
      dirs.push_back(list.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    for (const std::string& d : dirs) {
      const std::string apps = d + "/applications";
      DIR* dir = ::opendir(apps.c_str());
      if (!dir) continue;
      while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // ".desktop" has 8 characters, so 9 is the shortest name with something before it.
        if (name.size() < 9 || name.compare(name.size() - 8, 8, ".desktop") != 0) continue;
        const auto app = ReadDesktopApp(apps + "/" + name, name);
        if (!app || app->icon.empty()) continue;
        // Only the program name is wanted here, so the Exec line is expanded with an empty file
        // name.
        const auto argv = ExecArgv(app->exec, "");
        if (!argv) continue;
        const std::string base = QFileInfo(vcl::ToQ(argv->front())).fileName().toStdString();
        // emplace leaves an existing key alone: the first entry found for a program name keeps its
        // icon.
        m.emplace(base, app->icon);
      }
      ::closedir(dir);
    }
    return m;
  }();
  return icons;
}

}  // namespace

// The extension decides without a look at the disk, so "SETUP.EXE" is a program file even when it
// does not exist.
bool IsProgramFile(const std::string& dosPath) {
  if (HasProgramExtension(dosPath)) return true;
  const auto host = dos::System().HostPath(dosPath);
  return host && IsExecutableFile(*host);
}

std::vector<std::string> SplitParams(const std::string& params) {
  std::vector<std::string> out;
  std::string arg;
  // inArg is kept apart from arg so that an empty pair of quotes still makes an argument: /p "my
  // file" "" gives "/p", "my file" and an empty string. Quotes are dropped, and an unclosed one
  // runs to the end of the text.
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
  const std::string lower = dos::LowerAscii(fileName);
  if (operation != "print" && (lower == "notepad.exe" || lower == "write.exe")) {
    // The editors take their parameter text whole as the one file to open.
    std::string file;
    // When no such file is found, the parameter text goes to the editor unchanged.
    if (!params.empty()) file = HostFileFor(params, defaultDir).value_or(params);
    const auto argv = EditorArgv(lower == "write.exe", file);
    return argv ? Launch(*argv, dir) : int(SE_ERR_NOASSOC);
  }
  const auto host = HostFileFor(fileName, defaultDir);
  if (!host) {
    // A bare command name runs the program of that name on the search path.
    std::string program = HasDirectoryPart(fileName) ? std::string() : FindInPath(fileName);
    // "calc.exe" is tried as it stands and then as "calc", since programs here seldom carry the
    // extension.
    if (program.empty() && HasProgramExtension(fileName) && !HasDirectoryPart(fileName))
      program = FindInPath(fileName.substr(0, fileName.rfind('.')));
    if (program.empty() || operation == "print") return SE_ERR_FNF;
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return Launch(argv, dir);
  }
  const std::string workDir = dir.empty() ? vcl::FromQ(QFileInfo(vcl::ToQ(*host)).absolutePath()) : dir;
  // The test comes after the file lookup, so printing a missing file reports SE_ERR_FNF and
  // printing an existing one SE_ERR_NOASSOC.
  if (operation == "print") return SE_ERR_NOASSOC;  // the desktop has no common print action
  // Either the name given or the execute bit of the file found makes it a program; the parameters
  // are passed on only to programs, not to the application of a document.
  if (IsProgramFile(fileName) || IsExecutableFile(*host)) {
    auto argv = ProgramArgv(*host);
    if (!argv) return SE_ERR_NOASSOC;
    argv->insert(argv->end(), extra.begin(), extra.end());
    return Launch(*argv, workDir);
  }
  if (auto argv = AppArgv(AppForDocument(*host), *host)) return Launch(*argv, workDir);
  // xdg-open is the last resort, reached when no application is known for the type or its Exec
  // line cannot be used.
  const std::string opener = FindInPath("xdg-open");
  if (!opener.empty()) return Launch({opener, *host}, workDir);
  return SE_ERR_NOASSOC;
}

int FindExecutable(const std::string& fileName, const std::string& directory, std::string& program) {
  program.clear();
  const auto host = HostFileFor(fileName, directory);
  if (!host) return SE_ERR_FNF;
  // A program file is its own answer, even when ShellExecute would need wine to run it.
  if (IsExecutableFile(*host) || HasProgramExtension(*host)) {
    program = *host;
    return SE_STARTED;
  }
  const auto app = AppForDocument(*host);
  if (!app) return SE_ERR_NOASSOC;
  const auto argv = ExecArgv(app->exec, "");
  if (!argv) return SE_ERR_NOASSOC;
  const std::string& first = argv->front();
  // A bare program name is replaced by its place on the search path; when it is not found there,
  // the bare name is returned and the call still succeeds.
  program = first.find('/') == std::string::npos ? FindInPath(first) : first;
  if (program.empty()) program = first;
  return SE_STARTED;
}

QIcon ExtractIcon(const std::string& program, int index) {
  // Only icon 0 can be answered, because the table holds one icon for each program name.
  if (index != 0 || program.empty()) return {};
  const std::string base = QFileInfo(vcl::ToQ(program)).fileName().toStdString();
  const auto it = ProgramIcons().find(base);
  if (it == ProgramIcons().end()) return {};
  const QString icon = vcl::ToQ(it->second);
  // An icon entry that is an absolute path is loaded from that file; other values are names for
  // the icon theme.
  if (icon.startsWith('/')) return QIcon(icon);
  return QIcon::fromTheme(icon);
}

}  // namespace win
