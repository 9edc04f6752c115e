// The search engine over the DOS layer: the walk's order, masks and start
// directories, the text search, what it never opens or enters, and Cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "search/search_engine.h"
#include "support/no_permission_override.h"
#include "support/temp_dir.h"

namespace {

// Records what the engine tells its window.
class Recorder : public TSearchEngine {
 public:
  // Filled in the order the engine reports and never cleared, so each run needs a fresh Recorder.
  std::vector<std::string> results, dirs;
  // Hooks that let a test step in during a run, for example to clear Searching as a cancel would.
  std::function<void(Recorder&)> onDirectory, onMessages;
  bool finished = false, finishedWithAny = false;

  // Returns when the walk is over. An error from the start directory passes through to the caller,
  // and what was recorded up to then stays in the fields.
  std::vector<std::string> Run(const std::string& start, const std::string& pattern, const std::string& text = "",
                               bool textSearch = false) {
    TextSearch = textSearch;
    RunSearch(start, pattern, text);
    return results;
  }

 protected:
  void AddResult(const std::string& path) override { results.push_back(path); }
  void ShowDirectory(const std::string& text) override {
    // A directory such as C:\work has ":\" at index 1; a text such as "Search Complete" has it
    // nowhere, so find returns npos and the text is left out.
    if (text.find(":\\") != 1) return;  // the closing texts
    dirs.push_back(text);
    if (onDirectory) onDirectory(*this);
  }
  void ProcessMessages() override {
    if (onMessages) onMessages(*this);
  }
  void SearchFinished(bool any) override {
    finished = true;
    finishedWithAny = any;
  }
};

// The host gives directory entries in no fixed order, so tests compare sorted lists. It takes a
// copy, which leaves the caller's list in walk order for PreOrder.
std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// C:\work\a1.c gives C:\work, and C:\top.txt gives "C:" without a backslash. That two-character
// form is what ends the upward loop in PreOrder.
std::string DirOf(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

// Pre-order: every directory's results are one unbroken run, and the
// directory's own entries come before those of its subdirectories.
::testing::AssertionResult PreOrder(const std::vector<std::string>& results) {
  std::map<std::string, std::pair<std::size_t, std::size_t>> span;  // subtree -> first, last index
  for (std::size_t i = 0; i < results.size(); ++i)
    for (std::string d = DirOf(results[i]); d.size() > 2; d = DirOf(d)) {
      // Each result widens the range of each directory above it. With C:\work\a, C:\work\sub and
      // C:\work\sub\x at indexes 0 to 2, C:\work covers 0 to 2 and C:\work\sub covers 2 to 2.
      auto [it, fresh] = span.try_emplace(d, i, i);
      if (!fresh) it->second.second = i;
    }
  for (const auto& [dir, range] : span) {
    bool ownDone = false;
    for (std::size_t i = range.first; i <= range.second; ++i) {
      const std::string& r = results[i];
      // The backslash belongs to the comparison: without it C:\work2\a would pass as part of
      // C:\work.
      if (r.compare(0, dir.size() + 1, dir + "\\") != 0)
        return ::testing::AssertionFailure() << r << " breaks the run of " << dir;
      // A subdirectory's own name counts as an entry of its parent; what lies below it does not.
      // Once something from below has been seen, another direct entry breaks the order.
      const bool own = DirOf(r) == dir;
      if (own && ownDone) return ::testing::AssertionFailure() << r << " comes after a subdirectory of " << dir;
      if (!own) ownDone = true;
    }
  }
  return ::testing::AssertionSuccess();
}

// A small tree on drive C: with names chosen for the matching rules: mixed case, README with and
// without an extension, brackets, and a1 beside a22. The text holds ABC in several cases.
class SearchEngine : public ::testing::Test {
 protected:
  SearchEngine() {
    c_.WriteFile("top.txt", "top");
    c_.WriteFile("work/readme.txt", "the quick brown fox");
    c_.WriteFile("work/README", "no extension");
    c_.WriteFile("work/Notes.TXT", "Mixed Case ABC here");
    c_.WriteFile("work/a1.c", "int main() {}");
    c_.WriteFile("work/a22.c", "aBc");
    c_.WriteFile("work/sub/deep.txt", "deep text");
    c_.WriteFile("work/sub/inner/x.txt", "accented \xC3\xA9t\xC3\xA9");
    c_.WriteFile("work/[odd] dir/b.txt", "bracketed ABC");
    sys_ = std::make_unique<dos::ScopedDosSystem>(hvtest::TableWithC(c_.Path()));
  }

  // Destroyed after the DOS system below, because members go in reverse order of declaration.
  hvtest::TempDir c_;
  std::unique_ptr<dos::ScopedDosSystem> sys_;
};

TEST_F(SearchEngine, NameSearchesFindTheMatchingEntriesOfTheWholeTree) {
  // In byte order, as Sorted gives it: "N" (0x4E) comes before "[" (0x5B), which comes before the
  // small letters.
  const std::vector<std::string> txt = {"C:\\work\\Notes.TXT", "C:\\work\\[odd] dir\\b.txt", "C:\\work\\readme.txt",
                                        "C:\\work\\sub\\deep.txt", "C:\\work\\sub\\inner\\x.txt"};
  struct Case {
    const char* start;
    const char* pattern;
    std::vector<std::string> expected;
  };
  // Masks ignore case and ? stands for one character, so a?.c takes a1.c but not a22.c. The mask
  // *.* also takes names without an extension, such as the directory inner.
  const std::vector<Case> cases = {
      {"C:\\work", "*.txt", txt},
      {"C:\\work\\", "*.txt", txt},  // a trailing backslash searches the same tree
      {"C:\\[work]", "*.txt", txt},  // the bracketed form of the lists
      {"C:\\work", "a?.c", {"C:\\work\\a1.c"}},
      {"C:\\work", "a*.c", {"C:\\work\\a1.c", "C:\\work\\a22.c"}},
      {"C:\\work", "readme", {"C:\\work\\README"}},  // no extension in the pattern: none in the name
      {"C:\\work", "SUB", {"C:\\work\\sub"}},        // directories match like files
      {"C:\\work", "", {}},
      {"C:\\", "top.*", {"C:\\top.txt"}},
      {"C:\\", "*.txt", [&] {
         // The added path has to be sorted in: "C:\top.txt" comes before the "C:\work" entries.
         auto all = txt;
         all.push_back("C:\\top.txt");
         return Sorted(all);
       }()},
      {"C:\\work\\sub", "*.*", {"C:\\work\\sub\\deep.txt", "C:\\work\\sub\\inner", "C:\\work\\sub\\inner\\x.txt"}},
  };
  for (const Case& c : cases) {
    Recorder r;
    const std::vector<std::string> found = r.Run(c.start, c.pattern);
    EXPECT_EQ(Sorted(found), c.expected) << c.start << " " << c.pattern;
    EXPECT_TRUE(PreOrder(found)) << c.start << " " << c.pattern;
    EXPECT_TRUE(r.SearchDone && r.finished);
    EXPECT_EQ(r.finishedWithAny, !c.expected.empty());
  }
}

TEST_F(SearchEngine, TheWalkVisitsEveryDirectoryInPreOrderAndLeavesTheParentCurrent) {
  Recorder r;
  // The tree below C:\work has 11 entries, counting files and directories.
  EXPECT_TRUE(r.Run("C:\\work", "*.*").size() > 8);
  EXPECT_TRUE(PreOrder(r.results));
  // An empty pattern finds nothing but still walks the whole tree.
  Recorder empty;
  EXPECT_TRUE(empty.Run("C:\\work", "").empty());
  // The start directory is reported twice, each of the others once.
  EXPECT_EQ(Sorted(empty.dirs), Sorted(std::vector<std::string>{"C:\\work", "C:\\work", "C:\\work\\[odd] dir",
                                                                "C:\\work\\sub", "C:\\work\\sub\\inner"}));
  // The current directory ends up as the parent of the start directory. The relative search below
  // depends on it, since "work" is looked up from C:\.
  EXPECT_EQ(dos::GetDir(), "C:\\");
  // A relative start directory is found from the current directory.
  Recorder relative;
  EXPECT_EQ(Sorted(relative.Run("work", "*.c")), Sorted({"C:\\work\\a1.c", "C:\\work\\a22.c"}));
}

TEST_F(SearchEngine, AStartDirectoryThatCannotBeEnteredEndsTheSearchWithItsError) {
  Recorder r;
  try {
    r.Run("C:\\nowhere", "*.*");
    ADD_FAILURE() << "no error";
  } catch (const dos::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, dos::dePathNotFound);
  }
  // The error leaves RunSearch before its normal ending, so the flags stay as they were at the
  // start: still searching, not done, and SearchFinished not called.
  EXPECT_TRUE(r.Searching);
  EXPECT_FALSE(r.SearchDone);
  EXPECT_FALSE(r.finished);
}

TEST_F(SearchEngine, TextSearchesFollowTheCaseRuleAndSearchEveryByte) {
  // The text begins 3 bytes before the end of the first block, so "nee" is read with one block and
  // "dle" with the next.
  const std::string seam = std::string(kSearchBlock - 3, 'x') + "needle" + std::string(100, 'y');
  c_.WriteFile("text/seam.dat", seam);
  // The explicit length of 7 keeps the zero bytes, which would otherwise end the string. The text
  // after them must still be found.
  c_.WriteFile("text/binary.bin", std::string("\x89PNG\0\0\0", 7) + "needle");
  c_.WriteFile("text/empty.txt", "");
  c_.WriteFile("text/upper.txt", "NEEDLE ABC");
  c_.WriteFile("text/accent.txt", "caf\xC3\x89");  // É
  struct Case {
    std::string text;
    bool ignoreCase;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"needle", false, {"C:\\text\\binary.bin", "C:\\text\\seam.dat"}},
      {"needle", true, {"C:\\text\\binary.bin", "C:\\text\\seam.dat", "C:\\text\\upper.txt"}},
      {"xxxneedleyyy", false, {"C:\\text\\seam.dat"}},  // across the seam of two blocks
      {"abc", true, {"C:\\text\\upper.txt"}},
      {"Abc", false, {}},
      {"caf\xC3\x89", true, {"C:\\text\\accent.txt"}},
      {"CAF\xC3\xA9", true, {}},  // é and É are not letters A to Z: they must match exactly
      {"", true, {}},
  };
  // The number of reading threads must not change the outcome, so each case runs with both
  // settings.
  for (unsigned threads : {0u, 4u}) {
    for (const Case& c : cases) {
      Recorder r;
      r.IgnoreCase = c.ignoreCase;
      r.ReadingThreads = threads;
      EXPECT_EQ(Sorted(r.Run("C:\\text", "*.*", c.text, true)), c.expected) << c.text << " threads " << threads;
      // The empty file is read without a match; it does not count as unreadable.
      EXPECT_EQ(r.UnreadableFiles(), 0);
    }
  }
}

