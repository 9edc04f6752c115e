/*
 * Checks what the properties form shows and changes for a file, a group of items, a directory and
 * a drive. Show() fills an icon from a path and a name list, then hands its entries and picture to
 * the form, whose widgets the tests read. Sizes of groups and drives come only after
 * CalcSizeButtonClick, and attribute edits are checked on disk after OKButtonClick.
 */
#include "fileops/properties_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <filesystem>

#include "icons/file_icon.h"
#include "platform/dos/attributes.h"
#include "platform/dos/dos_system.h"
#include "support/temp_dir.h"

namespace {

// C: on a tree with files of known sizes, hidden ones in subdirectories and
// a linked directory that must not be counted twice.
class PropertiesTest : public ::testing::Test {
 protected:
  PropertiesTest() : sys_(hvtest::TableWithC(c_.Path())) {
    c_.WriteFile("dos/big.bin", std::string(1234567, 'b'));
    c_.WriteFile("dos/a.txt", std::string(10, 'a'));
    c_.WriteFile("dos/b.txt", std::string(20, 'b'));
    c_.WriteFile("dos/tree/one.txt", std::string(100, '1'));
    c_.WriteFile("dos/tree/deep/.hidden", std::string(1000, 'h'));
    // Points from dos/tree back to dos, so a walk that entered it would meet big.bin and the tree
    // itself again.
    std::filesystem::create_directory_symlink(c_ / "dos", c_ / "dos/tree/loop");
    dos::ChDir("C:\\dos");
  }
  // Shows what an icon set up with these contents stands for.
  void Show(const std::string& path, const std::string& names, int count, IconKindType kind) {
    // The form is reused when a test calls this twice, while the icon is replaced.
    icon_ = std::make_unique<TFileIcon2>(&owner_);
    icon_->SetContents(path, names, count, kind, "");
    form_.ShowProperties(icon_->Entries(), icon_->Picture());
  }
  hvtest::TempDir c_;
  dos::ScopedDosSystem sys_;
  // Declared before icon_, so it is destroyed after the icon that was given its address.
  QWidget owner_;
  std::unique_ptr<TFileIcon2> icon_;
  TPropertiesForm form_;
};

TEST_F(PropertiesTest, OneFileShowsNameSizeDateAndAttributes) {
  // The lower-case drive letter is deliberate input: the path is expected back as C:\dos\.
  Show("c:\\dos\\", "big.bin ", 1, ikFile);
  EXPECT_EQ(form_.FileName->text(), "big.bin");
  EXPECT_EQ(form_.Size->text(), "1,234,567 bytes");
  EXPECT_EQ(form_.FilePathName->Path(), "C:\\dos\\");
  EXPECT_FALSE(form_.ChangeDate->text().isEmpty());
  // A single file's size is already shown, so there is nothing left to calculate.
  EXPECT_FALSE(form_.CalcSizeButton->isEnabled());
  EXPECT_TRUE(form_.Archive->isChecked());
  EXPECT_FALSE(form_.ReadOnly->isChecked());
}

TEST_F(PropertiesTest, SeveralItemsAndTreesAreAddedUpOnRequest) {
  Show("C:\\dos\\", "a.txt b.txt [tree] ", 3, ikMultiple);
  EXPECT_EQ(form_.FileName->text(), "3 Items");
  EXPECT_TRUE(form_.Size->text().isEmpty());
  EXPECT_TRUE(form_.ChangeDate->text().isEmpty());
  EXPECT_FALSE(form_.ReadOnly->isEnabled());
  form_.CalcSizeButtonClick();
  // 10 + 20 for the two files, 100 + 1000 for the tree; big.bin is not selected.
  EXPECT_EQ(form_.Size->text(), "1,130 bytes") << "hidden files counted, the linked directory not entered";
  // Adding up the tree must leave the current directory where the fixture set it.
  EXPECT_EQ(dos::GetDir(0), "C:\\dos");
}

TEST_F(PropertiesTest, ChangedAttributesAreAppliedToTheOneItem) {
  sys_->SetAttr("C:\\dos\\a.txt", dos::faReadOnly | dos::faArchive | dos::faHidden);
  Show("C:\\dos\\", "a.txt ", 1, ikFile);
  EXPECT_TRUE(form_.ReadOnly->isChecked());
  EXPECT_TRUE(form_.Hidden->isChecked());
  form_.ReadOnly->setChecked(false);
  form_.OKButtonClick();
  // Only the cleared bit goes; archive and hidden survive the write.
  EXPECT_EQ(sys_->GetAttr("C:\\dos\\a.txt"), dos::faArchive | dos::faHidden);

  Show("C:\\dos\\", "[tree] ", 1, ikDirectory);
  EXPECT_TRUE(form_.IsDir);
  EXPECT_TRUE(form_.ReadOnly->isEnabled());
  form_.Hidden->setChecked(true);
  form_.OKButtonClick();
  // The directory bit is masked out, so the comparison covers just the settable attributes.
  EXPECT_EQ(sys_->GetAttr("C:\\dos\\tree") & ~dos::faDirectory, dos::faHidden);
}

TEST_F(PropertiesTest, ADriveShowsItsUsedSpace) {
  // A drive is given as an empty path with its letter and colon as the name.
  Show("", "C:", 1, ikDrive);
  EXPECT_TRUE(form_.IsDrive);
  EXPECT_EQ(form_.FileName->text(), "C:");
  EXPECT_TRUE(form_.ChangeDate->text().isEmpty());
  EXPECT_FALSE(form_.Hidden->isEnabled());
  form_.CalcSizeButtonClick();
  // The fixture does not fix how much of the drive is used, so only the ending is compared.
  EXPECT_TRUE(form_.Size->text().endsWith(" bytes"));
}

}  // namespace
