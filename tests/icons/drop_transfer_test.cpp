// Drops of icons on directory and drive icons, played as scripted drags
// through the icons' own drop targets, checked on the disk afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fileops/transfer.h"
#include "fileops/yes_to_all_dialog.h"
#include "icons/file_icon.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/application.h"
#include "platform/vcl/qt_strings.h"
#include "settings/preferences.h"
#include "support/modal_script.h"
#include "support/picture_table.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;


// What a question showed: the confirmation dialog's caption and text (with
// " [all]" when it offered Yes to all), a box's caption and text.
std::string Describe(const vcl::ModalRequest& r) {
  // The file name and button are read from the dialog itself, so this must run while the question
  // is still open. isHidden() looks at the button's own state, whereas isVisible() would also
  // depend on its parents being shown. If there is no dialog object, the request's own text is
  // used.
  if (r.kind == vcl::ModalRequest::Form && YesToAllDialog)
    return r.caption + ": " + vcl::FromQ(YesToAllDialog->FileName->text()) +
           (YesToAllDialog->YesToAllBtn->isHidden() ? "" : " [all]");
  return r.caption + ": " + r.text;
}

// What one Drag() call observed. The drag step of the script fills accepted and cursor, the answer
// steps fill asked, and the target's callback fills updates.
struct DropResult {
  bool accepted = false;
  int cursor = 0;
  std::vector<std::string> asked;    // Describe() of each question, in order
  std::vector<std::string> updates;  // the target's OnDirUpdate directories
};

// C: with C:\a holding four files and a directory, C:\b empty; D: a second
// host drive; E: a CD-ROM.
class DropTransfer : public ::testing::Test {
 protected:
  // sys_ is built from MakeTable(), which already writes into the temporary directories, so c_, d_
  // and cd_ have to be declared before it. The picture table, the global Preference and the main
  // window are set here, before a test body makes its first icon.
  DropTransfer() : sys_(MakeTable()) {
    hvtest::InstallPictureTable();
    Preference = &preference_;
    vcl::Application::SetMainForm(&window_);
  }
  // The body runs before the members are destroyed, so neither global is left pointing at a dead
  // window_ or preference_.
  ~DropTransfer() override {
    vcl::Application::SetMainForm(nullptr);
    Preference = nullptr;
  }

  // Called while the fixture is still being constructed: only the temporary directories exist by
  // then, so it must not touch preference_, window_ or icons_.
  dos::DriveTable MakeTable() {
    // Each file holds its own name, so a test that reads "x.txt" from a destination knows which
    // source the bytes came from.
    for (const char* f : {"w.txt", "x.txt", "y.txt", "z.txt"}) c_.WriteFile(std::string("a/") + f, f);
    c_.WriteFile("a/sub/deep.txt", "deep");
    c_.MakeDir("b");
    d_.MakeDir("e");
    cd_.MakeDir("music");
    dos::DriveTable t = hvtest::TableWithC(c_.Path());
    t.Add({'D', dos::DriveKind::Fixed, d_.Path(), 0, "", false});
    t.Add({'E', dos::DriveKind::CDROM, cd_.Path(), 0, "", false});
    return t;
  }

  // Takes the contents in the form the icons use: each entry name is followed by a space,
  // directories stand in square brackets ("x.txt [sub] "), and a drive is an empty path with a
  // name such as "D:". The count is passed separately and has to match the names. The returned
  // reference stays valid when later calls grow icons_, because the vector moves the pointers and
  // not the icons.
  TFileIcon2& Icon(const std::string& path, const std::string& names, int count, IconKindType kind) {
    icons_.push_back(std::make_unique<TFileIcon2>(&window_));
    icons_.back()->SetContents(path, names, count, kind, "");
    return *icons_.back();
  }

  // With the three confirmations off, a drop that succeeds needs no answers, so Drag() can be
  // called without them.
  void ConfirmNothing() {
    preference_.ConfirmCopyMove = preference_.ConfirmReplace = preference_.ConfirmDelete = false;
  }

