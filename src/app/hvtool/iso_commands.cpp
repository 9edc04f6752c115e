// hvtool iso IMAGE ls [DIR] | get NAME HOSTFILE: the ISO 9660 reader on a
// CD-ROM image, by the names the volume stores (Rock Ridge, Joliet or
// ISO 9660; "/" between them), so that what it reads can be checked
// against other readers. What the reader found wrong on the way goes to
// stderr. Needs no window: it is one of the verbs of the Qt-free hvtool.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "command.h"
#include "platform/iso/iso_error.h"
#include "platform/iso/iso_volume.h"

namespace {

std::vector<std::string> ToPath(const std::string& text) {
  std::vector<std::string> p;
  std::string part;
  for (char c : text + "/") {
    if (c == '/') {
      if (!part.empty()) p.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return p;
}

// One line an entry: kind (d directory, l link, s special, - file), size,
// date (UTC), name, and for a link its text.
int Ls(iso::Volume& volume, const std::string& dir) {
  const std::optional<iso::Node> node = volume.Resolve(ToPath(dir), true);
  if (!node || node->kind != iso::NodeKind::kDirectory) iso::Fail(iso::kPathNotFound, dir + " is no directory");
  for (const iso::Node& e : volume.Children(*node, dir)->entries) {
    const char kind = e.kind == iso::NodeKind::kDirectory ? 'd'
                      : e.kind == iso::NodeKind::kSymlink ? 'l'
                      : e.kind == iso::NodeKind::kSpecial ? 's'
                                                          : '-';
    const std::time_t t = std::time_t(e.mtimeNs / 1000000000);
    char date[32] = "-";
    if (e.mtimeNs) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::gmtime(&t));
    std::printf("%c %12llu %s %s%s%s\n", kind, static_cast<unsigned long long>(e.size), date, e.name.c_str(),
                e.linkTarget.empty() ? "" : " -> ", e.linkTarget.c_str());
  }
  return 0;
}

int Get(iso::Volume& volume, const std::string& name, const std::string& host) {
  const std::optional<iso::Node> file = volume.Resolve(ToPath(name), true);
  if (!file) iso::Fail(iso::kFileNotFound, name + " does not exist");
  if (file->kind != iso::NodeKind::kFile) iso::Fail(iso::kAccessDenied, name + " is no file");
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    std::perror(host.c_str());
    return 1;
  }
  std::vector<char> buf(1 << 20);
  for (std::uint64_t at = 0; at < file->size;) {
    const std::size_t n = volume.Read(*file, at, buf.data(), buf.size(), name);
    if (n == 0 || ::write(fd, buf.data(), n) != ssize_t(n)) {
      std::perror(host.c_str());
      ::close(fd);
      return 1;
    }
    at += n;
  }
  return ::close(fd) == 0 ? 0 : 1;
}

int Iso(const std::vector<std::string>& args) {
  const char* usage = "usage: iso IMAGE ls [DIR] | get NAME HOSTFILE";
  if (args.size() < 2) return hvtool::UsageError(usage);
  const std::string& op = args[1];
  const std::size_t operands = args.size() - 2;
  if (!((op == "ls" && operands <= 1) || (op == "get" && operands == 2))) return hvtool::UsageError(usage);
  int status = 1;
  try {
    iso::Volume volume(args[0]);
    status = op == "ls" ? Ls(volume, operands ? args[2] : "") : Get(volume, args[2], args[3]);
    for (const std::string& p : volume.Problems()) std::fprintf(stderr, "hvtool iso: warning: %s\n", p.c_str());
  } catch (const iso::Error& e) {
    std::fprintf(stderr, "hvtool iso: %s\n", e.what());
    return 1;
  }
  return status;
}

HVTOOL_COMMAND("iso", "IMAGE ls [DIR] | get NAME HOSTFILE", Iso);

}  // namespace
