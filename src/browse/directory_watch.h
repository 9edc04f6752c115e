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
// directories on drives the kernel cannot watch (a floppy's disk image) are
// compared by their drive's change stamp in Poll (one stat per image, cheap
// enough for a one-second timer).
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
  // Compares the change stamps of the drives watched by stamp.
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
  std::map<char, std::vector<std::string>> stampedDirs_;  // drive letter -> its DOS directories watched by stamp
  std::map<char, std::uint64_t> stamps_;                  // drive letter -> change stamp last seen
  std::set<std::string> pending_;
};
