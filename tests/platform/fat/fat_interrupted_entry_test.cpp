// A new entry whose long-name slots and short entry lie in two directory
// sectors that are apart on the disk (two clusters of a directory, with
// another file's cluster between them), so that they take two writes; the
// writes cut off after the first one (as a kill or a lost disk would): the
// disk holds at worst a plain short entry, never long-name entries without
// their entry, and every other entry stays.
#include <climits>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/recording_device.h"

namespace hvtest {
namespace {

class FatInterruptedEntryTest : public FatVolumeTest {};

TEST_F(FatInterruptedEntryTest, ANewLongNameCutOffBetweenItsSectorsLeavesNoOrphanedPart) {
  for (const bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a new directory" : "a new file");
    Format(1440);
    // SUB's first cluster (one sector on this disk), then GAP.TXT's right
    // after it; "." and ".." and thirteen one-slot entries leave SUB's last
    // slot free, so the new name's three slots run on into a new cluster
    // of SUB's, past GAP.TXT's.
    Vol().MakeDir(P("SUB"));
    Put("GAP.TXT", "between");
    for (int i = 0; i < 13; ++i) Put("SUB/F" + std::to_string(i) + ".TXT", "bystander " + std::to_string(i));
    const std::string before = ReadFile(image_);
    // Made whole once to count its writes, then again on the same disk
    // with the last write cut off: the entry's second sector.
    const auto make = [&](int writesLeft) {
      RecordingDevice device(*device_, writesLeft);
      fat::Volume volume(device, [] { return PinnedTime(); });
      const fat::Path name = P("SUB/A long name cut off.txt");
      try {
        directory ? volume.MakeDir(name) : (void)volume.Open(name, fat::OpenMode::Create);
      } catch (const fat::Error&) {
        EXPECT_TRUE(device.Stopped());
      }
      return device.Writes();
    };
    const int writes = make(INT_MAX);
    ASSERT_GE(writes, 2);
    TempDir::WriteTo(image_, before);
    EXPECT_EQ(make(writes - 1), writes - 1);
    std::string report;
    EXPECT_EQ(Fsck(image_, &report), 0) << report;
    const std::vector<std::string> tree = MtoolsTree(image_);
    for (int i = 0; i < 13; ++i) {
      std::string contents;
      EXPECT_TRUE(MtoolsRead(image_, "/SUB/F" + std::to_string(i) + ".TXT", contents));
      EXPECT_EQ(contents, "bystander " + std::to_string(i));
    }
    for (const std::string& path : tree) EXPECT_EQ(path.find("cut off"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace hvtest
