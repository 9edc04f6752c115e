#include "platform/win/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ends_without_blocking.h"
#include "support/temp_dir.h"

namespace {

using namespace win;
namespace fs = std::filesystem;

// A class store in a temp file, with a desktop whose keys and fingerprint
// the test sets.
class RegistryTest : public ::testing::Test {
 protected:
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
  ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ".txt\\shell\\open\\command", txt), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(txt, "", REG_SZ, "notepad.exe %1"), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(txt), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "txtfile", REG_SZ, "Text File"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "Zfile", REG_SZ, "Z"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "afile", REG_SZ, "A"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, "x", 3, "binary"), ERROR_INVALID_PARAMETER);

  EXPECT_EQ(Value(".TXT\\Shell\\open\\COMMAND"), "notepad.exe %1") << "names compare without regard to case";
  EXPECT_EQ(Value(".txt"), "") << "a key whose value was never set reads empty";
  EXPECT_EQ(Value(".doc"), "<none>");
  EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT), (std::vector<std::string>{".txt", "afile", "txtfile", "Zfile"}));

  HKEY open = 0, shell = 0;
  ASSERT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".txt\\shell", shell), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKey(shell, "open", open), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKey(HKEY_CLASSES_ROOT, ".txt\\\\shell", txt), ERROR_BADKEY) << "an empty name is no key";
  EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ".TXT"), ERROR_SUCCESS);
  EXPECT_EQ(Value(".txt\\shell\\open\\command"), "<none>");
  std::string v;
  EXPECT_EQ(RegQueryValue(open, "command", v), ERROR_BADKEY) << "handles on deleted keys stop working";
  EXPECT_EQ(RegCloseKey(open), ERROR_BADKEY);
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
    EXPECT_TRUE(store->Known(".LOG")) << "offered by the desktop";
    EXPECT_TRUE(store->Known(".md")) << "made by the user";
    EXPECT_FALSE(store->Known(".png"));
  }
  // An application installed later adds its keys; the user's stay as they are.
  fingerprint_ = "desktop 2";
  desktop_.push_back({"viewer", "Viewer"});
  desktop_.push_back({".png", "viewer"});
  desktop_.push_back({".md", "viewer"});
  ScopedClassStore store(File(), Seed());
  EXPECT_EQ(seedReads_, 2);
  EXPECT_EQ(Value(".txt"), "mine");
  EXPECT_EQ(Value(".log"), "<none>") << "what the user took away stays away";
  EXPECT_EQ(Value(".png"), "viewer");
  EXPECT_EQ(Value(".md"), "") << "the user's .md key is not given the desktop's class";
  EXPECT_EQ(Value("viewer"), "Viewer");
}

TEST_F(RegistryTest, ADamagedOrCutFileIsSetAsideAndTheTreeRebuiltFromTheDesktop) {
  desktop_ = {{"editor", "Editor"}, {".txt", "editor"}};
  std::string good;
  {
    ScopedClassStore store(File(), Seed());
    RegSetValue(HKEY_CLASSES_ROOT, "mine", REG_SZ, "value with\ttab, newline\n and 100% %1 %41 %");
    EXPECT_EQ(Value("mine"), "value with\ttab, newline\n and 100% %1 %41 %");
    good = hvtest::ReadFile(File());
    EXPECT_NE(good.find("and 100% %1 %2541 %\n"), std::string::npos) << "a %1 stays readable in the file";
  }
  {
    ScopedClassStore store(File(), Seed());
    EXPECT_EQ(Value("mine"), "value with\ttab, newline\n and 100% %1 %41 %") << "escaped values read back whole";
  }
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"cut short", good.substr(0, good.size() / 2)},
      {"cut before its end line", good.substr(0, good.rfind("E\t"))},
      {"a changed byte", [&] {
         std::string t = good;
         t[t.find("Editor")] = 'X';
         return t;
       }()},
      {"not a store at all", std::string("\x7f" "ELF\x02\x01\x01", 7)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(dir_ / "config"))
      if (e.path().filename() != "classes.reg") fs::remove(e.path());
    hvtest::TempDir::WriteTo(File(), c.text);
    ScopedClassStore store(File(), Seed());
    EXPECT_TRUE(store->WasDamaged()) << c.what;
    EXPECT_EQ(Value(".txt"), "editor") << c.what;
    EXPECT_EQ(Value("mine"), "<none>") << c.what;
    int setAside = 0;
    for (const auto& e : fs::directory_iterator(dir_ / "config"))
      if (e.path().filename().string().rfind("classes.reg.damaged-", 0) == 0) {
        ++setAside;
        EXPECT_EQ(hvtest::ReadFile(e.path().string()), c.text) << c.what;
      }
    EXPECT_EQ(setAside, 1) << c.what;
  }
  // The rebuilt store is whole again.
  ScopedClassStore store(File(), Seed());
  EXPECT_FALSE(store->WasDamaged());
}

// A fifo in the file's place is never waited on, nor replaced: the store
// works from the desktop, as for a file it cannot read.
TEST_F(RegistryTest, AFifoInTheFilesPlaceDoesNotBlockAndStays) {
  fs::create_directories(dir_ / "config");
  ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
  desktop_ = {{".txt", "editor"}};
  std::unique_ptr<ScopedClassStore> store;
  EXPECT_TRUE(hvtest::EndsWithoutBlocking([&] { store = std::make_unique<ScopedClassStore>(File(), Seed()); }, File()));
  EXPECT_EQ(Value(".txt"), "editor");
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".log", REG_SZ, "editor"), ERROR_CANTWRITE);
  EXPECT_EQ(fs::status(File()).type(), fs::file_type::fifo);
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsNeverOverwritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  hvtest::TempDir::WriteTo(File(), "HOLMVALE CLASSES 1\n");
  ::chmod(File().c_str(), 0);
  desktop_ = {{".txt", "editor"}};
  ScopedClassStore store(File(), Seed());
  EXPECT_EQ(Value(".txt"), "editor");
  EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, ".log", REG_SZ, "editor"), ERROR_CANTWRITE);
  ::chmod(File().c_str(), 0600);
  EXPECT_EQ(hvtest::ReadFile(File()), "HOLMVALE CLASSES 1\n");
}

}  // namespace
