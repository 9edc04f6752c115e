// A new entry whose long-name slots and short entry lie in two directory
// sectors, its writes cut off after the first one (as a kill or a lost
// disk would): the disk holds at worst a plain short entry, never
// long-name entries without their entry, and every other entry stays.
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
    // Fifteen one-slot entries: the new name's three slots start at the
    // root's first sector's last slot and run on into its second sector.
    for (int i = 0; i < 15; ++i) Put("F" + std::to_string(i) + ".TXT", "bystander " + std::to_string(i));
    const std::string before = ReadFile(image_);
    // Made whole once to count its writes, then again on the same disk
    // with the last write cut off: the entry's second sector.
    const auto make = [&](int writesLeft) {
      RecordingDevice device(*device_, writesLeft);
      fat::Volume volume(device, [] { return PinnedTime(); });
      const fat::Path name = P("A long name cut off.txt");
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
    for (int i = 0; i < 15; ++i) {
      std::string contents;
      EXPECT_TRUE(MtoolsRead(image_, "/F" + std::to_string(i) + ".TXT", contents));
      EXPECT_EQ(contents, "bystander " + std::to_string(i));
    }
    for (const std::string& path : tree) EXPECT_EQ(path.find("cut off"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace hvtest
