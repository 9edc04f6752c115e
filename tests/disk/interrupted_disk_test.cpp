// Copy Disk and Format that fail or are stopped part-way, at points spread
// over the whole run: the destination is its old self byte for byte or,
// where it had to be written in place, plainly unformatted; never a disk
// that looks whole. No scratch image is left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>

#include "disk_dialogs/copy_disk_dialog.h"
#include "disk_dialogs/format_dialog.h"
#include "disk/format_floppy.h"
#include "interrupted_fixture.h"

namespace hvtest {
namespace {

// Runs the copy and format code against simulated drives and ends each run early, either by making
// drive calls fail after a chosen write or by a progress callback that asks to stop. A run begins
// with a fresh destination mounted by Drives and a ModalScript that answers the boxes; afterwards
// the fixture checks what the image holds and that no scratch file remains. The call observer and
// the faults belong to the drives and outlive a run, so ClearInjection has to follow each injected
// failure before the next run starts.
constexpr const char* kMismatch =
    "Destination disk type does not match source.Make sure disk is properly formatted.";
constexpr const char* kWriteProtected =
    "Could not write to destination drive.  Make sure disk is not write protected.";

// The unit's writes and track formats fail from the one after the nth on.
void FailAfterWrites(int unit, int n) {
  // Counts only the writes and track formats that succeeded on this unit. The nth one still lands
  // and then arms a fault for the next 1048576 calls, more than a run makes, so retries fail too.
  // The count lives in the lambda and starts from zero with each installation.
  bios::SetCallObserver([unit, n, seen = 0](int u, const bios::CallRecord& call) mutable {
    const bool write = call.function == bios::kWriteSectors || call.function == bios::kFormatTrack;
    if (u == unit && write && call.status == bios::kOk && ++seen == n) bios::Unit(unit).FailNextCalls(1 << 20);
  });
  // The count is already 1 when first compared, so it can't match 0; a run that must fail from its
  // first call is armed here.
  if (n == 0) bios::Unit(unit).FailNextCalls(1 << 20);
}

void ClearInjection(int unit) {
  // The observer goes too, because one that had not yet reached its count could arm the faults
  // during a later run.
  bios::SetCallObserver(nullptr);
  bios::Unit(unit).ClearFaults();
}

// Points over a run of `writes` writes: every eighth, and the last.
std::vector<int> Points(int first, int writes) {
  std::vector<int> points;
  // Points(1, 160) gives 1, 9, 17 up to 153 and then 160. The loop stops short of the last point,
  // so that one is added exactly once.
  for (int n = first; n < writes; n += 8) points.push_back(n);
  points.push_back(writes);
  return points;
}

std::int64_t ModifiedAt(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

TEST_F(InterruptedDiskTest, ACopyThatFailsOrStopsLeavesTheOldDiskOrAnUnformattedOne) {
  // Two drives: the destination check writes once, then 160 tracks.
  for (const bool inPlace : {false, true}) {
    // A whole copy takes 161 writes, so point 160 lets all but the last one through.
    for (const int point : Points(1, 160)) {
      for (const bool stop : {false, true}) {
        const std::string which = std::string(inPlace ? "in place" : "replaced") + (stop ? ", stopped" : ", failed") +
                                  " after write " + std::to_string(point);
        const std::string dest = Destination("dst.img", inPlace);
        Drives(4, source_, 4, dest);
        ModalScript script;
        script.AnswerAllWith(vcl::mrCancel);
        int tracks = 0;
        // Returning false stops the copy. With point 9 the first eight calls return true and the
        // ninth returns false; in the failing runs it is true throughout and the tracks go
        // uncounted.
        const TTrackProgressEvent written = [&](std::uint16_t, std::uint16_t) { return !stop || ++tracks < point; };
        if (!stop) FailAfterWrites(1, point);
        T1440kDisk disk(0);
        EXPECT_FALSE(disk.CopyTo(1, nullptr, written)) << which;
        ClearInjection(1);
        const std::vector<std::string> said = script.Texts();
        // A stop raises no box, while a failure raises exactly one, which the script answers with
        // Cancel.
        EXPECT_EQ(said.size(), stop ? 0u : 1u) << which;
        if (!said.empty()) {
          EXPECT_EQ(said[0].rfind("Error on disk write\rThe destination disk ", 0), 0u) << said[0];
        }
        ExpectOldOrUnformatted(dest, inPlace, said.empty() ? "" : said[0], which);
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << which;
      }
    }
  }
}

TEST_F(InterruptedDiskTest, AFormatThatFailsOrStopsLeavesTheOldDiskOrAnUnformattedOne) {
  // 160 track formats, then the system area in two writes.
  TFormatProgForm form;
  form.DriveText = "Drive A:";
  form.SizeText = "1.44 M";
  for (const bool inPlace : {false, true}) {
    // Of the 162 writes, point 0 fails the first track format and point 161 only the second write
    // of the system area.
    for (const int point : Points(0, 161)) {
      const std::string which =
          std::string(inPlace ? "in place" : "replaced") + ", failed after write " + std::to_string(point);
      const std::string dest = Destination("dst.img", inPlace);
      Drives(4, dest);
      ModalScript script;
      script.AnswerAllWith(vcl::mrOk);
      FailAfterWrites(0, point);
      RunFormat(form);
      ClearInjection(0);
      EXPECT_EQ(form.StatusLabel->text().toStdString(), "Finished: Format Unsuccessful") << which;
      ASSERT_EQ(script.Texts().size(), 2u) << which;
      const std::string said = script.Texts()[1];
      EXPECT_EQ(said.rfind("Unable to properly format disk.\n\rBe sure to select the correct disk size.\rThe disk ", 0),
                0u)
          << said;
      ExpectOldOrUnformatted(dest, inPlace, said, which);
      EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << which;
    }
    for (int track = 0; track < 80; track += 5) {
      const std::string which = std::string(inPlace ? "in place" : "replaced") + ", stopped at track " +
                                std::to_string(track);
      const std::string dest = Destination("dst.img", inPlace);
      Drives(4, dest);
      // Here true means stop, the reverse of the copy's callback. The stage is tested as well, so
      // that the same value reported in another stage does not end the run.
      const auto stopAt = [&](std::uint8_t value, std::uint8_t, std::uint8_t stage) {
        return stage == 1 && value == track;
      };
      EXPECT_EQ(FormatFloppy(0, 4, true, 0, "NEW", stopAt), frStopped) << which;
      ExpectOldOrUnformatted(dest, inPlace, "", which);
      EXPECT_EQ(ScratchFiles(), std::vector<std::string>{}) << which;
    }
  }
}

// Copies with one drive as both source and destination, so the disks are swapped at the prompts:
// InsertThenOk puts another image in the drive before it answers OK.
class OneDriveCopyTest : public InterruptedDiskTest {
 protected:
  std::string Copy(TDiskProgForm& form) {
    form.SourceText = form.DestText = "A:";
    RunCopy(form);
    return form.StatusLabel->text().toStdString();
  }
};

TEST_F(OneDriveCopyTest, ADestinationOfAnotherFormatOrWriteProtectedIsRefusedUnchanged) {
  const std::string small = Image("small.img", 720, {"-n", "SMALL"});
  const std::string locked = Destination("locked.img", false);
  ::chmod(locked.c_str(), 0444);
  struct Case {
    std::string dest;
    const char* message;
  };
  for (const Case& c : std::vector<Case>{{small, kMismatch}, {locked, kWriteProtected}}) {
    const std::string before = ReadFile(c.dest);
    // The time of change shows a rewrite with identical bytes, which comparing the contents would
    // miss.
    const std::int64_t modified = ModifiedAt(c.dest);
    Drives(4, source_);
    TDiskProgForm form;
    ModalScript script;
    script.Answer(vcl::mrOk).Then(InsertThenOk(0, c.dest)).Answer(vcl::mrCancel);
    EXPECT_EQ(Copy(form), "Finished: Disk Copy Unsuccessful");
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert Source Disk", "Insert Destination Disk", c.message}));
    EXPECT_TRUE(ReadFile(c.dest) == before) << c.dest;
    EXPECT_EQ(ModifiedAt(c.dest), modified) << c.dest;
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
  }
}

TEST_F(OneDriveCopyTest, SeveralPassesWriteTheDiskTheyBeganOnAndNoOther) {
  // Memory for 30 cylinders: three passes, the disks changed between them.
  DiskMemory().LargestFreeBlock = [] { return std::int64_t(30) * 2 * 18 * 512; };
  const std::string dest = Destination("dst.img", false), other = Destination("other.img", false);
  {
    // A wrong disk at the second destination prompt is asked to be changed.
    Drives(4, source_);
    TDiskProgForm form;
    ModalScript script;
    // The 80 cylinders go in passes of 30, 30 and 20. The source is already in the drive for the
    // first prompt; in the second pass the wrong disk is offered, so the destination prompt comes
    // twice running before the right one is accepted.
    script.Answer(vcl::mrOk)
        .Then(InsertThenOk(0, dest))
        .Then(InsertThenOk(0, source_))
        .Then(InsertThenOk(0, other))
        .Then(InsertThenOk(0, dest))
        .Then(InsertThenOk(0, source_))
        .Then(InsertThenOk(0, dest));
    EXPECT_EQ(Copy(form), "Finished: Disk Copy Successful");
    EXPECT_EQ(script.Texts(), (std::vector<std::string>{"Insert Source Disk", "Insert Destination Disk",
                                                        "Insert Source Disk", "Insert Destination Disk",
                                                        "Insert Destination Disk", "Insert Source Disk",
                                                        "Insert Destination Disk"}));
    EXPECT_TRUE(ReadFile(dest) == ReadFile(source_));
    // This disk was in the drive while a pass was waiting to be written, yet nothing may reach it.
    EXPECT_TRUE(ReadFile(other) == oldDisk_);
  }
  {
    // A write error in the second pass: the first pass's tracks are not on
    // the disk either.
    const std::string fresh = Destination("fresh.img", false);
    Drives(4, source_);
    TDiskProgForm form;
    ModalScript script;
    script.Answer(vcl::mrOk)
        .Then([&](const vcl::ModalRequest& r) {
          // Pass 1 is 30 cylinders of two sides, 60 tracks, so 66 writes succeed and the sixth
          // track of pass 2 fails. The count is kept by unit, so it carries on while the disks are
          // swapped.
          FailAfterWrites(0, 1 + 60 + 5);  // the destination check, pass 1, five tracks of pass 2
          return InsertThenOk(0, fresh)(r);
        })
        .Then(InsertThenOk(0, source_))
        .Then(InsertThenOk(0, fresh))
        .Answer(vcl::mrCancel);
    EXPECT_EQ(Copy(form), "Finished: Disk Copy Unsuccessful");
    ClearInjection(0);
    // Four prompts and the error box; the count is asserted because the next line reads the fifth
    // text.
    ASSERT_EQ(script.Texts().size(), 5u);
    EXPECT_EQ(script.Texts()[4], "Error on disk write\rThe destination disk was left unchanged.");
    EXPECT_TRUE(ReadFile(fresh) == oldDisk_);
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace hvtest