// Files are read in blocks of kSearchBlock bytes; a text is found wherever
// it lies against the seam between the first two, down to one byte on
// either side, and a text cut short by the seam is not found.
TEST_F(SearchEngine, ATextIsFoundWhereverItLiesAgainstABlockSeam) {
  const std::string needle = "needle";
  const struct {
    const char* name;
    std::size_t at;  // where the text begins
    std::string text;
    bool found;
  } files[] = {
      {"before.dat", kSearchBlock - needle.size(), needle, true},           // ends at the seam
      {"lastpast.dat", kSearchBlock - needle.size() + 1, needle, true},     // only its last byte after it
      {"firstbefore.dat", kSearchBlock - 1, needle, true},                  // only its first byte before it
      {"after.dat", kSearchBlock, needle, true},                            // begins at the seam
      {"cut.dat", kSearchBlock - needle.size() + 1, "needlX", false},       // the seam's far side differs
      {"secondseam.dat", 2 * kSearchBlock - needle.size() + 1, needle, true},
  };
  for (const auto& f : files) {
    // The text replaces as many bytes as it has, so each file stays three blocks long and the
    // seams stay where they are.
    std::string bytes(3 * kSearchBlock, 'x');
    bytes.replace(f.at, f.text.size(), f.text);
    c_.WriteFile(std::string("seams/") + f.name, bytes);
  }
  for (const bool ignoreCase : {false, true})
    for (const unsigned threads : {0u, 4u}) {
      Recorder r;
      r.IgnoreCase = ignoreCase;
      r.ReadingThreads = threads;
      // The search that ignores case uses a mixed spelling, so a comparison of exact bytes would
      // find nothing.
      const std::vector<std::string> found = r.Run("C:\\seams", "*.*", ignoreCase ? "NeEdLe" : needle, true);
      // Counting, instead of just looking for the name, also catches a file listed twice because
      // its text touches two blocks.
      for (const auto& f : files)
        EXPECT_EQ(std::count(found.begin(), found.end(), std::string("C:\\seams\\") + f.name), f.found ? 1 : 0)
            << f.name << (ignoreCase ? " ignoring case" : "") << " threads " << threads;
    }
}

