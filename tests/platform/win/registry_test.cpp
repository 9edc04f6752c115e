/*
 * Exercises a registry of file classes: a key tree kept in a file and merged with keys that the
 * desktop supplies. The Reg calls act on the ScopedClassStore alive at the time, so a test
 * imitates a restart by letting one store go and opening another on the same file. The desktop is
 * a pair of functions, one for a fingerprint and one for the keys, and counting calls of the
 * second shows when the store turned to it again. Later tests damage, shorten or block the file
 * and check what is kept, rebuilt and set aside.
 */
#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "support/ends_without_blocking.h"
#include "support/no_permission_override.h"
#include "support/temp_dir.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

// A class store in a temp file, with a desktop whose keys and fingerprint
// the test sets.
class RegistryTest : public ::testing::Test {
 protected:
  // Both functions read the fixture's members when called, so a test changes the desktop by
  // assigning to them before it opens the next store.
  ClassSeed Seed() {
    return {[this] { return fingerprint_; }, [this] {
              ++seedReads_;
              return desktop_;
            }};
  }
  std::string File() const { return dir_ / "config/classes.reg"; }
  std::string Value(const std::string& path) {
    std::string v;
    return RegQueryValue(HKEY_CLASSES_ROOT, path, v) == ERROR_SUCCESS ? v : "<none>";
  }
  std::vector<std::string> Subkeys(HKEY key) {
    std::vector<std::string> names;
    std::string name;
    for (unsigned i = 0; RegEnumKey(key, i, name) == ERROR_SUCCESS; ++i) names.push_back(name);
    // The loop stops at any error, so the index just past the last name is asked once more to make
    // sure that the reason was the end of the list.
    EXPECT_EQ(RegEnumKey(key, unsigned(names.size()), name), ERROR_NO_MORE_ITEMS);
    return names;
  }

  hvtest::TempDir dir_;
  std::string fingerprint_ = "desktop 1";
  std::vector<SeedKey> desktop_;
  int seedReads_ = 0;
};

TEST_F(RegistryTest, KeysAreCreatedSetQueriedEnumeratedInOrderAndDeletedWithTheirSubtree) {
  ScopedClassStore store(File(), Seed());
  HKEY txt = 0;
  // Creating the deep key also creates .txt, shell and open on the way, which is why .txt is
  // listed below and reads empty.
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ".txt\\shell\\open\\command", txt), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(txt, "", REG_SZ, "notepad.exe %1"), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(txt), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "txtfile", REG_SZ, "Text File"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Zfile", REG_SZ, "Z"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "afile", REG_SZ, "A"), ERROR_SUCCESS);
  // A type other than REG_SZ is refused before the key is made: x must be absent from the list
  // below.
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "x", 3, "binary"), ERROR_INVALID_PARAMETER);

  EXPECT_EQ(Value(".TXT\\Shell\\open\\COMMAND"), "notepad.exe %1") << "names compare without regard to case";
  EXPECT_EQ(Value(".txt"), "") << "a key whose value was never set reads empty";
  EXPECT_EQ(Value(".doc"), "<none>");
  // The order ignores case. By bytes, Zfile would come before afile.
  EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{".txt", "afile", "txtfile", "Zfile"}));

  // These handles are opened before the delete, so that the checks after it can show what becomes
  // of a handle whose key went with its parent.
  HKEY open = 0, shell = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".txt\\shell", shell), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKey(shell, "open", open), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".txt\\\\shell", txt), ERROR_BADKEY) << "an empty name is no key";
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ".TXT"), ERROR_SUCCESS);
  EXPECT_EQ(Value(".txt\\shell\\open\\command"), "<none>");
  std::string v;
  EXPECT_EQ(RegQueryValue(open, "command", v), ERROR_BADKEY) << "handles on deleted keys stop working";
  EXPECT_EQ(RegCloseKey(open), ERROR_BADKEY);
  // An empty path names the key of the handle itself, here the root.
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ""), ERROR_BADKEY) << "the root stays";
  EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{"afile", "txtfile", "Zfile"}));
}

