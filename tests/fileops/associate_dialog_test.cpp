// The Associate dialog over a class store of the test's own, and the
// newer shell's extension list.
#include "fileops/associate_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QAbstractProxyModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "fileops/extension_list.h"
#include "platform/dos/dos_system.h"
#include "platform/win/ini_change.h"
#include "platform/win/registry.h"
#include "settings/preferences.h"
#include "support/modal_script.h"
#include "support/no_permission_override.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace {

std::string Value(const std::string& path) {
  std::string v;
  return win::RegQueryValue(win::HKEY_CLASSES_ROOT, path, v) == win::ERROR_SUCCESS ? v : "<none>";
}

// ASSERT_EQ returns from this helper only, so after a failed write the calling test is marked as
// failed but runs on.
void Set(const std::string& path, const std::string& value) {
  ASSERT_EQ(win::RegSetValue(win::HKEY_CLASSES_ROOT, path, win::REG_SZ, value), win::ERROR_SUCCESS);
}

// C: on a temp tree, the Windows directory inside it, a class store with a
// few classes, and the preference record with the version flag the test
// chooses.
class AssocTest : public ::testing::Test {
 protected:
  // The member initialisers already use c_, and dlg_ is built before this body runs, so the
  // classes and Preference are in place only for what the dialog does from FormShow on.
  AssocTest() : sys_(hvtest::TableWithC(c_.Path())), store_(c_ / "classes.reg", {}) {
    env_.Set("XDG_DATA_HOME", c_ / "data");
    Set("txtfile", "Text File");
    Set("txtfile\\shell\\open\\command", "C:\\bin\\edit %1");
    Set("wordfile", "Word Document");
    Set("archive", "archive Manager");
    Set("nameless\\shell\\open\\command", "x %1");  // a class without a description
    Set(".txt", "txtfile");
    Set(".doc", "wordfile");
    previous_ = Preference;
    Preference = &prefs_;
    prefs_.NewShellVersion = false;
  }
  // The global goes back before the members are destroyed, so it does not point at a dead prefs_.
  ~AssocTest() override { Preference = previous_; }

  // Shows the dialog for an extension text (FormShow, as the modal show does).
  void Show(const std::string& ext) {
    dlg_.FileExtEdit->setText(QString::fromStdString(ext));
    dlg_.FormShow();
  }
  std::string Shown() const { return dlg_.AssocCommandCombo->currentText().toStdString(); }
  // This sets the edit text without selecting an item, as typing would, so the dialog has to match
  // the text to a class by itself.
  void Choose(const std::string& text) { dlg_.AssocCommandCombo->setEditText(QString::fromStdString(text)); }
  std::string WinDir() const { return c_ / "data/holmvale/windows"; }

  // Declaration order matters: sys_ and store_ take their paths from c_ and must follow it.
  // Destruction runs in reverse, so the dialog goes first, while the store and the drive table
  // still exist.
  hvtest::TempDir c_;
  hvtest::ScopedEnv env_;
  dos::ScopedDosSystem sys_;
  win::ScopedClassStore store_;
  TPreference prefs_;
  TPreference* previous_ = nullptr;
  TAssocDlg dlg_;
};

// The order ignores case: by byte value "archive Manager" would come after "Text File". The class
// "nameless" has a command but no description to show, so it gets no item. Item 0 is [None] and
// carries no class object, which is why ClassOfItem(0) is null.
TEST_F(AssocTest, TheComboOffersNoneFirstThenTheClassesSorted) {
  Show("txt");
  QStringList items;
  for (int i = 0; i < dlg_.AssocCommandCombo->count(); ++i) items << dlg_.AssocCommandCombo->itemText(i);
  EXPECT_EQ(items, (QStringList{"[None]", "archive Manager", "Text File", "Word Document"}));
  EXPECT_EQ(dlg_.ClassOfItem(0), nullptr);
  ASSERT_NE(dlg_.ClassOfItem(2), nullptr);
  EXPECT_EQ(dlg_.ClassOfItem(2)->ClassKey, "txtfile");
  EXPECT_EQ(dlg_.windowTitle(), "Associate");
  dlg_.FormClose();
  EXPECT_EQ(dlg_.AssocCommandCombo->count(), 0) << "the items and their class objects are released";
}