TEST_F(SearchEngine, TextResultsComeInTheWalksOrder) {
  // 180 files in six directories, of which 120 hold the text: those whose number is not a multiple
  // of 3.
  for (int d = 0; d < 6; ++d)
    for (int f = 0; f < 30; ++f)
      c_.WriteFile("many/d" + std::to_string(d) + "/s/f" + std::to_string(f) + ".txt", f % 3 ? "hit" : "miss");
  // A search by name gives the walk's order. Filtered to the files with the text, it is the exact
  // list expected from the text search, however many readers finish out of turn.
  Recorder names;
  names.Run("C:\\many", "*.txt");
  std::vector<std::string> hits;
  for (const std::string& n : names.results) {
    // The last "f" in the path begins the file name, as ".txt" has none, and stoi stops at the
    // dot: f13.txt gives 13, and 13 % 3 = 1 makes it a hit.
    const int f = std::stoi(n.substr(n.find_last_of('f') + 1));
    if (f % 3) hits.push_back(n);
  }
  for (unsigned threads : {0u, 1u, 8u}) {
    Recorder r;
    r.ReadingThreads = threads;
    // Compared without sorting, because the order itself is under test.
    EXPECT_EQ(r.Run("C:\\many", "*.txt", "hit", true), hits) << threads;
  }
}

