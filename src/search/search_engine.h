#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "search/reader_pool.h"
#include "search/text_finder.h"

// The search engine: walks a directory tree from a start directory and
// collects the full paths of the entries whose names match a DOS wildcard
// pattern, or (text search) of the matching files that hold a text.
//
// The walk is depth first in pre-order over the DOS layer: a directory's
// own matches come before anything from its subdirectories, both in the
// order the directory listing gives. It moves the process's current DOS
// directory as it goes (the start directory's parent is made current,
// subdirectories are entered and left with ".."), so a finished search
// leaves that parent current.
//
// A result reads as the drive shows names: on host drives with the host's
// case and long names, on drives whose names ignore case in lower case
// (the drive's NameRules), always with an upper-case drive letter.
//
// The walk never enters a symbolic link (a link is listed in a name search),
// never opens anything but regular files, and lists nothing on the kernel's
// virtual file systems. A directory or file that cannot be read is skipped
// and counted; only a start directory that cannot be entered or read ends
// the search with its error (EInOutError).
//
// Subclasses are the windows around it: they show the labels and the
// results and let pending messages through at the engine's fixed points,
// where a Cancel may clear `Searching`.
class TSearchEngine {
 public:
  virtual ~TSearchEngine();

  // The request, filled before the search starts.
  bool TextSearch = false;
  std::string GrepString;  // the text to find inside files (text search)
  std::string SearchName;  // the wildcard pattern names must match
  std::string StartDir;    // the tree to search
  bool IgnoreCase = true;  // text search: A..Z and a..z compare alike
  // Threads that read files of a text search, on drives that allow it;
  // 0: the walk reads every file itself.
  unsigned ReadingThreads = TReaderPool::DefaultThreads();

  // The states of one search: running (Searching, !SearchDone), stopping
  // (!Searching, !SearchDone: a Cancel is unwinding the walk) and finished
  // (SearchDone). A search that ended with an error stays running or stopping.
  bool Searching = false;
  bool SearchDone = false;

  // Runs one whole search with this start directory, pattern and text
  // (TextSearch and IgnoreCase as set), and returns when it has finished
  // or been stopped.
  void RunSearch(const std::string& StartDir, const std::string& SearchName, const std::string& GrepString);
  // Searches one directory, named relative to the current directory, and
  // its subdirectories.
  void SearchDirectory(const std::string& Name);
  // Whether the file at a DOS path holds GrepString under the case rule.
  // An empty GrepString opens nothing and gives false.
  bool FileContainsText(const std::string& Path);

  // What the last search could not read.
  int UnreadableDirectories() const { return unreadableDirs_; }
  int UnreadableFiles() const { return unreadableFiles_; }
  // The status text of a finished search: "Search Complete", and how many
  // directories and files could not be read, if any.
  std::string CompletionText() const;

 protected:
  // The window's side.
  virtual void SearchStarted() {}                                // the walk is about to start
  virtual void ShowStatus(const std::string& /*text*/) {}        // the status label
  virtual void ShowDirectory(const std::string& /*text*/) {}     // the directory label
  virtual void AddResult(const std::string& path) = 0;           // a result, in the walk's order
  virtual void ProcessMessages() {}                              // a point where a Cancel is seen
  virtual void SearchFinished(bool /*anyResult*/) {}             // the walk has ended

 private:
  struct Pending {  // a file handed to the readers, with its result line
    std::string result;
    std::shared_ptr<TReaderPool::Job> job;
  };

  void ListCurrentDirectory(bool startLevel);
  bool ContainsText(dos::FileSystem& fs, const dos::RelPath& path);
  void TakeFinished(bool wait);
  void Tally(TScanOutcome outcome);
  bool GoOnReading();

  std::unique_ptr<TTextPattern> pattern_;
  std::unique_ptr<TReaderPool> pool_;
  std::deque<Pending> pending_;
  std::vector<unsigned char> buffer_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ancestors_;  // device and inode of the open directories
  int depth_ = 0;
  int unreadableDirs_ = 0;
  int unreadableFiles_ = 0;
  bool anyResult_ = false;
  std::int64_t lastMessagesNs_ = 0;
};