TEST_F(AssocTest, ShowsTheClassOrTheDirectCommandWithoutItsPercentOne) {
  // " .TXT " must find the same entry as "txt", so blanks, the leading dot and case do not count.
  // An extension without any entry shows an empty text, not [None].
  const struct {
    const char* ext;
    const char* shown;
  } cases[] = {{"txt", "Text File"}, {" .TXT ", "Text File"}, {"doc", "Word Document"}, {"xyz", ""}};
  for (const auto& c : cases) {
    Show(c.ext);
    EXPECT_EQ(Shown(), c.shown) << c.ext;
  }
  // .txt now has both a class from the fixture and a command of its own.
  Set(".txt\\shell\\open\\command", "C:\\bin\\notepad.exe %1");
  Show("txt");
  EXPECT_EQ(Shown(), "C:\\bin\\notepad.exe") << "a direct command wins over the class";
  // Typing into the extension clears what was shown, then shows the new one.
  QTest::keyClick(dlg_.FileExtEdit, Qt::Key_Backspace);
  EXPECT_EQ(dlg_.FileExtEdit->text(), "tx");
  EXPECT_EQ(Shown(), "");
  // The text is "txt" again, so the lookup runs anew and finds the direct command.
  QTest::keyClicks(dlg_.FileExtEdit, "t");
  EXPECT_EQ(Shown(), "C:\\bin\\notepad.exe");
  // Tab also reaches the field as a key press but leaves its text alone; clearing on every key
  // would lose the shown association here.
  QTest::keyClick(dlg_.FileExtEdit, Qt::Key_Tab);
  EXPECT_EQ(Shown(), "C:\\bin\\notepad.exe") << "leaving the field is no typing";
}

TEST_F(AssocTest, OkWritesTheChoiceToTheClassStore) {
  // A class: .txt names it, and the direct command below .txt goes.
  Set(".txt\\shell\\open\\command", "C:\\bin\\notepad.exe %1");
  Show(" .TXT ");
  // The case differs from the description "Word Document", yet the class must be found; otherwise
  // the text would be stored as a program to run.
  Choose("word document");
  dlg_.OKBtnClick();
  EXPECT_EQ(Value(".TXT"), "wordfile");
  EXPECT_EQ(Value(".txt\\shell\\open\\command"), "<none>");
  std::string key;
  // Index 1 comes after .doc. The fixture made this key as .txt, so finding .TXT shows that the
  // name itself is replaced, not just the value.
  EXPECT_EQ(win::RegEnumKey(win::HKEY_CLASSES_ROOT, 1, key), win::ERROR_SUCCESS);
  EXPECT_EQ(key, ".TXT") << "the key is named as normalised, spaces removed";

  // A typed program: the direct command with " %1".
  Show("log");
  // A text that matches no class is taken as a command line. The blank inside the path must
  // survive both the writing and the reading back below, where only the final " %1" is removed.
  Choose("C:\\My Programs\\viewer");
  dlg_.OKBtnClick();
  EXPECT_EQ(Value(".log\\shell\\open\\command"), "C:\\My Programs\\viewer %1");
  EXPECT_EQ(Value(".log"), "");
  Show("log");
  EXPECT_EQ(Shown(), "C:\\My Programs\\viewer");

  // [None]: the extension's key goes, the class stays.
  Show("txt");
  Choose("[None]");
  dlg_.OKBtnClick();
  EXPECT_EQ(Value(".txt"), "<none>");
  // Other extensions may name the same class, so removing one association must leave it alone.
  EXPECT_EQ(Value("wordfile"), "Word Document");
  // An empty choice is no association either, never a command of " %1".
  Show("doc");
  Choose("");
  dlg_.OKBtnClick();
  EXPECT_EQ(Value(".doc"), "<none>");
}

TEST_F(AssocTest, ExtensionsThatAreNoKeyNameAreRefused) {
  // A backslash would reach into a subkey: "txt\shell" would write to .txt\shell, which is looked
  // up at the end. The equals sign and the brackets are ini syntax, and the last two are empty
  // once blanks and the dot are gone.
  for (const char* ext : {"txt\\shell", "a=b", "[x]", "", " . "}) {
    Show(ext);
    Choose("C:\\bin\\edit");
    // A new script for each extension, so the count of one box belongs to this click alone.
    hvtest::ModalScript script;
    script.Answer(vcl::mrOk);
    dlg_.OKBtnClick();
    ASSERT_EQ(script.Asked().size(), 1u) << ext;
    EXPECT_NE(script.Asked()[0].text.find("is not a file name extension"), std::string::npos) << ext;
  }
  EXPECT_EQ(Value(".txt\\shell"), "<none>");
  EXPECT_EQ(Value(".txt"), "txtfile") << "nothing changed";
}