TEST_F(SearchEngine, LinksFifosAndUnreadableEntriesNeitherHangNorStopTheWalk) {
  c_.WriteFile("odd/a.txt", "ABC");
  // Opening a pipe that has no writer would block for good, so the text search must pass it by. It
  // is not counted as unreadable either.
  ASSERT_EQ(::mkfifo((c_ / "odd/pipe.txt").c_str(), 0644), 0);
  // Leads back to its own directory; a walk that followed it would go round in circles. The next
  // link climbs out above the directory that serves as C:\.
  ASSERT_EQ(::symlink(".", (c_ / "odd/loop").c_str()), 0);
  ASSERT_EQ(::symlink("../..", (c_ / "odd/up").c_str()), 0);
  ASSERT_EQ(::symlink("a.txt", (c_ / "odd/link.txt").c_str()), 0);
  c_.WriteFile("odd/locked/hidden.txt", "ABC");
  c_.WriteFile("odd/closed.txt", "ABC");
  // Taken away after the files are written, since nothing could be created in the directory
  // afterwards.
  ASSERT_EQ(::chmod((c_ / "odd/locked").c_str(), 0), 0);
  ASSERT_EQ(::chmod((c_ / "odd/closed.txt").c_str(), 0), 0);
  // Root reads files whatever their permission bits say, which would make the two chmod calls
  // pointless. While this object lives, they must count for this process too.
  const hvtest::NoPermissionOverride asAUser;
  ASSERT_TRUE(asAUser.Applies());

  Recorder names;
  // The links to directories are listed as entries, but nothing below them appears: they are
  // matched and not entered.
  EXPECT_EQ(Sorted(names.Run("C:\\odd", "*")),
            Sorted({"C:\\odd\\a.txt", "C:\\odd\\pipe.txt", "C:\\odd\\loop", "C:\\odd\\up", "C:\\odd\\link.txt",
                    "C:\\odd\\locked", "C:\\odd\\closed.txt"}));
  EXPECT_EQ(names.UnreadableDirectories(), 1);
  EXPECT_EQ(names.CompletionText(), "Search Complete; 1 directory could not be read");

  for (unsigned threads : {0u, 4u}) {
    Recorder text;
    text.ReadingThreads = threads;
    // A link to a regular file is read like the file itself, so the same text is found under both
    // names.
    EXPECT_EQ(Sorted(text.Run("C:\\odd", "*.txt", "abc", true)), Sorted({"C:\\odd\\a.txt", "C:\\odd\\link.txt"}));
    EXPECT_EQ(text.CompletionText(), "Search Complete; 1 directory and 1 file could not be read");
    // An empty text opens nothing, so nothing is unreadable.
    Recorder empty;
    empty.ReadingThreads = threads;
    EXPECT_TRUE(empty.Run("C:\\odd", "*.txt", "", true).empty());
    EXPECT_EQ(empty.UnreadableFiles(), 0);
  }
}

