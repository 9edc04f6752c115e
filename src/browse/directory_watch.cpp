#include "browse/directory_watch.h"

#include "platform/bios/int13.h"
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
  std::map<int, std::vector<std::string>> floppies;
  for (const std::string& dir : dosDirs) {
    if (dir.size() < 2) continue;
    if (const dos::Drive* drive = sys.Drives().FindLetter(dir[0]); drive && drive->FloppyUnit() >= 0) {
      floppies[drive->FloppyUnit()].push_back(dir);
      continue;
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
  // A floppy watched anew starts from its present stamp.
  std::map<int, std::uint64_t> stamps;
  for (const auto& [unit, dirs] : floppies) {
    auto seen = stamps_.find(unit);
    stamps[unit] = seen != stamps_.end() ? seen->second : bios::Unit(unit).Poll();
  }
  floppyDirs_ = std::move(floppies);
  stamps_ = std::move(stamps);
}

void TDirectoryWatch::Poll() {
  for (auto& [unit, stamp] : stamps_) {
    const std::uint64_t now = bios::Unit(unit).Poll();
    if (now == stamp) continue;
    stamp = now;
    for (const std::string& dir : floppyDirs_[unit]) Changed(dir);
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
