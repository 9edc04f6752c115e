#include "search/search_engine.h"

#include <algorithm>
#include <chrono>

#include "fileops/file_helpers.h"
#include "platform/dos/name_rules.h"

namespace {

// Files handed to the readers ahead of the results taken back; past this
// the walk waits until half of them are taken back, so that it wakes once
// for many files rather than once for each.
constexpr std::size_t kMaxPending = 4096;
// While the walk waits for the readers, or reads a large file itself,
// pending messages are let through this often.
constexpr std::chrono::milliseconds kMessageInterval{25};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Whether a name found in a listing can be used as a DOS path relative to
// its directory: a host name may hold a backslash or start like a drive
// ("D:x"), and as a path it would then name something else, possibly
// outside the tree.
bool UsableAsRelativePath(const std::string& name) {
  return name.find_first_of("\\/") == std::string::npos && !(name.size() >= 2 && name[1] == ':') && name != "." &&
         name != "..";
}

std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

TSearchEngine::~TSearchEngine() = default;

std::string TSearchEngine::CompletionText() const {
  std::string text = "Search Complete";
  if (unreadableDirs_ == 0 && unreadableFiles_ == 0) return text;
  std::string what;
  if (unreadableDirs_ > 0) what = Counted(unreadableDirs_, "directory", "directories");
  if (unreadableFiles_ > 0) {
    if (!what.empty()) what += " and ";
    what += Counted(unreadableFiles_, "file", "files");
  }
  return text + "; " + what + " could not be read";
}

void TSearchEngine::RunSearch(const std::string& startDir, const std::string& searchName,
                              const std::string& grepString) {
  StartDir = startDir;
  SearchName = searchName;
  GrepString = grepString;
  Searching = true;
  SearchDone = false;
  unreadableDirs_ = unreadableFiles_ = 0;
  anyResult_ = false;
  depth_ = 0;
  ancestors_.clear();
  pending_.clear();

  SearchStarted();
  ShowStatus("Searching for '" + SearchName + "'...");
  ProcessMessages();
  lastMessagesNs_ = NowNs();
  ShowDirectory(StartDir);

  // C:\WORK makes C:\ current and searches WORK; C:\ makes C:\ current and
  // searches it under the empty name; C:\WORK\ searches the same as C:\WORK.
  const std::size_t cut = StartDir.find_last_of(":\\/");
  std::string parent = cut == std::string::npos ? std::string() : StartDir.substr(0, cut + 1);
  const std::string last = cut == std::string::npos ? StartDir : StartDir.substr(cut + 1);
  if (parent.size() > 3 && (parent.back() == '\\' || parent.back() == '/')) parent.pop_back();
  dos::DosSystem& sys = dos::System();
  if (!parent.empty()) sys.ChDir(parent);

  pattern_.reset();
  if (TextSearch && !GrepString.empty()) {
    pattern_ = std::make_unique<TTextPattern>(GrepString, IgnoreCase);
    if (ReadingThreads > 0 && sys.Resolve("").drive->Fs().ConcurrentReads())
      pool_ = std::make_unique<TReaderPool>(*pattern_, ReadingThreads);
  }
  try {
    SearchDirectory(last);
    TakeFinished(true);
  } catch (...) {
    pool_.reset();
    pending_.clear();
    throw;
  }
  pool_.reset();
  pending_.clear();

  ShowStatus(CompletionText());
  ShowDirectory(anyResult_ ? "Choose OK to go to selected file" : "");
  SearchFinished(anyResult_);
  SearchDone = true;
}

void TSearchEngine::SearchDirectory(const std::string& Name) {
  if (Name == "." || Name == ".." || !Searching) return;
  dos::DosSystem& sys = dos::System();
  const bool start = depth_ == 0;
  std::string name = Name;
  // A typed start directory may name a subdirectory in the bracketed form
  // the lists show ("C:\[WORK]"). Names found by the walk are real names,
  // brackets and all.
  if (start && !name.empty() && name[0] == '[' && !DirectoryExists(name)) name = StripBrackets(name);
  try {
    ShowDirectory(sys.ExpandFileName(name));
    ProcessMessages();
    lastMessagesNs_ = NowNs();
    if (!name.empty()) sys.ChDir(name);
  } catch (const dos::EInOutError&) {
    if (start) throw;
    ++unreadableDirs_;
    return;
  }
  ++depth_;
  try {
    ListCurrentDirectory(start);
  } catch (...) {
    --depth_;
    throw;
  }
  --depth_;
  if (!name.empty()) sys.ChDir("..");
}

void TSearchEngine::ListCurrentDirectory(bool startLevel) {
  dos::DosSystem& sys = dos::System();
  const dos::ResolvedPath here = sys.Resolve("");
  dos::FileSystem& fs = here.drive->Fs();
  dos::WalkListing listing;
  try {
    listing = fs.ListForWalk(here.path);
  } catch (const dos::EInOutError&) {
    if (startLevel) throw;
    ++unreadableDirs_;
    return;
  }
  if (listing.kernelFileSystem) return;
  const std::pair<std::uint64_t, std::uint64_t> id{listing.device, listing.inode};
  if (id.second != 0 && std::find(ancestors_.begin(), ancestors_.end(), id) != ancestors_.end()) return;
  ancestors_.push_back(id);

  // The result form of this directory's entries.
  const dos::NameRules rules = fs.Rules();
  dos::RelPath shown;
  shown.reserve(here.path.size());
  for (const std::string& c : here.path) shown.push_back(rules.Display(c));
  std::string prefix = dos::DosSystem::FormatPath(*here.drive, shown);
  if (!here.path.empty()) prefix += '\\';

  std::shared_ptr<dos::DirectoryFiles> dir;
  std::vector<std::shared_ptr<TReaderPool::Job>> jobs;
  for (const dos::WalkEntry& e : listing.entries) {
    if (!dos::MatchesMask(e.name, SearchName)) continue;
    if (!TextSearch) {
      AddResult(prefix + rules.Display(e.name));
      anyResult_ = true;
      continue;
    }
    // Only regular files are opened; directories, devices, fifos and sockets never.
    if (e.kind != dos::EntryKind::File || !pattern_ || !Searching) continue;
    if (pool_) {
      if (!dir) dir = fs.FilesOf(here.path);
      jobs.push_back(TReaderPool::MakeJob(dir, e.name, !e.symlink));
      pending_.push_back({prefix + rules.Display(e.name), jobs.back()});
    } else {
      dos::RelPath file = here.path;
      file.push_back(e.name);
      if (ContainsText(fs, file) && Searching) {
        AddResult(prefix + rules.Display(e.name));
        anyResult_ = true;
      }
    }
  }
  if (!jobs.empty()) {
    pool_->Submit(jobs);
    jobs.clear();
    dir.reset();  // held on by the jobs alone, not through the subdirectories' walk
    TakeFinished(false);
  }
  for (const dos::WalkEntry& e : listing.entries) {
    if (!Searching) break;
    if (e.kind != dos::EntryKind::Directory || e.symlink) continue;
    if (UsableAsRelativePath(e.name))
      SearchDirectory(e.name);
    else
      ++unreadableDirs_;  // not entered: its name is not a DOS path
  }
  ancestors_.pop_back();
}

bool TSearchEngine::FileContainsText(const std::string& Path) {
  if (GrepString.empty()) return false;
  try {
    const dos::ResolvedPath r = dos::System().Resolve(Path);
    return ContainsText(r.drive->Fs(), r.path);
  } catch (const dos::EInOutError&) {
    return false;
  }
}

bool TSearchEngine::ContainsText(dos::FileSystem& fs, const dos::RelPath& path) {
  if (GrepString.empty()) return false;
  std::unique_ptr<TTextPattern> own;
  const TTextPattern* pattern = pattern_.get();
  if (!pattern) pattern = (own = std::make_unique<TTextPattern>(GrepString, IgnoreCase)).get();
  TScanOutcome outcome = TScanOutcome::Unreadable;
  try {
    const std::unique_ptr<dos::FileStream> file = fs.Open(path, dos::OpenMode::Read);
    outcome = ScanStream(*file, *pattern, buffer_, [this] { return GoOnReading(); });
  } catch (const dos::EInOutError& e) {
    if (e.ErrorCode == dos::deFileNotFound || e.ErrorCode == dos::dePathNotFound) return false;
  }
  Tally(outcome);
  return outcome == TScanOutcome::Found;
}

bool TSearchEngine::GoOnReading() {
  const std::int64_t now = NowNs();
  if (now - lastMessagesNs_ >= std::chrono::nanoseconds(kMessageInterval).count()) {
    ProcessMessages();
    lastMessagesNs_ = NowNs();
  }
  return Searching;
}

void TSearchEngine::Tally(TScanOutcome outcome) {
  if (outcome == TScanOutcome::Unreadable) ++unreadableFiles_;
}

void TSearchEngine::TakeFinished(bool wait) {
  if (!Searching && pool_) pool_->Stop();
  // How many may stay pending once the finished ones at the front are taken.
  const std::size_t mayStay = wait ? 0 : pending_.size() >= kMaxPending ? kMaxPending / 2 : pending_.size();
  for (;;) {
    while (!pending_.empty() && pending_.front().job->outcome.load(std::memory_order_acquire) >= 0) {
      const auto outcome = TScanOutcome(pending_.front().job->outcome.load(std::memory_order_acquire));
      if (outcome == TScanOutcome::Found && Searching) {
        AddResult(pending_.front().result);
        anyResult_ = true;
      }
      Tally(outcome);
      pending_.pop_front();
    }
    if (pending_.size() <= mayStay) return;
    // The readers take files in the order they were handed in, so once the
    // file that leaves mayStay behind it is done, those before it mostly
    // are too: one wake for all of them. A large file keeps a reader busy:
    // the window stays alive meanwhile, and a Cancel stops the readers
    // inside their files.
    if (!pool_->WaitFor(*pending_[pending_.size() - mayStay - 1].job, kMessageInterval)) {
      ProcessMessages();
      lastMessagesNs_ = NowNs();
      if (!Searching) pool_->Stop();
    }
  }
}
