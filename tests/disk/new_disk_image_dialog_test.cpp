// The New Disk Image dialog: the file chosen through the save dialog, the
// image made as typed, and every refusal shown in a box that names what is
// wrong while the dialog stays open and no file is left.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "disk_dialogs/new_disk_image_dialog.h"
#include "platform/fat/image_tools.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace hvtest {
namespace {

class NewDiskImageDialogTest : public ::testing::Test {
 protected:
  // Fills the form as a user would and presses OK inside its modal run;
  // the script's later answers answer the boxes OK raises.
  int Run(const std::string& file, const QString& size, int fat, const QString& label, ModalScript& script) {
    script.Then([&](const vcl::ModalRequest&) {
      form_.FileEdit->setText(QString::fromStdString(file));
      form_.SizeCombo->setEditText(size);
      form_.FatCombo->setCurrentIndex(fat);
      form_.VolumeEdit->setText(label);
      form_.OKBtn->click();
      return form_.MadeImage.empty() ? int(vcl::mrCancel) : int(vcl::mrOk);
    });
    return vcl::ShowModal(form_);
  }

  TempDir dir_;
  TNewDiskImageForm form_;
};

TEST_F(NewDiskImageDialogTest, TheImageIsMadeAsTypedWithTheFileTheSaveDialogChose) {
  const std::string image = dir_ / "dos.img";
  ModalScript script;
  script.Then([&](const vcl::ModalRequest& r) {
    EXPECT_EQ(r.kind, vcl::ModalRequest::CommonDialog);
    EXPECT_EQ(r.name, "SaveDlg");
    auto* save = qobject_cast<QFileDialog*>(r.widget);
    EXPECT_TRUE(save && save->acceptMode() == QFileDialog::AcceptSave);
    if (save) save->selectFile(QString::fromStdString(image));
    return int(vcl::mrOk);
  });
  form_.BrowseBtn->click();
  EXPECT_EQ(form_.FileEdit->text().toStdString(), image);
  // The defaults: FAT16 and a size every DOS reaches.
  form_.FormShow();
  EXPECT_EQ(form_.FatCombo->currentText(), "FAT16");
  EXPECT_EQ(form_.SizeCombo->currentText(), "256M");

  EXPECT_EQ(Run(image, "48M", 0, "Dos Disk", script), vcl::mrOk);
  EXPECT_EQ(form_.MadeImage, image);
  EXPECT_EQ(std::filesystem::file_size(image), 48u << 20);
  std::string out;
  RunTool({"mlabel", "-s", "-i", image + "@@1M", "::"}, &out);
  EXPECT_NE(out.find("Dos Disk"), std::string::npos) << out;
  TempDir::WriteTo(dir_ / "part.img", ReadFile(image).substr(1 << 20));
  EXPECT_EQ(Fsck(dir_ / "part.img", &out), 0) << out;
  RunTool({"file", "-b", dir_ / "part.img"}, &out);
  EXPECT_NE(out.find("FAT (16 bit)"), std::string::npos) << out;
}

TEST_F(NewDiskImageDialogTest, RefusalsNameWhatIsWrongAndLeaveTheDialogOpen) {
  const std::string existing = dir_.WriteFile("old.img", "keep");
  const struct {
    std::string file;
    QString size;
    int fat;
    QString label;
    std::string says;
  } cases[] = {
      {"", "64M", 0, "", "Type the name of the new disk image file"},
      {dir_ / "a.img", "lots", 0, "", "The size \"lots\" is not a size"},
      {dir_ / "a.img", "2M", 0, "", "A FAT16 partition holds from 4 MiB to 4095 MiB"},
      {dir_ / "a.img", "8G", 0, "", "A FAT16 partition holds from 4 MiB to 4095 MiB"},
      {dir_ / "a.img", "16M", 1, "", "A FAT32 partition holds from 33 MiB"},
      {dir_ / "a.img", "64M", 1, "a?b", "?"},
      {existing, "64M", 0, "", "already exists"},
      {dir_ / "no such dir/a.img", "64M", 0, "", "cannot be created"},
  };
  for (const auto& c : cases) {
    ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    EXPECT_EQ(Run(c.file, c.size, c.fat, c.label, script), vcl::mrCancel) << c.says;
    ASSERT_EQ(script.Asked().size(), 2u) << c.says;
    EXPECT_NE(script.Asked()[1].text.find(c.says), std::string::npos) << script.Asked()[1].text;
    EXPECT_TRUE(form_.MadeImage.empty());
  }
  EXPECT_EQ(ReadFile(existing), "keep");
  EXPECT_EQ(SortedNames(dir_.Path()), std::vector<std::string>{"old.img"});
}

}  // namespace
}  // namespace hvtest