TEST_F(SearchEngine, NamesThatAreNotDosPathsNeverLeadOutOfTheTree) {
  // Host names may hold backslashes and colons; each stays one component of
  // its DOS path (escaped), so the directory named ..\outside is searched as
  // the directory inside the tree it is, and outside/o.txt is never reached.
  c_.WriteFile("outside/o.txt", "secret ABC");
  c_.WriteFile("hostile/..\\outside/o.txt", "nothing");
  c_.WriteFile("hostile/..\\outside\\o.txt", "nothing");
  c_.WriteFile("hostile/100% [x].txt", "ABC");
  c_.WriteFile("hostile/bad\xFF\xFE.txt", "ABC");
  c_.WriteFile("hostile/D:x.txt", "ABC");
  for (unsigned threads : {0u, 4u}) {
    Recorder text;
    text.ReadingThreads = threads;
    // The colon in a host name comes back as |3A, its ASCII code, so that D:x.txt cannot be taken
    // for a path on drive D:.
    const auto found = text.Run("C:\\hostile", "*.txt", "abc", true);
    EXPECT_EQ(Sorted(found), Sorted({"C:\\hostile\\100% [x].txt", "C:\\hostile\\bad\xFF\xFE.txt",
                                     "C:\\hostile\\D|3Ax.txt"}));
    // No failures counted: the oddly named entries were entered and read, not passed over as
    // errors.
    EXPECT_EQ(text.UnreadableDirectories(), 0);
    EXPECT_EQ(text.UnreadableFiles(), 0);
    EXPECT_EQ(dos::GetDir(), "C:\\");
  }
}

TEST(SearchKernelFileSystems, TheKernelsVirtualFileSystemsAreNotEntered) {
  dos::DriveTable t = hvtest::TableWithC("/");
  dos::ScopedDosSystem sys(std::move(t));
  // Drive numbers count from A as 0, so 2 is C:, which here is the root of the host.
  if (!sys->Drives().Find(2)->Fs().ListForWalk({"proc"}).kernelFileSystem) GTEST_SKIP() << "no /proc here";
  Recorder r;
  // Even as the start directory itself it yields nothing, by text or by name, and it is not
  // counted as unreadable.
  EXPECT_TRUE(r.Run("C:\\proc", "*", "x", true).empty());
  EXPECT_TRUE(r.Run("C:\\proc", "*").empty());
  EXPECT_EQ(r.UnreadableDirectories(), 0);
}