  // Drags source (the left button pressed with `shift`) onto target and
  // drops it there when it accepts; each question is answered in turn.
  DropResult Drag(TFileIcon2& source, TFileIcon2& target, Qt::KeyboardModifiers shift,
                  const std::vector<int>& answers = {}) {
    DropResult result;
    // The callback refers to the local result, and the icon outlives this call, which is why it is
    // cleared again before returning.
    target.OnDirUpdate = [&](QObject*, const std::string& dir) { result.updates.push_back(dir); };
    hvtest::ModalScript script;
    // The first scripted step plays the drag itself, and the questions of the drop come after it.
    // The cursor is read here because it belongs to the drag in progress. The drop is played only
    // if the drag-over was accepted; the returned value tells the drag whether it ended on a
    // target or nowhere.
    script.Then([&](const vcl::ModalRequest&) {
      result.accepted = target.Drop()->SimulateDragOver(QPoint(5, 5), vcl::dsDragEnter);
      result.cursor = vcl::Drag::DragCursor();
      return int(result.accepted && target.Drop()->SimulateDrop(QPoint(5, 5)) ? vcl::DragEnd::OnProgramControl
                                                                              : vcl::DragEnd::Nowhere);
    });
    // The answer is captured by value, since the loop variable is gone by the time the step runs.
    // Describe() comes before the return because returning the answer ends the question.
    for (int a : answers)
      script.Then([&result, a](const vcl::ModalRequest& r) {
        result.asked.push_back(Describe(r));
        return a;
      });
    // The move of 10 pixels to the right of the press is what turns the click into a drag. The
    // scripted steps run inside these calls, so result is complete after the last one.
    source.IconMouseDown(Qt::LeftButton, shift, 10, 10);
    source.IconMouseMove(Qt::LeftButton, shift, 20, 10);
    source.IconMouseUp(Qt::LeftButton, shift, 20, 10);
    // Catches a drop that asked fewer questions than the test expected, for instance one that
    // stopped early.
    EXPECT_EQ(script.Pending(), 0u) << "every scripted answer was asked for";
    target.OnDirUpdate = nullptr;
    return result;
  }

  // The order of these members matters. The directories come before sys_, which is built from
  // them, and icons_ comes last so that the icons are destroyed before the window_ they were
  // created with.
  hvtest::TempDir c_, d_, cd_;
  dos::ScopedDosSystem sys_;
  TPreference preference_;
  QWidget window_;
  std::vector<std::unique_ptr<TFileIcon2>> icons_;
};

