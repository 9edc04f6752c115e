// The browse panel keeps the columns in view true to the disk: their
// directories are watched, and a change re-reads the column as a directory
// update does (selection and scroll position kept).
#include <algorithm>

#include "browse/browse_panel.h"
#include "fileops/file_helpers.h"
#include "platform/dos/dos_system.h"

void TBrowsePanel::WatchVisibleColumns() {
  std::vector<std::string> dirs;
  for (int i = std::max(2, ScrollPos + 1); i <= std::min(LastVisible, ListCount); ++i)
    if (const TBrowseList* list = FileList(i); list && !list->isHidden() && !list->Directory().empty())
      dirs.push_back(list->Directory());
  if (dirs == watched_) return;
  watched_ = dirs;
  watch_->Watch(watched_);
}

void TBrowsePanel::PollChanges() { watch_->Poll(); }

void TBrowsePanel::RefreshVisible() {
  WatchVisibleColumns();
  DirectoriesChanged(watched_);
}

namespace {

// The nearest directory at or above dir that still exists ("C:\" at the least).
std::string ExistingDirectory(std::string dir) {
  while (dir.size() > 3 && !DirectoryExists(dir)) dir = dir.substr(0, std::max<std::size_t>(dir.rfind('\\'), 3));
  return dir;
}

}  // namespace

void TBrowsePanel::DirectoriesChanged(std::vector<std::string> dirs) {
  // A directory that went away is seen from its parent's column, which then
  // selects what is left as a click would.
  for (std::string& dir : dirs) dir = ExistingDirectory(dir);
  // Parents first: a parent's re-reading may empty the columns after it.
  std::sort(dirs.begin(), dirs.end(), [](const std::string& a, const std::string& b) {
    return PathLevel(a) != PathLevel(b) ? PathLevel(a) < PathLevel(b) : a < b;
  });
  dirs.erase(std::unique(dirs.begin(), dirs.end()), dirs.end());
  // The process's current directory may be one that went away: a re-read
  // that puts it back afterwards (Reselect) could not, and the commands
  // that rely on it would find nothing there. Its nearest existing parent
  // becomes current first.
  dos::DosSystem& sys = dos::System();
  try {
    const std::string current = sys.GetDir(0);
    if (!DirectoryExists(current)) sys.ChDir(ExistingDirectory(current));
  } catch (const dos::EInOutError&) {
  }
  for (const std::string& dir : dirs) {
    try {
      if (OnDirChanged)
        OnDirChanged(dir);
      else
        RefreshDirectory(dir);
    } catch (const dos::EInOutError&) {
      // Gone between the test and the reading: the next change shows it.
    }
  }
}