TEST_F(SearchEngine, CancelEndsTheWalkAfterTheDirectoryBeingEntered) {
  Recorder r;
  // Clears the flag while the directory is being entered, at a known point in the walk. Whether
  // [odd] dir was visited before depends on the host's order, so the checks leave it out.
  r.onDirectory = [](Recorder& self) {
    if (self.dirs.back() == "C:\\work\\sub") self.Searching = false;
  };
  r.Run("C:\\work", "*.txt");
  EXPECT_EQ(r.dirs.back(), "C:\\work\\sub") << "no further directory is entered";
  // The directory being entered is still listed in full; its subdirectory inner is not entered any
  // more.
  EXPECT_NE(std::find(r.results.begin(), r.results.end(), "C:\\work\\sub\\deep.txt"), r.results.end());
  EXPECT_EQ(std::find(r.results.begin(), r.results.end(), "C:\\work\\sub\\inner\\x.txt"), r.results.end());
  EXPECT_FALSE(r.Searching);
  EXPECT_TRUE(r.SearchDone && r.finished);
  EXPECT_EQ(dos::GetDir(), "C:\\") << "the walk has unwound";
}

TEST_F(SearchEngine, CancelStopsInsideALargeFile) {
  // 4 GB without data blocks; the text is at its very end, so a search
  // that read it through would list it.
  const std::string big = c_.WriteFile("large/big.dat", "");
  const off_t size = off_t(4) << 30;
  ASSERT_EQ(::truncate(big.c_str(), size), 0);
  {
    // Opened for update, since "wb" would cut the file back to zero length and lose the hole made
    // by truncate.
    FILE* f = std::fopen(big.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fseek(f, long(size), SEEK_SET);
    std::fputs("needle", f);
    std::fclose(f);
  }
  for (unsigned threads : {0u, 2u}) {
    Recorder r;
    r.ReadingThreads = threads;
    // Counted afresh for each thread setting, so the cancel comes at the same call in both.
    int messages = 0;
    r.onMessages = [&](Recorder& self) {
      if (++messages == 3) self.Searching = false;  // the first two come before the walk reads
    };
    // An empty result shows that the flag is looked at between blocks: were it checked only
    // between files, the text at the end would have been found.
    EXPECT_TRUE(r.Run("C:\\large", "*.*", "needle", true).empty()) << threads;
    EXPECT_TRUE(r.SearchDone);
  }
}

TEST(SearchFloppy, ResultsOnAFatDriveAreLowerCaseAndTextIsFound) {
  hvtest::TempDir d;
  // The image lies in the directory that also serves as drive C:.
  const std::string image = d / "floppy.img";
  ASSERT_TRUE(hvtest::MakeImage(image, 1440));
  dos::DriveTable t = hvtest::TableWithC(d.Path());
  t.Add({'A', dos::DriveKind::Floppy, "", 4, image, false});
  dos::ScopedDosSystem sys(std::move(t));
  sys->MkDir("A:\\WORK");
  // Names are written in capitals, as FAT keeps them, and are expected back in small letters.
  // DATA.BIN puts its text after 70000 other bytes, so the search has to read far into the file.
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"A:\\WORK\\README.TXT", "hello floppy"}, {"A:\\WORK\\DATA.BIN", std::string(70000, 'z') + "Hello"},
           {"A:\\TOP.TXT", "nothing"}}) {
    auto f = sys->Open(name, dos::OpenMode::Create);
    f->Write(text.data(), text.size());
    // Closed before the search starts, so that it reads finished files.
    f->Close();
  }
  Recorder names;
  EXPECT_EQ(Sorted(names.Run("A:\\", "*.TxT")), Sorted({"A:\\top.txt", "A:\\work\\readme.txt"}));
  EXPECT_EQ(names.dirs.front(), "A:\\");
  Recorder text;
  // The drive letter typed small comes back as a capital, while the rest of the path is in small
  // letters.
  EXPECT_EQ(Sorted(text.Run("a:\\work", "*.*", "HELLO", true)), Sorted({"A:\\work\\data.bin", "A:\\work\\readme.txt"}));
  // The search made A: the current drive and left it at the parent of the start directory, as on
  // C:.
  EXPECT_EQ(sys->GetDir(), "A:\\");
}

}  // namespace
