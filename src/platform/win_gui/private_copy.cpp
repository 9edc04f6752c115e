/*
 * Gives other programs host copies of DOS files and offers to carry their changes back.
 * PathOrCopyForPrograms prefers the drive's own path and otherwise has PrivateCopyFor copy the
 * file into a new directory and enter it in Copies, the record shared by the whole process. From
 * then on the file watcher drives the work: its signals reach Changed, which compares digests,
 * asks the user and calls CopyBack.
 */
#include "platform/win_gui/private_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/program_file.h"
#include "platform/dos/served_mounts.h"
#include "platform/vcl/message_box.h"
#include "platform/vcl/qt_strings.h"

namespace win {

namespace {

// A fresh directory of its own for one copy, under the private root.
std::optional<std::string> FreshDir() {
  const std::string root = dos::PrivateHandOutDir() + "/copies";
  if (!dos::MakePrivateDir(root)) return std::nullopt;
  // mkdtemp fills in the X's in place, so pattern becomes the new directory's path. With a
  // directory for each copy, READ.ME from two drives can be out at once under its own name.
  std::string pattern = root + "/XXXXXX";
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  return pattern;
}

// An empty result means the file could not be opened; an empty file still has a digest of 32
// bytes.
QByteArray Digest(const std::string& host) {
  QFile f(vcl::ToQ(host));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&f);
  return hash.result();
}

// Copies the DOS file to a new host file; false when either side fails.
bool CopyOut(const std::string& dosPath, const std::string& host) {
  // O_EXCL refuses a name that already exists, and 0600 keeps the copy to its user.
  const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  try {
    auto in = dos::System().Open(dosPath, dos::OpenMode::Read);
    char buf[65536];
    // Ends when a read returns 0; a short write counts as a failure.
    for (std::size_t n; ok && (n = in->Read(buf, sizeof buf)) > 0;) ok = ::write(fd, buf, n) == ssize_t(n);
    in->Close();
  } catch (const dos::EInOutError&) {
    ok = false;
  }
  // close stands first so that it runs even after a failure, and its own error fails the copy too.
  return ::close(fd) == 0 && ok;
}

// The copy is read before the disk's file is opened, so one that cannot be opened leaves the disk
// untouched.
void CopyBack(const std::string& host, const std::string& dosPath) {
  QFile f(vcl::ToQ(host));
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray data = f.readAll();
  try {
    auto out = dos::System().Open(dosPath, dos::OpenMode::Create);
    out->Write(data.constData(), std::size_t(data.size()));
    out->Close();
  } catch (const dos::EInOutError& e) {
    vcl::MessageDlg("Cannot write " + dosPath + " back to the disk.\n\n" + e.what(), vcl::mtError, vcl::mbOK);
  }
}

// The copies handed out this session and the watch on them.
class Copies {
 public:
  static Copies& Get() {
    static Copies copies;
    return copies;
  }
  void Watch(const std::string& host, const std::string& dosPath) {
    copies_[host] = {dosPath, Digest(host)};
    // The file for changes in place, its directory for a save by rename.
    watcher_->addPath(vcl::ToQ(host));
    watcher_->addPath(QFileInfo(vcl::ToQ(host)).absolutePath());
  }
  // Replacing the watcher drops all its paths at once, but its connections go with it, so Connect
  // must follow. The told flag stays as it is.
  void Forget() {
    copies_.clear();
    watcher_ = std::make_unique<QFileSystemWatcher>();
    Connect();
  }
  bool told = false;

 private:
  struct Copy {
    std::string dosPath;
    QByteArray digest;  // of what the disk holds (as copied, or as written back)
  };
  Copies() : watcher_(std::make_unique<QFileSystemWatcher>()) { Connect(); }
  void Connect() {
    QObject::connect(watcher_.get(), &QFileSystemWatcher::fileChanged, [this](const QString& p) { Changed(p); });
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, [this](const QString& dir) {
      for (auto& [host, copy] : copies_)
        if (QFileInfo(vcl::ToQ(host)).absolutePath() == dir) Changed(vcl::ToQ(host));
    });
  }
  // One save can signal through both the file and its directory; the digest makes the second
  // signal harmless. While a box is open, asking_ keeps another from opening over it.
  void Changed(const QString& path) {
    const auto it = copies_.find(vcl::FromQ(path));
    if (it == copies_.end() || asking_) return;
    // A save by rename puts a new file there: watch it again.
    if (!watcher_->files().contains(path) && QFileInfo::exists(path)) watcher_->addPath(path);
    const QByteArray now = Digest(it->first);
    // An empty digest means the file is gone or unreadable for now, as in the middle of a save by
    // rename; the next signal looks again.
    if (now.isEmpty() || now == it->second.digest) return;
    // Stored before the answer, so No settles this content as well: after A is saved as B and
    // refused, saving B again asks nothing, while saving A or C asks again.
    it->second.digest = now;  // asked once for each change
    asking_ = true;
    const int answer = vcl::MessageDlg("Another program changed its copy of " + it->second.dosPath +
                                           ".\n\nWrite the changed file back to the disk?",
                                       vcl::mtConfirmation, vcl::mbYes | vcl::mbNo);
    asking_ = false;
    if (answer == vcl::mrYes) CopyBack(it->first, it->second.dosPath);
  }

  std::map<std::string, Copy> copies_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  bool asking_ = false;
};

}  // namespace

std::optional<std::string> PrivateCopyFor(const std::string& dosPath, bool tellNow) {
  const std::optional<std::string> dir = FreshDir();
  if (!dir) return std::nullopt;
  // Keeps only the last part of the name: in "A:\DOCS\READ.ME" the last separator is at 7, which
  // leaves "READ.ME". The extension survives for the program that opens it.
  const std::size_t slash = dosPath.find_last_of("\\/:");
  const std::string host = *dir + "/" + (slash == std::string::npos ? dosPath : dosPath.substr(slash + 1));
  if (!CopyOut(dosPath, host)) {
    ::unlink(host.c_str());
    ::rmdir(dir->c_str());
    return std::nullopt;
  }
  Copies& copies = Copies::Get();
  copies.Watch(host, dosPath);
  if (tellNow && !copies.told) {
    // Set before the box opens, so a copy made meanwhile does not show the note again.
    copies.told = true;
    vcl::MessageDlg(dosPath.substr(0, 2) +
                        " cannot be shown to other programs here, so they get a copy of its files. "
                        "Their changes go back to the disk only when you say so.",
                    vcl::mtInformation, vcl::mbOK);
  }
  return host;
}

std::optional<std::string> PathOrCopyForPrograms(const std::string& dosPath, bool tellNow) {
  dos::DosSystem& sys = dos::System();
  if (std::optional<std::string> path = sys.PathForPrograms(dosPath)) return path;
  const std::optional<dos::DirEntry> entry = sys.Find(dosPath);
  // A missing file, a directory or a program file gets no copy.
  if (!entry || (entry->attr & dos::faDirectory) || dos::IsProgramFile(dosPath)) return std::nullopt;
  // The full name is recorded, so a later change of the current directory cannot send the write
  // back elsewhere; the note also takes the drive from its first two characters.
  return PrivateCopyFor(sys.ExpandFileName(dosPath), tellNow);
}

// Later changes to the copies handed out so far raise no question; new copies are watched as
// usual.
void ForgetPrivateCopies() { Copies::Get().Forget(); }

}  // namespace win