TEST_F(AssocTest, BrowseOffersProgramFilesAndPutsTheChosenOneInTheCombo) {
  c_.WriteFile("bin/tool", "#!/bin/sh\n");
  ::chmod((c_ / "bin/tool").c_str(), 0755);
  c_.WriteFile("bin/readme.txt", "r");
  // Written just like readme.txt, without execute permission, so its extension alone must get it
  // through the filter.
  c_.WriteFile("bin/SETUP.EXE", "MZ");
  Show("log");
  hvtest::ModalScript script;
  // The step runs while the dialog is up, and its return value is the modal result. It uses EXPECT
  // checks only, since a fatal ASSERT needs a function returning void.
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.name, "BrowseDlg");
    auto* browse = static_cast<QFileDialog*>(r.widget);
    EXPECT_EQ(browse->windowTitle(), "Browse");
    EXPECT_EQ(browse->nameFilters().front().left(8), "Programs");
    // What the Programs filter lets through, as the dialog's own model shows it.
    browse->setDirectory(QString::fromStdString(c_ / "bin"));
    // The dialog filters through a proxy over its file system model, so the source model holds all
    // three files and the proxy just those that are offered.
    QAbstractProxyModel* shown = browse->proxyModel();
    auto* files = qobject_cast<QFileSystemModel*>(shown->sourceModel());
    // QFileSystemModel reads directories in the background. Without the wait, readme.txt could
    // look filtered out merely because it had not been loaded yet.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(files->index(QString::fromStdString(c_ / "bin"))) == 3; }));
    const auto listed = [&](const char* name) {
      // A row the filter rejects maps to an invalid index.
      return shown->mapFromSource(files->index(QString::fromStdString(c_ / "bin/" + name))).isValid();
    };
    EXPECT_TRUE(listed("tool")) << "a file with execute permission";
    EXPECT_TRUE(listed("SETUP.EXE"));
    EXPECT_FALSE(listed("readme.txt"));
    browse->selectFile(QString::fromStdString(c_ / "bin/tool"));
    return int(vcl::mrOk);
  });
  dlg_.BrowseBtnClick();
  // The file was selected by its host path; the combo must hold the DOS path on C:.
  EXPECT_EQ(Shown(), "C:\\bin\\tool");
}