TEST_F(RegistryTest, TheTreeIsKeptAcrossOpensAndTheDesktopIsReadOnlyWhenItChanged) {
  desktop_ = {{"editor", "Editor"}, {"editor\\shell\\open\\command", "gedit %1"}, {".txt", "editor"}, {".log", "editor"}};
  {
    ScopedClassStore store(File(), Seed());
    EXPECT_EQ(seedReads_, 1);
    EXPECT_EQ(Value(".txt"), "editor");
    // The user's own choices: another program for .txt, none for .log, a new .md.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "mine"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ".log"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".md\\shell\\open\\command", REG_SZ, "C:\\bin\\md view %1"), ERROR_SUCCESS);
  }
  {
    ScopedClassStore store(File(), Seed());
    EXPECT_EQ(seedReads_, 1) << "an unchanged desktop is not read again";
    EXPECT_EQ(Value(".txt"), "mine");
    EXPECT_EQ(Value(".md\\shell\\open\\command"), "C:\\bin\\md view %1");
    // The user deleted .log, yet it still counts as known, because the store remembers what the
    // desktop has offered. That memory is what keeps the key from coming back later.
    EXPECT_TRUE(store->Known(".LOG")) << "offered by the desktop";
    EXPECT_TRUE(store->Known(".md")) << "made by the user";
    EXPECT_FALSE(store->Known(".png"));
  }
  // An application installed later adds its keys; the user's stay as they are.
  fingerprint_ = "desktop 2";
  desktop_.push_back({"viewer", "Viewer"});
  desktop_.push_back({".png", "viewer"});
  // The user made .md only on the way to its command key, so it has no value of its own. The
  // desktop's new class must not fill that gap.
  desktop_.push_back({".md", "viewer"});
  ScopedClassStore store(File(), Seed());
  // The fingerprint has changed, so the desktop is read a second time. Its list still offers .txt
  // and .log, and neither may undo the user's choice.
  EXPECT_EQ(seedReads_, 2);
  EXPECT_EQ(Value(".txt"), "mine");
  EXPECT_EQ(Value(".log"), "<none>") << "what the user took away stays away";
  EXPECT_EQ(Value(".png"), "viewer");
  EXPECT_EQ(Value(".md"), "") << "the user's .md key is not given the desktop's class";
  EXPECT_EQ(Value("viewer"), "Viewer");
}

TEST_F(RegistryTest, EscapedValuesReadBackWhole) {
  const std::string awkward = "value with\ttab, newline\n and 100% %1 %41 %";
  {
    ScopedClassStore store(File(), Seed());
    RegSetValue(HKEY_CLASSES_ROOT, "mine", REG_SZ, awkward);
    // A percent sign is escaped where two hex digits follow it. %41 would read back as the letter
    // A and so becomes %2541, while %1 and the last % stay as they are.
    EXPECT_NE(hvtest::ReadFile(File()).find("and 100% %1 %2541 %\t"), std::string::npos) << "a %1 stays readable";
  }
  ScopedClassStore store(File(), Seed());
  EXPECT_FALSE(store->WasDamaged());
  EXPECT_EQ(Value("mine"), awkward);
}

