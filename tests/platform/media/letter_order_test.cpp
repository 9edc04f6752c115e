// The order DOS gives FAT partitions drive letters, over several disks.
#include <gtest/gtest.h>

#include "platform/media/letter_order.h"

namespace {

// Builds disk layouts in memory, without images or devices, and checks the order in which
// media::DosLetterOrder hands out letters. Part and Disk make the input, and Letters turns the
// resulting slots into short strings that can be compared with the expected list.
media::Partition Part(int number, bool fat, bool logical = false, bool active = false, bool hidden = false) {
  media::Partition p;
  p.number = number;
  p.fat = fat;
  p.logical = logical;
  p.active = active;
  p.hidden = hidden;
  return p;
}

media::DiskLayout Disk(std::vector<media::Partition> parts) {
  media::DiskLayout d;
  d.partitions = std::move(parts);
  return d;
}

// What each letter from C: on names, as "disk:number".
std::vector<std::string> Letters(const std::vector<media::DiskLayout>& disks) {
  std::vector<std::string> out;
  // A slot's index is a position in the partitions vector, not a partition number. In the first
  // case, logical partition 5 is at index 2 of disk 0 and comes out as "0:5".
  for (const media::LetterSlot& s : media::DosLetterOrder(disks))
    out.push_back(std::to_string(s.disk) + ":" + std::to_string(disks[s.disk].partitions[s.index].number));
  return out;
}

TEST(LetterOrderTest, FirstPrimariesThenLogicalsThenOtherPrimariesThenHidden) {
  struct Case {
    const char* name;
    std::vector<media::DiskLayout> disks;
    std::vector<std::string> letters;
  };
  media::Partition extended = Part(2, false);
  extended.extended = true;
  // In the third case the first round takes 0:1, then 1:2 because partition 1 of that disk is not
  // FAT, then 2:0. The logical 0:5 follows, and the primaries left over, 0:3 and 1:3, come last.
  const Case cases[] = {
      {"one disk: the primary, then its logical partitions in chain order",
       {Disk({Part(1, true), extended, Part(5, true, true), Part(6, false, true), Part(7, true, true)})},
       {"0:1", "0:5", "0:7"}},
      {"the active primary goes first, the other primaries after the logical ones",
       {Disk({Part(1, true), extended, Part(3, true, false, true), Part(4, true), Part(5, true, true)})},
       {"0:3", "0:5", "0:1", "0:4"}},
      {"each disk's first primary before any logical partition",
       {Disk({Part(1, true), Part(3, true), extended, Part(5, true, true)}),
        Disk({Part(1, false), Part(2, true), Part(3, true)}),
        Disk({Part(0, true)})},
       {"0:1", "1:2", "2:0", "0:5", "0:3", "1:3"}},
      {"hidden FAT partitions last, so that no other letter moves",
       {Disk({Part(1, true, false, false, true), extended, Part(3, true), Part(5, true, true, false, true)}),
        Disk({Part(1, true)})},
       {"0:3", "1:1", "0:1", "0:5"}},
      {"a disk without FAT partitions takes no letter",
       {Disk({Part(1, false), Part(2, false)}), Disk({Part(1, true)})},
       {"1:1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Letters(c.disks), c.letters);
  }
}

}  // namespace