TEST_F(AssocTest, TheNewerShellWritesTheExtensionListToo) {
  prefs_.NewShellVersion = true;
  int notified = 0;
  // The comparison adds 1 for "Extensions" and 0 for any other section, so the final count of 1
  // means exactly one notice for the list.
  const int listener = win::AddIniChangeListener([&](const std::string& s) { notified += s == "Extensions"; });
  Show("txt");
  EXPECT_EQ(dlg_.AssocCommandCombo->count(), 1) << "[None] only: no classes";
  EXPECT_EQ(Shown(), "[None]") << "a missing list reads as no association";
  Choose("notepad.exe");
  dlg_.OKBtnClick();
  // There was no file before, so this is all the rewrite produced: a section header and one entry
  // made of the program, a blank, and the extension after a caret.
  EXPECT_EQ(hvtest::ReadFile(WinDir() + "/Win.---"), "[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
  EXPECT_EQ(Value(".txt\\shell\\open\\command"), "notepad.exe %1") << "the class store is written as well";
  EXPECT_EQ(notified, 1);
  Show("TXT");
  EXPECT_EQ(Shown(), "notepad.exe ") << "the entry's text up to its first space";
  // The listener holds a reference to the local counter, so it has to be gone before the test
  // returns.
  win::RemoveIniChangeListener(listener);
}

// The extension list's rewrite, case by case.
TEST_F(AssocTest, TheExtensionListIsRewrittenKeepingEveryOtherLine) {
  // 300 characters in all, to show that a long line is copied whole, neither cut nor split.
  const std::string longLine = "; " + std::string(298, 'c');
  // The old entry is spelled TXT, so replacing it for "txt" needs a match that ignores case. The
  // blank line before [fonts] shows that a new entry goes after the last filled line, not straight
  // before the next header.
  const std::string before = "[windows]\r\nload=\r\n[Extensions]\r\ncrd=cardfile.exe ^.crd\r\nTXT=old.exe ^.txt\r\n" +
                             longLine + "\r\n\r\n[fonts]\r\nArial=arial.fot\r\n";
  const struct {
    const char* what;
    const char* ext;
    const char* program;
    std::string after;
  } cases[] = {
      {"replaced in place", "txt", "notepad.exe",
       "[windows]\r\nload=\r\n[Extensions]\r\ncrd=cardfile.exe ^.crd\r\ntxt=notepad.exe ^.txt\r\n" + longLine +
           "\r\n\r\n[fonts]\r\nArial=arial.fot\r\n"},
      {"added at the end of the section", ".pcx", "pbrush.exe",
       "[windows]\r\nload=\r\n[Extensions]\r\ncrd=cardfile.exe ^.crd\r\nTXT=old.exe ^.txt\r\n" + longLine +
           "\r\npcx=pbrush.exe ^.pcx\r\n\r\n[fonts]\r\nArial=arial.fot\r\n"},
      {"removed", " .Txt", "[None]",
       "[windows]\r\nload=\r\n[Extensions]\r\ncrd=cardfile.exe ^.crd\r\n" + longLine +
           "\r\n\r\n[fonts]\r\nArial=arial.fot\r\n"},
  };
  // Both files are reset for each case, because a rewrite changes them. The planted older backup
  // proves that an existing one is replaced by the text from just before the rewrite.
  for (const auto& c : cases) {
    hvtest::TempDir::WriteTo(WinDir() + "/Win.---", before);
    hvtest::TempDir::WriteTo(WinDir() + "/Win---.bak", "older backup");
    WriteExtensionEntry(c.ext, c.program);
    EXPECT_EQ(hvtest::ReadFile(WinDir() + "/Win.---"), c.after) << c.what;
    EXPECT_EQ(hvtest::ReadFile(WinDir() + "/Win---.bak"), before) << c.what << ": the previous version stays behind";
    EXPECT_FALSE(std::filesystem::exists(WinDir() + "/$$TmpWin.---")) << c.what;
  }
  // The list is now as the last case left it, with crd kept and txt removed. Reading takes a file
  // name, and the text after its last dot counts: "a.b.TXT" further down finds the txt entry.
  EXPECT_EQ(ReadExtensionEntry("readme.crd"), "cardfile.exe ");
  EXPECT_EQ(ReadExtensionEntry("readme.txt"), "[None]");

  // A section that ends the file gets the entry after its last line; a
  // file without the section gets one.
  hvtest::TempDir::WriteTo(WinDir() + "/Win.---", "[Extensions]\nwri=write.exe ^.wri");
  WriteExtensionEntry("txt", "notepad.exe");
  EXPECT_EQ(hvtest::ReadFile(WinDir() + "/Win.---"), "[Extensions]\r\nwri=write.exe ^.wri\r\ntxt=notepad.exe ^.txt\r\n");
  hvtest::TempDir::WriteTo(WinDir() + "/Win.---", "[windows]\r\nrun=\r\n");
  WriteExtensionEntry("txt", "notepad.exe");
  EXPECT_EQ(hvtest::ReadFile(WinDir() + "/Win.---"), "[windows]\r\nrun=\r\n[Extensions]\r\ntxt=notepad.exe ^.txt\r\n");
  EXPECT_EQ(ReadExtensionEntry("a.b.TXT"), "notepad.exe ");
}

// Without write permission on the directory no temporary file can be made there, though the list
// itself stays writable. A rewrite that opened the list in place would succeed and fail this test.
TEST_F(AssocTest, AFailedRewriteLeavesTheListAsItWas) {
  hvtest::TempDir::WriteTo(WinDir() + "/Win.---", "[Extensions]\r\ntxt=old.exe ^.txt\r\n");
  ::chmod(WinDir().c_str(), 0555);
  {
    // A process with root's privileges passes over mode bits, so the write would succeed. The
    // block ends the override before the permissions are put back.
    const hvtest::NoPermissionOverride asAUser;
    ASSERT_TRUE(asAUser.Applies());
    EXPECT_THROW(WriteExtensionEntry("txt", "new.exe"), dos::EInOutError);
  }
  ::chmod(WinDir().c_str(), 0755);
  EXPECT_EQ(hvtest::ReadFile(WinDir() + "/Win.---"), "[Extensions]\r\ntxt=old.exe ^.txt\r\n");
}

}  // namespace
