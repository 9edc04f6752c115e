// One rule for volume labels on every path that writes one (Format and
// Label Disk, in their dialogs and in hvtool): a character a label cannot
// hold is refused by name and nothing is written; the others are kept as
// typed, case included, and read back by mtools and fsck.fat.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "disk_dialogs/format_dialog.h"
#include "disk_dialogs/volume_label_dialog.h"
#include "disk_fixture.h"
#include "platform/vcl/qt_strings.h"
#include "support/run_program.h"

namespace hvtest {
namespace {

ProgramResult Hvtool(std::vector<std::string> args) {
  const char* bin = std::getenv("HV_BIN_DIR");
  args.insert(args.begin(), std::string(bin ? bin : ".") + "/hvtool");
  return RunProgram(args);
}

std::string MtoolsLabel(const std::string& image) {
  std::string out;
  RunTool({"mlabel", "-s", "-i", image, "::"}, &out);
  return out;
}

TEST_F(DiskTest, ARefusedCharacterIsRefusedByEveryPathThatWritesALabel) {
  struct Case {
    std::string typed, named;
  };
  std::vector<Case> cases;
  for (const char c : std::string("*?./\\|,;:+=<>[]\"")) cases.push_back({std::string("A") + c + "B", {c}});
  cases.push_back({"A\nB", "^J"});     // control characters by caret notation
  cases.push_back({"A\x7F" "B", "^?"});
  cases.push_back({"\xC3\x89t\xC3\xA9", "\xC3\x89 \xC3\xA9"});  // "Été": not ASCII, each named once
  cases.push_back({" AB", "cannot begin with a blank"});
  const std::string image = Image("l.img", 1440, {"-n", "KEEP"});
  const std::string before = ReadFile(image);
  Drives(4, image);
  TFormatForm format;
  TVolumeLabelForm label;
  label.FormShow();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ModalScript script;
    script.AnswerAllWith(vcl::mrOk);
    // The dialogs say why and go no further (nothing else is asked).
    format.VolumeEdit->setText(vcl::ToQ(c.typed));
    format.OKBtn->click();
    label.VolumeEdit->setText(vcl::ToQ(c.typed));
    label.OKBtn->click();
    ASSERT_EQ(script.Texts().size(), 2u);
    for (const std::string& said : script.Texts()) EXPECT_NE(said.find(c.named), std::string::npos) << said;
    EXPECT_EQ(script.Asked()[0].type, vcl::mtError);
    EXPECT_FALSE(DetectDisk(0)->WriteVolumeLabel(c.typed));
    const ProgramResult formatted = Hvtool({"format", dir_ / "new.img", "--type", "4", "--label", c.typed});
    EXPECT_EQ(formatted.exitCode, 1);
    EXPECT_NE(formatted.output.find(c.named), std::string::npos) << formatted.output;
    EXPECT_FALSE(Exists(dir_ / "new.img"));
    const ProgramResult labelled = Hvtool({"label", image, c.typed});
    EXPECT_EQ(labelled.exitCode, 1);
    EXPECT_NE(labelled.output.find(c.named), std::string::npos) << labelled.output;
    EXPECT_TRUE(ReadFile(image) == before);
  }
}

TEST_F(DiskTest, AllowedCharactersAreKeptAsTyped) {
  for (const std::string typed : {"0123456789", "!#$%&'()-@^", "_`{}~", "Work Disk 2", "lower case", "MiXeD CaSe"}) {
    SCOPED_TRACE(typed);
    // Written by the formatter, and over another system's label.
    const std::string formatted = dir_ / "f.img", relabelled = Image("m.img", 720, {"-n", "OTHER"});
    std::filesystem::remove(formatted);
    ASSERT_EQ(Hvtool({"format", formatted, "--type", "4", "--label", typed}).exitCode, 0);
    ASSERT_EQ(Hvtool({"label", relabelled, typed}).exitCode, 0);
    for (const std::string& image : {formatted, relabelled}) {
      EXPECT_NE(MtoolsLabel(image).find(" Volume label is " + typed), std::string::npos) << MtoolsLabel(image);
      EXPECT_EQ(Hvtool({"label", image}).output, typed + "\n");
      EXPECT_EQ(FsckFindings(image), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace hvtest
