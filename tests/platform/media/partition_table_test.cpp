// Partition tables as libblkid reads them and our checks mend them: offsets
// against sfdisk's own listing, FAT recognition, damaged tables (each read
// as far as it is sound, with a sentence naming the fault) and disks that
// are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

#include "platform/media/disk_image.h"
#include "platform/media/media_error.h"
#include "platform/media/media_fixture.h"
#include "support/ends_without_blocking.h"
#include "support/require_tool.h"

namespace {

using hvtest::kMiB;

// Opens an image and turns a MediaError into a recorded failure and a null pointer. ADD_FAILURE
// doesn't stop the test, so a caller has to assert the result before it reads the layout.
// Exceptions of other types pass through.
std::shared_ptr<media::DiskImage> OpenOrFail(const std::string& path) {
  try {
    return media::DiskImage::Open(path);
  } catch (const media::MediaError& e) {
    ADD_FAILURE() << "refused: " << e.what();
    return nullptr;
  }
}

// Keeps the layout's own order, so comparing the result with a list checks the order of the
// partitions as well as their numbers.
std::vector<int> Numbers(const media::DiskLayout& layout) {
  std::vector<int> numbers;
  for (const media::Partition& p : layout.partitions) numbers.push_back(p.number);
  return numbers;
}

// Joins the sentences with a line break after each, so that one search covers them all and a
// phrase cannot match across two sentences.
std::string AllProblems(const media::DiskLayout& layout) {
  std::string all;
  for (const std::string& p : layout.problems) all += p + "\n";
  return all;
}

// Pairs the two lists by position, so both must come in the same order; sfdisk's listing is the
// reference. The size check keeps the index in range, but a failed ASSERT returns only from this
// helper, and the calling test goes on.
void ExpectMatchesSfdisk(const media::DiskLayout& layout, const std::string& image) {
  const std::vector<hvtest::SfdiskEntry> listed = hvtest::SfdiskJson(image);
  ASSERT_EQ(listed.size(), layout.partitions.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const media::Partition& p = layout.partitions[i];
    SCOPED_TRACE("partition " + std::to_string(listed[i].number));
    EXPECT_EQ(p.number, listed[i].number);
    // sfdisk counts sectors and the layout counts bytes: a start of 2048 becomes 1048576.
    EXPECT_EQ(p.start, listed[i].start * 512);
    EXPECT_EQ(p.bytes, listed[i].size * 512);
    // sfdisk prints an MBR type as hex digits without a prefix, so "e" is read as 14 and "83" as
    // 131. A GPT type is compared as text, letter case included.
    if (layout.kind == media::TableKind::kMbr)
      EXPECT_EQ(p.mbrType, std::stoul(listed[i].type, nullptr, 16));
    else
      EXPECT_EQ(p.gptType, listed[i].type);
  }
}

class PartitionTableTest : public ::testing::Test {
 protected:
  // Must stay declared before image_, whose initializer uses it: members are initialized in the
  // order of their declaration.
  hvtest::TempDir dir_;
  std::string image_ = dir_ / "disk.img";
};

TEST_F(PartitionTableTest, MbrWithExtendedPartitionMatchesSfdisk) {
  hvtest::MakeMixedMbr(image_);
  const auto disk = OpenOrFail(image_);
  ASSERT_TRUE(disk);
  const media::DiskLayout& layout = disk->Layout();
  EXPECT_EQ(layout.kind, media::TableKind::kMbr);
  EXPECT_EQ(layout.diskBytes, hvtest::kMixedBytes);
  EXPECT_TRUE(layout.problems.empty()) << AllProblems(layout);
  ExpectMatchesSfdisk(layout, image_);

  struct Expect {
    int number;
    bool fat, logical, extended;
    const char* fsType;
    const char* label;
    const char* nameHas;
  };
  // In layout order: the primary slots first, then the logical partitions, which count from 5
  // however many primaries there are. Number 4 is missing because that slot is empty. The extended
  // partition is listed too, as a container without a file system or label.
  const Expect expected[] = {
      {1, true, false, false, "vfat", "PRIMARY", "FAT16"},
      {2, false, false, true, "", "", "Extended"},
      {3, false, false, false, "", "", "Linux"},
      {5, true, true, false, "vfat", "LOGICAL", "FAT16"},
      {6, false, true, false, "", "", "Linux"},
  };
  ASSERT_EQ(layout.partitions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const media::Partition& p = layout.partitions[i];
    SCOPED_TRACE(p.number);
    EXPECT_EQ(p.number, expected[i].number);
    EXPECT_EQ(p.fat, expected[i].fat);
    EXPECT_EQ(p.logical, expected[i].logical);
    EXPECT_EQ(p.extended, expected[i].extended);
    EXPECT_EQ(p.fsType, expected[i].fsType);
    EXPECT_EQ(p.fsLabel, expected[i].label);
    EXPECT_NE(p.typeName.find(expected[i].nameHas), std::string::npos) << p.typeName;
    EXPECT_TRUE(p.damage.empty()) << p.damage;
  }
  // mtools finds the volume where the layout says it is.
  std::string listing;
  // mtools takes a byte offset after @@. Index 3 is partition 5, so the offset is 36864 * 512 =
  // 18874368.
  EXPECT_EQ(hvtest::Tool({"mdir", "-i", image_ + "@@" + std::to_string(layout.partitions[3].start), "::/"},
                         &listing),
            0);
  EXPECT_NE(listing.find("LOGICAL"), std::string::npos) << listing;
}

TEST_F(PartitionTableTest, GptFatNeedsBasicDataTypeAndFatContent) {
  hvtest::Truncated(image_, 40 * kMiB);
  const std::string basicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
  const std::string efi = "C12A7328-F81F-11D2-BA4B-00A0C93EC93B";
  hvtest::Sfdisk(image_, "label: gpt\n"
                         "start=2048, size=20480, type=" + basicData + ", name=\"data\"\n"
                         "start=22528, size=8192, type=0FC63DAF-8483-4772-8E79-3D69D8477DE4\n"
                         "start=30720, size=20480, type=" + basicData + "\n"
                         "start=51200, size=20480, type=" + efi + "\n");
  // Only partitions 1 and 4 are formatted. Partition 3 has the right type but holds zeros, and
  // partition 4 holds a FAT but has the EFI type, so each lacks just one of the two conditions and
  // must not count as fat.
  hvtest::MkfsFatAt(image_, 2048, 20480, {"-F", "16", "-n", "GPTFAT"});
  hvtest::MkfsFatAt(image_, 51200, 20480, {"-F", "16"});
  const auto disk = OpenOrFail(image_);
  ASSERT_TRUE(disk);
  const media::DiskLayout& layout = disk->Layout();
  EXPECT_EQ(layout.kind, media::TableKind::kGpt);
  EXPECT_TRUE(layout.problems.empty()) << AllProblems(layout);
  ExpectMatchesSfdisk(layout, image_);
  // Fatal, because the fixed indexes below need four partitions and a failed size check in
  // ExpectMatchesSfdisk would not have ended this test.
  ASSERT_EQ(Numbers(layout), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(layout.partitions[0].fat);
  EXPECT_EQ(layout.partitions[0].gptName, "data");
  EXPECT_EQ(layout.partitions[0].fsLabel, "GPTFAT");
  EXPECT_FALSE(layout.partitions[1].fat);
  EXPECT_NE(layout.partitions[1].typeName.find("Linux"), std::string::npos);
  EXPECT_FALSE(layout.partitions[2].fat) << "basic data without a FAT in it";
  EXPECT_FALSE(layout.partitions[3].fat) << "the EFI system partition gets no letter";
  EXPECT_EQ(layout.partitions[3].fsType, "vfat");
  EXPECT_NE(layout.partitions[3].typeName.find("EFI"), std::string::npos);
}

TEST_F(PartitionTableTest, DiskWithoutTableIsOneWholeDiskPartition) {
  // With -C mkfs.fat creates the file itself, with 16384 blocks of 1 KiB, which gives the 16 MiB
  // expected below.
  ASSERT_EQ(hvtest::Tool({"mkfs.fat", "-C", "--invariant", "-F", "16", "-n", "STICK", image_, "16384"}), 0);
  const auto disk = OpenOrFail(image_);
  ASSERT_TRUE(disk);
  const media::DiskLayout& layout = disk->Layout();
  EXPECT_EQ(layout.kind, media::TableKind::kNone);
  ASSERT_EQ(layout.partitions.size(), 1u);
  EXPECT_EQ(layout.partitions[0].number, 0);
  EXPECT_EQ(layout.partitions[0].start, 0u);
  EXPECT_EQ(layout.partitions[0].bytes, 16 * kMiB);
  EXPECT_TRUE(layout.partitions[0].fat);
  EXPECT_EQ(layout.partitions[0].fsLabel, "STICK");

  // Asked for only here, so that the FAT half above runs without mkfs.ext2.
  HV_REQUIRE(hvtest::HaveProgram("mkfs.ext2"), "mkfs.ext2 (e2fsprogs) is not installed");
  const std::string ext = dir_ / "ext.img";
  hvtest::Truncated(ext, 8 * kMiB);
  ASSERT_EQ(hvtest::Tool({"mkfs.ext2", "-q", "-F", ext}), 0);
  const auto other = OpenOrFail(ext);
  ASSERT_TRUE(other);
  ASSERT_EQ(other->Layout().partitions.size(), 1u);
  EXPECT_FALSE(other->Layout().partitions[0].fat);
  EXPECT_EQ(other->Layout().partitions[0].fsType, "ext2");
}

// A damaged copy of the mixed image: what is done to it, the partitions
// read, the ones marked damaged, and what a problem sentence must say.
struct DamageCase {
  const char* name;
  std::function<void(const std::string&)> damage;
  std::vector<int> numbers;
  // A subset of `numbers`, in the same order; a partition that was left out of the layout cannot
  // appear here.
  std::vector<int> damaged;
  // Looked for as a part of the joined problems, so further sentences do not fail a case.
  const char* problem;
};

// Where sfdisk put the EBRs of the mixed image's logical partitions.
constexpr std::uint64_t kFirstEbr = 34816, kSecondEbr = 57344;

// An entry that starts past the end, has no sectors or lies outside the extended partition is left
// out. One that overlaps another, runs past the end or covers sector 0 stays, marked as damaged. A
// looping chain costs no partition.
TEST_F(PartitionTableTest, DamagedTablesAreReadAsFarAsSound) {
  using hvtest::PutMbrEntry;
  // Slots count from 0, so slot 3 of sector 0 is partition 4. In an EBR, slot 0 is the logical
  // partition, counted from that EBR: 57344 + 2048 = 59392, and 40000 sectors end at 99391, past
  // the extended partition's last sector 75775. Slot 1 links to the next EBR, counted from the
  // extended partition's start: 0 leads back to 34816, and 22528 leads to 57344 itself.
  const DamageCase cases[] = {
      {"chain loops back to its first EBR",
       [](const std::string& i) { PutMbrEntry(i, kSecondEbr, 1, 0x05, 0, 4096); },
       {1, 2, 3, 5, 6}, {}, "loops back to the EBR at sector 34816"},
      {"chain loops onto its own EBR",
       [](const std::string& i) { PutMbrEntry(i, kSecondEbr, 1, 0x05, kSecondEbr - kFirstEbr, 4096); },
       {1, 2, 3, 5, 6}, {}, "loops back to the EBR at sector 57344"},
      {"FAT primary reaches past the end",
       [](const std::string& i) { PutMbrEntry(i, 0, 2, 0x0C, 75776, 100000); },
       {1, 2, 3, 5, 6}, {3}, "Partition 3 (sectors 75776-175775) reaches past the end of the image (81920 sectors)"},
      {"primary starts past the end",
       [](const std::string& i) { PutMbrEntry(i, 0, 3, 0x0C, 90000, 100); },
       {1, 2, 3, 5, 6}, {}, "Partition 4 (sectors 90000-90099) starts past the end"},
      {"primaries overlap",
       [](const std::string& i) { PutMbrEntry(i, 0, 3, 0x0C, 30000, 4000); },
       {1, 2, 3, 4, 5, 6}, {1, 4}, "Partitions 1 and 4 overlap (sectors 30000-33999)"},
      {"logical partition outside the extended one",
       [](const std::string& i) { PutMbrEntry(i, kSecondEbr, 0, 0x83, 2048, 40000); },
       {1, 2, 3, 5}, {}, "(sectors 59392-99391) lies outside the extended partition 2; it is left out"},
      {"typed slot without sectors",
       [](const std::string& i) { PutMbrEntry(i, 0, 3, 0x0C, 80000, 0); },
       {1, 2, 3, 5, 6}, {}, "Partition 4 has type W95 FAT32 (LBA) but no sectors"},
      {"partition over the MBR itself",
       [](const std::string& i) { PutMbrEntry(i, 0, 3, 0x0C, 0, 100); },
       {1, 2, 3, 4, 5, 6}, {4}, "Partition 4 starts in sector 0"},
  };
  // Built once and copied for each case, so that no case sees the damage of the one before.
  const std::string pristine = dir_ / "pristine.img";
  hvtest::MakeMixedMbr(pristine);
  // The boot signature in the last two bytes of both sectors shows that sfdisk put its EBRs where
  // the constants say; otherwise the cases would patch unrelated sectors.
  ASSERT_EQ(hvtest::BytesAt(pristine, kFirstEbr * 512 + 510, 2), "\x55\xAA");
  ASSERT_EQ(hvtest::BytesAt(pristine, kSecondEbr * 512 + 510, 2), "\x55\xAA");
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second case on the target exists, and copy_file would fail without
    // overwrite_existing.
    std::filesystem::copy_file(pristine, image_, std::filesystem::copy_options::overwrite_existing);
    c.damage(image_);
    std::shared_ptr<media::DiskImage> disk;
    // Two cases turn the EBR chain into a circle, which a reader that forgot where it had been
    // would follow for ever. The lambda captures by reference to hand the disk out.
    ASSERT_TRUE(hvtest::EndsWithoutBlocking([&] { disk = OpenOrFail(image_); }, ""));
    ASSERT_TRUE(disk);
    const media::DiskLayout& layout = disk->Layout();
    EXPECT_EQ(Numbers(layout), c.numbers);
    EXPECT_NE(AllProblems(layout).find(c.problem), std::string::npos) << AllProblems(layout);
    std::vector<int> damaged;
    for (const media::Partition& p : layout.partitions) {
      // Holds for damaged partitions too: the one entered as sectors 75776-175775 may be reported
      // with at most the 6144 sectors left before the end at 81920.
      EXPECT_LE(p.start + p.bytes, layout.diskBytes) << p.number;
      if (!p.damage.empty()) damaged.push_back(p.number);
    }
    EXPECT_EQ(damaged, c.damaged);
  }
}

TEST_F(PartitionTableTest, GptBackupHeaderServesWhenThePrimaryIsDamaged) {
  hvtest::Truncated(image_, 8 * kMiB);
  hvtest::Sfdisk(image_, "label: gpt\nstart=2048, size=4096, type=L\n");
  // Clears sector 1, the primary header, and leaves the protective MBR before it and the entries
  // after it alone.
  hvtest::PutBytes(image_, 512, std::string(512, '\0'));
  const auto disk = OpenOrFail(image_);
  ASSERT_TRUE(disk);
  EXPECT_EQ(Numbers(disk->Layout()), std::vector<int>{1});
  EXPECT_NE(AllProblems(disk->Layout()).find("its backup in the last sector was read"), std::string::npos);

  // The last sector holds the backup header, so now both are gone. Refusal opens the image afresh,
  // independently of `disk`.
  hvtest::PutBytes(image_, 8 * kMiB - 512, std::string(512, '\0'));
  EXPECT_NE(hvtest::Refusal(image_).find("neither the GPT header in sector 1 nor its backup"), std::string::npos)
      << hvtest::Refusal(image_);
}

TEST_F(PartitionTableTest, DisksWithNothingToReadAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"blank", [](const std::string& i) { hvtest::Truncated(i, 4 * kMiB); }, "is blank"},
      {"shorter than a sector", [](const std::string& i) { hvtest::TempDir::WriteTo(i, std::string(100, 'x')); },
       "is too small to be a disk image (100 bytes)"},
      {"random bytes",
       [](const std::string& i) {
         // The fixed seed gives the same bytes on every run.
         std::mt19937 rng(7);
         std::string bytes(256 * 1024, '\0');
         for (char& b : bytes) b = char(rng());
         hvtest::TempDir::WriteTo(i, bytes);
       },
       "holds neither a partition table nor a known file system"},
      {"boot signature over a bad table",
       [](const std::string& i) {
         // The file has to exist first, as PutBytes opens it without creating it.
         hvtest::Truncated(i, 4 * kMiB);
         // A boot flag is valid only as 0x00 or 0x80, so 0x42 spoils the table, while the
         // signature written next still makes the sector look like a boot sector.
         hvtest::PutMbrEntry(i, 0, 0, 0x0C, 2048, 4096, 0x42);
         hvtest::PutBytes(i, 510, "\x55\xAA");
       },
       "neither a valid partition table nor a FAT boot sector"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // truncate keeps what a file already holds, so without this the last case would start with the
    // random bytes of the one before.
    std::filesystem::remove(image_);
    c.make(image_);
    const std::string said = hvtest::Refusal(image_);
    // Each refusal must name the image as well as the reason.
    EXPECT_NE(said.find(image_), std::string::npos) << said;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

// Unlike the ext2 image above, which opens as one whole-disk partition, an image with a recognized
// CD-ROM file system is refused.
TEST_F(PartitionTableTest, CdRomImageIsNoHardDisk) {
  HV_REQUIRE(hvtest::HaveProgram("xorriso"), "xorriso is not installed");
  hvtest::TempDir::WriteTo(dir_ / "tree/readme.txt", "hello\n");
  ASSERT_EQ(hvtest::Tool({"xorriso", "-as", "mkisofs", "-quiet", "-o", image_, dir_ / "tree"}), 0);
  EXPECT_NE(hvtest::Refusal(image_).find("is a CD-ROM image (iso9660)"), std::string::npos) << hvtest::Refusal(image_);
}

}  // namespace
