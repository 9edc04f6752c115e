#pragma once
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Watches directories for changes made by anyone (another program, a
// download ending, the program itself) and reports them once per burst.
// Directories on host drives are watched through the kernel (inotify);
// directories on floppy drives live inside a disk image, whose change stamp
// Poll compares (one stat per image, cheap enough for a one-second timer).
class TDirectoryWatch : public QObject {
  Q_OBJECT
 public:
  explicit TDirectoryWatch(QObject* parent = nullptr);

  // Changes arriving closer together than this are reported together.
  static constexpr int kSettleMs = 150;
  // A burst that goes on longer is reported anyway, once per this many milliseconds.
  static constexpr int kLongestDelayMs = 1000;

  // The DOS directories to watch from now on (as the lists spell them,
  // "C:\dir"); watching of every other directory stops.
  void Watch(const std::vector<std::string>& dosDirs);
  // Compares the change stamps of the watched floppy images.
  void Poll();

  // Once per burst: the watched directories that changed, in no order.
  std::function<void(const std::vector<std::string>& dosDirs)> OnChanged;

 private:
  void Changed(const std::string& dosDir);
  void Settled();

  QFileSystemWatcher watcher_;
  QTimer settle_;
  QElapsedTimer burst_;
  std::map<std::string, std::string> hostToDos_;               // watched host directory -> DOS directory
  std::map<int, std::vector<std::string>> floppyDirs_;          // floppy unit -> its watched DOS directories
  std::map<int, std::uint64_t> stamps_;                         // floppy unit -> change stamp last seen
  std::set<std::string> pending_;
};
