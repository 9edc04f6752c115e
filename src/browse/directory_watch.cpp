#include "browse/directory_watch.h"

#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt_strings.h"

TDirectoryWatch::TDirectoryWatch(QObject* parent) : QObject(parent) {
  settle_.setSingleShot(true);
  settle_.setInterval(kSettleMs);
  connect(&settle_, &QTimer::timeout, this, [this] { Settled(); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& host) {
    auto it = hostToDos_.find(vcl::FromQ(host));
    if (it != hostToDos_.end()) Changed(it->second);
  });
}

void TDirectoryWatch::Watch(const std::vector<std::string>& dosDirs) {
  dos::DosSystem& sys = dos::System();
  std::map<std::string, std::string> hosts;
  std::map<char, std::vector<std::string>> stamped;
  std::map<char, std::uint64_t> stamps;
  for (const std::string& dir : dosDirs) {
    if (dir.size() < 2) continue;
    if (dos::Drive* drive = sys.Drives().FindLetter(dir[0])) {
      if (const std::optional<std::uint64_t> stamp = drive->Fs().ChangeStamp()) {
        const char letter = drive->Letter();
        // A drive watched anew starts from its present stamp.
        auto seen = stamps_.find(letter);
        stamps[letter] = seen != stamps_.end() ? seen->second : *stamp;
        stamped[letter].push_back(dir);
        continue;
      }
    }
    try {
      if (const std::optional<std::string> host = sys.HostPath(dir)) hosts.emplace(*host, dir);
    } catch (const dos::EInOutError&) {
      // A drive that is not there has nothing to watch.
    }
  }
  QStringList gone, added;
  for (const auto& [host, dir] : hostToDos_)
    if (!hosts.count(host)) gone << vcl::ToQ(host);
  for (const auto& [host, dir] : hosts)
    if (!hostToDos_.count(host)) added << vcl::ToQ(host);
  if (!gone.isEmpty()) watcher_.removePaths(gone);
  if (!added.isEmpty()) watcher_.addPaths(added);
  hostToDos_ = std::move(hosts);
  stampedDirs_ = std::move(stamped);
  stamps_ = std::move(stamps);
}

void TDirectoryWatch::Poll() {
  dos::DriveTable& drives = dos::System().Drives();
  for (auto& [letter, stamp] : stamps_) {
    dos::Drive* drive = drives.FindLetter(letter);
    const std::optional<std::uint64_t> now = drive ? drive->Fs().ChangeStamp() : std::nullopt;
    if (!now || *now == stamp) continue;
    stamp = *now;
    for (const std::string& dir : stampedDirs_[letter]) Changed(dir);
  }
}

void TDirectoryWatch::Changed(const std::string& dosDir) {
  pending_.insert(dosDir);
  // Every change of a burst pushes the report back, so a file being
  // written re-reads its list once, not at every block; a burst that goes
  // on (a long download) still reports at least once a second.
  if (!settle_.isActive()) burst_.start();
  if (burst_.elapsed() < kLongestDelayMs) settle_.start();
}

void TDirectoryWatch::Settled() {
  std::vector<std::string> dirs(pending_.begin(), pending_.end());
  pending_.clear();
  if (!dirs.empty() && OnChanged) vcl::Application::Guarded([&] { OnChanged(dirs); });
}