TEST_F(DropTransfer, DrivesAndKeysDecideCopyOrMove) {
  ConfirmNothing();
  struct Case {
    const char* what;
    std::string targetPath, targetNames, landsIn;
    Qt::KeyboardModifiers shift;
    bool moves;
    // For one entry, a copy is expected to show cursor 1 and a move cursor 3; the tests that drag
    // several entries expect 2 and 4.
    int cursor;
  } cases[] = {
      {"same drive", "C:\\", "[b] ", "b", Qt::NoModifier, true, 3},
      {"same drive with Ctrl", "C:\\", "[b] ", "b", Qt::ControlModifier, false, 1},
      {"another drive", "D:\\", "[e] ", "e", Qt::NoModifier, false, 1},
      {"another drive with Shift", "D:\\", "[e] ", "e", Qt::ShiftModifier, true, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Written anew for each case, since the moving cases take the file away.
    c_.WriteFile("a/f.txt", "f");
    TFileIcon2& source = Icon("C:\\a\\", "f.txt ", 1, ikFile);
    TFileIcon2& target = Icon(k.targetPath, k.targetNames, 1, ikDirectory);
    const DropResult r = Drag(source, target, k.shift);
    EXPECT_TRUE(r.accepted);
    EXPECT_EQ(r.cursor, k.cursor);
    const std::string root = k.targetPath[0] == 'C' ? c_.Path() : d_.Path();
    EXPECT_EQ(hvtest::ReadFile(root + "/" + k.landsIn + "/f.txt"), "f");
    EXPECT_EQ(hvtest::Exists(c_ / "a/f.txt"), !k.moves);
    // The target is reported without a closing backslash ("C:\b"), while the source comes as the
    // icon's path, with one ("C:\a\").
    const std::string target_dir = k.targetPath + k.landsIn;
    // A copy leaves the source's list unchanged, so only the target is reported. A move reports
    // the target first and then the source: the first case expects "C:\b", "C:\a\".
    const std::vector<std::string> updates =
        k.moves ? std::vector<std::string>{target_dir, "C:\\a\\"} : std::vector<std::string>{target_dir};
    EXPECT_EQ(r.updates, updates);
    // Two cases share each landing directory, so the file is removed lest the next case meet it
    // and have to replace it.
    fs::remove(root + "/" + k.landsIn + "/f.txt");
  }
}

TEST_F(DropTransfer, DropsThatWouldGoNowhereAreRefusedDuringTheDrag) {
  // These two names, one beginning with the other, serve the cases that compare a dragged path
  // with a target's by more than equality.
  c_.MakeDir("ab");
  c_.MakeDir("abc/x");
  struct Case {
    const char* what;
    std::string sPath, sNames;
    IconKindType sKind;
    std::string tPath, tNames;
    IconKindType tKind;
    bool accepted;
  } cases[] = {
      {"onto the directory holding it", "C:\\a\\", "x.txt ", ikFile, "C:\\", "[a] ", ikDirectory, false},
      {"onto its own drive's root", "C:\\", "[a] ", ikDirectory, "", "C:", ikDrive, false},
      {"into the dragged directory", "C:\\", "[a] ", ikDirectory, "C:\\a\\", "[sub] ", ikDirectory, false},
      {"onto a CD-ROM", "C:\\a\\", "x.txt ", ikFile, "E:\\", "[music] ", ikDirectory, false},
      {"a drive", "", "D:", ikDrive, "C:\\", "[b] ", ikDirectory, false},
      {"onto a file", "C:\\a\\", "x.txt ", ikFile, "C:\\a\\", "y.txt ", ikFile, false},
      {"a name that begins the target's, same level", "C:\\", "[ab] ", ikDirectory, "C:\\", "[abc] ", ikDirectory,
       true},
      {"a name that begins the target's, lower level", "C:\\", "[ab] ", ikDirectory, "C:\\abc\\", "[x] ", ikDirectory,
       false},
      {"onto another drive", "C:\\a\\", "x.txt ", ikFile, "", "D:", ikDrive, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TFileIcon2& source = Icon(k.sPath, k.sNames, 1, k.sKind);
    TFileIcon2& target = Icon(k.tPath, k.tNames, 1, k.tKind);
    ConfirmNothing();
    hvtest::ModalScript script;
    // Only the drag-over is played, and the drag then ends nowhere. Nothing is transferred even
    // where the target accepts, so the cases can share the same directories.
    script.Then([&](const vcl::ModalRequest&) {
      EXPECT_EQ(target.Drop()->SimulateDragOver(QPoint(5, 5), vcl::dsDragEnter), k.accepted);
      return int(vcl::DragEnd::Nowhere);
    });
    source.IconMouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    source.IconMouseMove(Qt::LeftButton, Qt::NoModifier, 20, 10);
    source.IconMouseUp(Qt::LeftButton, Qt::NoModifier, 20, 10);
  }
}

TEST_F(DropTransfer, DragOverOpensTheTargetsPicture) {
  TFileIcon2& source = Icon("C:\\a\\", "x.txt ", 1, ikFile);
  TFileIcon2& dir = Icon("D:\\", "[e] ", 1, ikDirectory);
  TFileIcon2& drive = Icon("", "D:", 1, ikDrive);
  // No directory of this name is made on D:, so the icon stands for one that has disappeared. It
  // is still expected to accept the drag, but to show the ghost picture.
  TFileIcon2& gone = Icon("D:\\", "[gone] ", 1, ikDirectory);
  hvtest::ModalScript script;
  script.Then([&](const vcl::ModalRequest&) {
    dir.Drop()->SimulateDragOver(QPoint(5, 5), vcl::dsDragEnter);
    EXPECT_TRUE(hvtest::Shows(dir, TFileIcon2::piOpenDir));
    // A further move over the same icon must keep the open picture; only leaving brings the closed
    // one back.
    dir.Drop()->SimulateDragOver(QPoint(6, 5), vcl::dsDragMove);
    EXPECT_TRUE(hvtest::Shows(dir, TFileIcon2::piOpenDir));
    dir.Drop()->SimulateDragOver(QPoint(), vcl::dsDragLeave);
    EXPECT_TRUE(hvtest::Shows(dir, TFileIcon2::piDirectory));
    drive.Drop()->SimulateDragOver(QPoint(5, 5), vcl::dsDragEnter);
    EXPECT_TRUE(hvtest::Shows(drive, TFileIcon2::piOpenHDrive));
    drive.Drop()->SimulateDragOver(QPoint(), vcl::dsDragLeave);
    EXPECT_TRUE(hvtest::Shows(drive, TFileIcon2::piDrive));
    EXPECT_TRUE(gone.Drop()->SimulateDragOver(QPoint(5, 5), vcl::dsDragEnter)) << "still accepted";
    EXPECT_TRUE(hvtest::Shows(gone, TFileIcon2::piGhost));
    EXPECT_EQ(gone.PictureKind, TFileIcon2::piGhost);
    return int(vcl::DragEnd::Nowhere);
  });
  source.IconMouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
  source.IconMouseMove(Qt::LeftButton, Qt::NoModifier, 20, 10);
  source.IconMouseUp(Qt::LeftButton, Qt::NoModifier, 20, 10);
}

TEST_F(DropTransfer, ADropClosesTheTargetsPictureAgain) {
  ConfirmNothing();
  TFileIcon2& dir = Icon("D:\\", "[e] ", 1, ikDirectory);
  TFileIcon2& drive = Icon("", "D:", 1, ikDrive);
  // Drag() sends an enter and a drop but no leave, so the closed picture checked below can only
  // come from the handling of the drop.
  ASSERT_TRUE(Drag(Icon("C:\\a\\", "x.txt ", 1, ikFile), dir, Qt::NoModifier).accepted);
  EXPECT_TRUE(hvtest::Exists(d_ / "e/x.txt"));
  EXPECT_TRUE(hvtest::Shows(dir, TFileIcon2::piDirectory)) << "the folder stays drawn open";
  EXPECT_EQ(dir.PictureKind, ikDirectory);
  ASSERT_TRUE(Drag(Icon("C:\\a\\", "y.txt ", 1, ikFile), drive, Qt::NoModifier).accepted);
  EXPECT_TRUE(hvtest::Exists(d_ / "y.txt"));
  EXPECT_TRUE(hvtest::Shows(drive, TFileIcon2::piDrive));
}

TEST_F(DropTransfer, AnswersToSeveralEntriesHoldForTheRestOfTheDrop) {
  // Leaves the copy question as the one under test, so the answers map directly onto the entries.
  preference_.ConfirmReplace = false;
  struct Case {
    const char* what;
    // Yes to all is one answer for four entries. Cancel on x.txt also drops y.txt and z.txt,
    // leaving w.txt. No skips y.txt alone, so z.txt is still asked about and a fourth answer is
    // needed.
    std::vector<int> answers;
    std::vector<std::string> copied;
  } cases[] = {
      {"Yes to all on the first", {vcl::mrAll}, {"w.txt", "x.txt", "y.txt", "z.txt"}},
      {"Cancel on the second", {vcl::mrYes, vcl::mrCancel}, {"w.txt"}},
      {"No on the third", {vcl::mrYes, vcl::mrYes, vcl::mrNo, vcl::mrYes}, {"w.txt", "x.txt", "z.txt"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    fs::remove_all(d_ / "e");
    d_.MakeDir("e");
    TFileIcon2& source = Icon("C:\\a\\", "w.txt x.txt y.txt z.txt ", 4, ikMultiple);
    TFileIcon2& target = Icon("D:\\", "[e] ", 1, ikDirectory);
    const DropResult r = Drag(source, target, Qt::NoModifier, k.answers);
    EXPECT_EQ(r.cursor, 2);
    ASSERT_FALSE(r.asked.empty());
    // Yes to all is offered because the icon holds several entries; the questions for a single
    // entry elsewhere in these tests carry no "[all]".
    EXPECT_EQ(r.asked[0], "Confirm Copy: File C:\\a\\w.txt? [all]");
    EXPECT_EQ(hvtest::SortedNames(d_ / "e"), k.copied);
    // The target is reported once for the whole drop, not once for each file, and also when the
    // drop was cancelled part-way.
    EXPECT_EQ(r.updates, std::vector<std::string>{"D:\\e"});
  }
}

TEST_F(DropTransfer, ReplacingADirectoryAsksThenWarnsBeforeDeletingIt) {
  struct Case {
    const char* what;
    bool confirm;
    std::vector<int> answers;
    std::vector<std::string> asked;
    bool replaced;
  } cases[] = {
      {"OK to the warning",
       true,
       {vcl::mrYes, vcl::mrYes, vcl::mrOk},
       {"Confirm Copy: Directory C:\\a\\sub\n(Including All Sub-Directories)?",
        "Confirm Replace: Directory D:\\e\\sub ?", "Warning: This will Delete all files in: D:\\e\\sub"},
       true},
      {"Cancel to the warning",
       true,
       {vcl::mrYes, vcl::mrYes, vcl::mrCancel},
       {"Confirm Copy: Directory C:\\a\\sub\n(Including All Sub-Directories)?",
        "Confirm Replace: Directory D:\\e\\sub ?", "Warning: This will Delete all files in: D:\\e\\sub"},
       false},
      {"every confirmation off", false, {}, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    preference_.ConfirmCopyMove = preference_.ConfirmReplace = preference_.ConfirmDelete = k.confirm;
    // An earlier case that replaced the directory left deep.txt in it, which would spoil the check
    // that the cancelled case brings nothing new.
    fs::remove_all(d_ / "e/sub");
    d_.WriteFile("e/sub/old.txt", "old");
    TFileIcon2& source = Icon("C:\\a\\", "[sub] ", 1, ikDirectory);
    TFileIcon2& target = Icon("D:\\", "[e] ", 1, ikDirectory);
    const DropResult r = Drag(source, target, Qt::NoModifier, k.answers);
    EXPECT_EQ(r.asked, k.asked);
    // The two files together tell a replacement from a merge: after a replacement old.txt is gone
    // and deep.txt has come, and after a cancel it is the other way round.
    EXPECT_EQ(hvtest::Exists(d_ / "e/sub/old.txt"), !k.replaced);
    EXPECT_EQ(hvtest::Exists(d_ / "e/sub/deep.txt"), k.replaced);
    EXPECT_EQ(hvtest::ReadFile(c_ / "a/sub/deep.txt"), "deep") << "a copy keeps its source";
  }
}

TEST_F(DropTransfer, AReplaceQuestionAnsweredNoKeepsTheOldFile) {
  d_.WriteFile("e/x.txt", "old");
  TFileIcon2& source = Icon("C:\\a\\", "x.txt ", 1, ikFile);
  TFileIcon2& target = Icon("D:\\", "[e] ", 1, ikDirectory);
  DropResult r = Drag(source, target, Qt::NoModifier, {vcl::mrYes, vcl::mrNo});
  EXPECT_EQ(r.asked,
            (std::vector<std::string>{"Confirm Copy: File C:\\a\\x.txt?", "Confirm Replace: File D:\\e\\x.txt?"}));
  EXPECT_EQ(hvtest::ReadFile(d_ / "e/x.txt"), "old");
  // The same two icons are dragged again, so this also shows that a refused replacement leaves
  // them usable.
  r = Drag(source, target, Qt::NoModifier, {vcl::mrYes, vcl::mrYes});
  EXPECT_EQ(hvtest::ReadFile(d_ / "e/x.txt"), "x.txt");
}

TEST_F(DropTransfer, ASeveralEntryMoveReportsTheTargetThenTheSource) {
  ConfirmNothing();
  // Mixes a file and a directory in one icon; both have to arrive, while each end's list is
  // reported only once.
  TFileIcon2& source = Icon("C:\\a\\", "x.txt [sub] ", 2, ikMultiple);
  TFileIcon2& target = Icon("C:\\", "[b] ", 1, ikDirectory);
  const DropResult r = Drag(source, target, Qt::NoModifier);
  EXPECT_EQ(r.cursor, 4);
  EXPECT_EQ(r.updates, (std::vector<std::string>{"C:\\b", "C:\\a\\"}));
  EXPECT_EQ(hvtest::ReadFile(c_ / "b/sub/deep.txt"), "deep");
  EXPECT_TRUE(hvtest::Exists(c_ / "b/x.txt"));
  EXPECT_FALSE(hvtest::Exists(c_ / "a/sub"));
}

// An error ends the drop, but what it transferred before is shown where it
// now is: both ends' lists are re-read before the error box.
TEST_F(DropTransfer, AnErrorEndsTheDropAndTheListsItTouchedAreStillReread) {
  ConfirmNothing();
  ::chmod((c_ / "a/w.txt").c_str(), 0444);
  // The read-only w.txt, which cannot be moved to another drive, stands in the middle: x.txt goes
  // before the error, and y.txt would come after it. That gives the count of 1 in the message.
  TFileIcon2& source = Icon("C:\\a\\", "x.txt w.txt y.txt ", 3, ikMultiple);
  TFileIcon2& target = Icon("D:\\", "[e] ", 1, ikDirectory);
  const DropResult r = Drag(source, target, Qt::ShiftModifier, {vcl::mrOk});
  EXPECT_EQ(r.asked, std::vector<std::string>{vcl::Application::Title() + ": Cannot move file C:\\a\\w.txt\n" +
                                              "1 entry had been moved before the error."});
  EXPECT_EQ(r.updates, (std::vector<std::string>{"D:\\e", "C:\\a\\"}));
  EXPECT_TRUE(hvtest::Exists(d_ / "e/x.txt"));
  EXPECT_TRUE(hvtest::Exists(c_ / "a/w.txt"));
  EXPECT_TRUE(hvtest::Exists(c_ / "a/y.txt")) << "the entries after the error are not moved";
  EXPECT_FALSE(hvtest::Exists(d_ / "e/y.txt"));
  // The pointer shape must be back to the default although the transfer ended by an error.
  EXPECT_EQ(vcl::Screen::Cursor(), vcl::crDefault);
}

// A tree copy that an error stops part-way says in its one box how many
// entries it had copied: each file, and each directory copied whole.
TEST_F(DropTransfer, AnErrorPartWaySaysHowManyEntriesHadBeenCopied) {
  ConfirmNothing();
  c_.WriteFile("t/first/one.txt", "1");
  c_.WriteFile("t/first/two.txt", "2");
  c_.MakeDir("t/second");
  // A fifo is refused by the copy whoever runs the test, which makes it a dependable way to fail
  // inside the second directory.
  ASSERT_EQ(::mkfifo((c_ / "t/second/pipe").c_str(), 0644), 0);
  const std::string refusal = ": Cannot open file C:\\t\\second\\pipe: a device, fifo or socket is not copied";
  const DropResult several = Drag(Icon("C:\\t\\", "[first] [second] ", 2, ikMultiple),
                                  Icon("D:\\", "[e] ", 1, ikDirectory), Qt::NoModifier, {vcl::mrOk});
  // The three are one.txt, two.txt and the directory first, which was copied whole. The directory
  // second is not counted, because the error came inside it.
  EXPECT_EQ(several.asked, std::vector<std::string>{vcl::Application::Title() + refusal + "\n" +
                                                    "3 entries had been copied before the error."});
  EXPECT_EQ(hvtest::SortedNames(d_ / "e/first"), (std::vector<std::string>{"one.txt", "two.txt"}));

  // One tree: the files it reached before the pipe are the count.
  c_.WriteFile("t/second/three.txt", "3");
  const DropResult one = Drag(Icon("C:\\t\\", "[second] ", 1, ikDirectory), Icon("D:\\", "[e] ", 1, ikDirectory),
                              Qt::NoModifier, {vcl::mrOk});
  // The order in which a directory lists its entries is not fixed, so the test looks at the disk
  // to learn whether three.txt came before the pipe. If so the message counts 1 entry, in the
  // singular; if not, it has no count line at all.
  const bool reachedThree = hvtest::Exists(d_ / "e/second/three.txt");
  EXPECT_EQ(one.asked, std::vector<std::string>{vcl::Application::Title() + refusal +
                                                (reachedThree ? "\n1 entry had been copied before the error." : "")});
  EXPECT_EQ(one.updates, std::vector<std::string>{"D:\\e"});
}

// The Copy and Move commands call the drop handlers with the main window as
// Sender: the shift state they set decides, and a file icon names the copy.
TEST_F(DropTransfer, CommandsDropWithTheShiftTheyGive) {
  ConfirmNothing();
  TFileIcon2& source = Icon("C:\\a\\", "x.txt ", 1, ikFile);
  TFileIcon2& named = Icon("C:\\b\\", "copy.txt ", 1, ikFile);
  std::vector<std::string> updates;
  named.OnDirUpdate = [&](QObject*, const std::string& dir) { updates.push_back(dir); };
  // No mouse button is pressed here, so the shift state that a press would have recorded is set by
  // hand. Ctrl makes this a copy although both ends are on C:.
  source.LastShift = Qt::ControlModifier;
  DropOnDirectory(named, &window_, &source, 0, 0);
  EXPECT_EQ(hvtest::ReadFile(c_ / "b/copy.txt"), "x.txt");
  EXPECT_TRUE(hvtest::Exists(c_ / "a/x.txt"));
  EXPECT_EQ(updates, std::vector<std::string>{"C:\\b\\"});

  TFileIcon2& root = Icon("", "D:", 1, ikDrive);
  updates.clear();
  root.OnDirUpdate = [&](QObject*, const std::string& dir) { updates.push_back(dir); };
  // Shift turns the transfer to another drive into a move, so the source disappears and its
  // directory is reported after the target's.
  source.LastShift = Qt::ShiftModifier;
  DropOnDrive(root, &window_, &source, 0, 0);
  EXPECT_EQ(hvtest::ReadFile(d_ / "x.txt"), "x.txt");
  EXPECT_FALSE(hvtest::Exists(c_ / "a/x.txt"));
  EXPECT_EQ(updates, (std::vector<std::string>{"D:\\", "C:\\a\\"}));
}

// A link can make a drop's destination the source itself or a directory
// that holds it; replacing it would destroy what is transferred.
TEST_F(DropTransfer, NothingIsReplacedByItself) {
  ConfirmNothing();
  ASSERT_EQ(::symlink("a", (c_ / "alias").c_str()), 0);
  // Dropping C:\proj\src\proj on the root of C: would land on C:\proj, which exists and contains
  // the dragged directory. Deleting it to make room would delete the source as well.
  c_.WriteFile("proj/src/proj/main.c", "int main;");
  struct Case {
    const char* what;
    std::string sPath, sNames;
    IconKindType sKind;
    std::string tPath, tNames;
    Qt::KeyboardModifiers shift;
    std::string error;
  } cases[] = {
      {"a file onto itself through a link", "C:\\a\\", "x.txt ", ikFile, "C:\\", "[alias] ", Qt::ControlModifier,
       "Cannot transfer C:\\a\\x.txt onto itself"},
      {"a file moved onto itself", "C:\\a\\", "x.txt ", ikFile, "C:\\", "[alias] ", Qt::NoModifier,
       "Cannot transfer C:\\a\\x.txt onto itself"},
      {"a directory onto the one that holds it", "C:\\proj\\src\\", "[proj] ", ikDirectory, "", "C:", Qt::NoModifier,
       "Cannot replace directory C:\\proj: it holds C:\\proj\\src\\proj"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TFileIcon2& source = Icon(k.sPath, k.sNames, 1, k.sKind);
    // An empty path in a case stands for a drive icon, as it does in the icons themselves.
    TFileIcon2& target = k.tPath.empty() ? Icon("", k.tNames, 1, ikDrive) : Icon(k.tPath, k.tNames, 1, ikDirectory);
    // The confirmations are off, so the single OK is for the error box; the refusal has to be the
    // first and only thing shown.
    const DropResult r = Drag(source, target, k.shift, {vcl::mrOk});
    EXPECT_EQ(r.asked, std::vector<std::string>{vcl::Application::Title() + ": " + k.error});
  }
  // Checked after the last case: the refusals must have come before anything was deleted or
  // overwritten.
  EXPECT_EQ(hvtest::ReadFile(c_ / "a/x.txt"), "x.txt");
  EXPECT_EQ(hvtest::ReadFile(c_ / "proj/src/proj/main.c"), "int main;");
}

}  // namespace