// Damage costs the entries it touched and nothing else: the user's own
// choices elsewhere stay, the damaged lines are kept beside the file, a
// damaged key the desktop has comes back from the desktop, and the file is
// whole again afterwards.
TEST_F(RegistryTest, DamageCostsOnlyTheEntriesItTouched) {
  desktop_ = {{"editor", "Editor"}, {".txt", "editor"}, {".log", "editor"}};
  std::string earlier, good;
  {
    ScopedClassStore store(File(), Seed());
    RegSetValue(HKEY_CLASSES_ROOT, "mine", REG_SZ, "my own program %1");
    // The file is read while the store is still open, so a change has to be on disk by the time
    // its call returns. This earlier state is a complete file of its own and is appended to the
    // good one in a case below.
    earlier = hvtest::ReadFile(File());
    // The user's choices: another class for .txt, none for .log.
    RegSetValue(HKEY_CLASSES_ROOT, ".txt", REG_SZ, "mine");
    RegDeleteKey(HKEY_CLASSES_ROOT, ".log");
    good = hvtest::ReadFile(File());
  }
  // The line of the good file holding `text`, with that text's first byte
  // changed to `to`, and the good file with that line so changed.
  const auto damagedLine = [&](const std::string& text, char to) {
    // For text in the first line rfind finds no newline and gives npos, and adding 1 wraps to 0,
    // the start of the file. CLASSES in the header is at 9, so from is 0 and byte 9 of the line is
    // changed.
    const std::size_t at = good.find(text), from = good.rfind('\n', at) + 1;
    std::string line = good.substr(from, good.find('\n', at) + 1 - from);
    line[at - from] = to;
    return line;
  };
  // Takes the first occurrence, as damagedLine does, so the damaged file and the line expected
  // beside it change the same byte.
  const auto damagedFile = [&](const std::string& text, char to) {
    std::string t = good;
    t[t.find(text)] = to;
    return t;
  };
  using Values = std::vector<std::pair<std::string, std::string>>;
  const Values allKept = {{".txt", "mine"}, {".log", "<none>"}, {"editor", "Editor"}, {"mine", "my own program %1"}};
  // What is left when the file gives nothing: the desktop's classes as offered, with the user's
  // changes and the key mine lost.
  const Values rebuilt = {{".txt", "editor"}, {".log", "editor"}, {"editor", "Editor"}, {"mine", "<none>"}};
  // Ends inside the value of mine, so the last line has no newline; the copy set aside is expected
  // to have one added.
  const std::string cutAt = good.substr(0, good.find("own program"));
  const struct {
    const char* what;
    std::string text;
    std::string setAside;  // what the file beside it holds
    // The number of entries reported as lost, which is not the number of lines set aside. A file
    // that lacks only its end line is set aside whole but counts 0, while lines after the end line
    // count one each.
    std::size_t entries;
    Values values;
  } cases[] = {
      // The desktop's entry comes back from the desktop; the user's is gone.
      {"a changed byte in a desktop entry", damagedFile("Editor", 'X'), damagedLine("Editor", 'X'), 1, allKept},
      {"a changed byte in the user's entry", damagedFile("own program", 'O'), damagedLine("own program", 'O'), 1,
       {{".txt", "mine"}, {".log", "<none>"}, {"editor", "Editor"}, {"mine", "<none>"}}},
      {"a changed byte in the header", damagedFile("CLASSES", 'c'), damagedLine("CLASSES", 'c'), 1, allKept},
      {"cut inside its last entry", cutAt, cutAt.substr(cutAt.rfind('\n') + 1) + "\n", 1,
       {{".txt", "mine"}, {".log", "<none>"}, {"editor", "Editor"}, {"mine", "<none>"}}},
      {"cut before its end line", good.substr(0, good.rfind("E\t")), good.substr(0, good.rfind("E\t")), 0, allKept},
      {"lines after its end line", good + earlier, earlier, [&] {
         return std::size_t(std::count(earlier.begin(), earlier.end(), '\n'));
       }(), allKept},
      {"not a store at all", std::string("\x7f" "ELF\x02\x01\x01", 7), std::string("\x7f" "ELF\x02\x01\x01\n", 8), 1,
       rebuilt},
      {"empty", "", "", 0, rebuilt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes what the row before set aside; otherwise the check for exactly two files would fail
    // from the second row on.
    for (const auto& e : fs::directory_iterator(dir_ / "config"))
      if (e.path().filename() != "classes.reg") fs::remove(e.path());
    hvtest::TempDir::WriteTo(File(), c.text);
    {
      ScopedClassStore store(File(), Seed());
      ASSERT_TRUE(store->WasDamaged());
      const std::optional<ClassStore::Damage> damage = store->TakeDamage();
      ASSERT_TRUE(damage);
      EXPECT_FALSE(store->TakeDamage()) << "told once";
      EXPECT_EQ(damage->entries, c.entries);
      // A search from the end limited to position 0 can match only at the start, so this tests for
      // a prefix.
      EXPECT_EQ(damage->setAside.rfind(File() + ".damaged-", 0), 0u) << damage->setAside;
      EXPECT_EQ(hvtest::ReadFile(damage->setAside), c.setAside);
      EXPECT_EQ(hvtest::SortedNames(dir_ / "config").size(), 2u) << "the file and what was set aside";
      for (const auto& [path, value] : c.values) EXPECT_EQ(Value(path), value) << path;
    }
    // The first store is gone by now, so these values come from the file it wrote after the
    // damage.
    ScopedClassStore again(File(), Seed());
    EXPECT_FALSE(again->WasDamaged()) << "the file is whole again";
    for (const auto& [path, value] : c.values) EXPECT_EQ(Value(path), value) << path;
  }
}

// Files written before the lines carried their own checks are read as they
// are, and written anew in the current form.
TEST_F(RegistryTest, FilesOfTheOlderFormStillRead) {
  const std::string old =
      "HOLMVALE CLASSES 1\nF\tdesktop 1\nS\t.txt\nS\teditor\nS\tmine\nV\t.txt\tmine\nV\teditor\tEditor\n"
      "V\tmine\tgedit %1\nE\t7\t11a805a4908f5f17\n";
  desktop_ = {{"editor", "Editor"}, {".txt", "editor"}};
  // The second text stops after the g of gedit. What remains, V, mine and g, still looks like a
  // full line, so a reader that did not notice the missing rest would give mine the value g.
  for (const std::string& text : {old, old.substr(0, old.find("edit %1"))}) {
    const bool cut = text.size() < old.size();
    SCOPED_TRACE(cut ? "cut" : "whole");
    hvtest::TempDir::WriteTo(File(), text);
    {
      ScopedClassStore store(File(), Seed());
      EXPECT_EQ(store->WasDamaged(), cut);
      EXPECT_EQ(seedReads_, int(cut)) << "the desktop is read again only after damage";
      EXPECT_EQ(Value(".txt"), "mine");
      EXPECT_EQ(Value("editor"), "Editor");
      EXPECT_EQ(Value("mine"), cut ? "<none>" : "gedit %1") << "a line cut short is damage";
    }
    EXPECT_EQ(hvtest::ReadFile(File()).rfind("HOLMVALE CLASSES 2\n", 0), 0u) << "written anew";
    ScopedClassStore store(File(), Seed());
    EXPECT_FALSE(store->WasDamaged());
    // Starts the count afresh, so that the check above sees only the reads of its own pass: 0 for
    // the whole file, 1 for the cut one.
    seedReads_ = 0;
  }
}

// A fifo in the file's place is never waited on, nor replaced: the store
// works from the desktop, as for a file it cannot read.
TEST_F(RegistryTest, AFifoInTheFilesPlaceDoesNotBlockAndStays) {
  fs::create_directories(dir_ / "config");
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  desktop_ = {{".txt", "editor"}};
  // Held by pointer because the store is made inside the lambda but must live on for the calls
  // after it.
  std::unique_ptr<ScopedClassStore> store;
  EXPECT_TRUE(hvtest::EndsWithoutBlocking([&] { store = std::make_unique<ScopedClassStore>(File(), Seed()); }, File()));
  EXPECT_EQ(Value(".txt"), "editor");
  // The change cannot be saved, so the caller is told, although reading still works from the
  // desktop's keys.
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".log", REG_SZ, "editor"), ERROR_CANTWRITE);
  EXPECT_EQ(fs::status(File()).type(), fs::file_type::fifo);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverOverwritten) {
  // A header without an end line would count as damage if it were read, so WasDamaged being false
  // below shows that the contents were not looked at.
  hvtest::TempDir::WriteTo(File(), "HOLMVALE CLASSES 2\n");
  ::chmod(File().c_str(), 0);
  desktop_ = {{".txt", "editor"}};
  {
    // A privileged user could read the file despite mode 0. The override is off only within this
    // block, and the assertion stops the test if that had no effect.
    const hvtest::NoPermissionOverride asAUser;
    ASSERT_TRUE(asAUser.Applies());
    ScopedClassStore store(File(), Seed());
    EXPECT_FALSE(store->WasDamaged()) << "not read, so not found damaged";
    EXPECT_EQ(Value(".txt"), "editor");
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".log", REG_SZ, "editor"), ERROR_CANTWRITE);
  }
  ::chmod(File().c_str(), 0600);
  // Readable again, the file must hold the same bytes as before, even after the refused change.
  EXPECT_EQ(hvtest::ReadFile(File()), "HOLMVALE CLASSES 2\n");
}

}  // namespace
