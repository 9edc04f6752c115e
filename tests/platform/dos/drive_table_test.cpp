/*
 * Checks the drive table mostly on text held in the tests: a configuration is parsed, formatted
 * and parsed again, and a mount list in the layout of /proc/mounts becomes a list of drives, with
 * a callback answering for each device path it is asked about. A pair of loads from one temporary
 * directory shows drives.conf being written on the first start and read on the next. The last test
 * fills a table by hand and checks the type numbers returned for zero-based drive indexes.
 */
#include "platform/dos/drive_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace {

using dos::DriveConfig;
using dos::DriveKind;
using dos::DriveTable;

TEST(DriveTable, TableFileRoundTripsAndSkipsBadLines) {
  const std::string text =
      "# comment\n"
      "A: floppy 4 /images/My Disk.img\n"
      "b: floppy 2\n"
      "C: fixed /\n"
      "E: cdrom /media/cd rom\n"
      "N: network /mnt/share\n"
      "X: tape /dev/st0\n"       // unknown kind
      "Y: fixed relative/dir\n"  // not an absolute directory
      "Z floppy 4\n"             // no colon
      "1: fixed /\n";
  // Five of the ten lines survive, in the order A, B, C, E, N, so index 3 below is the CD-ROM. The
  // last line drops out because a digit is no drive letter.
  const auto configs = DriveTable::ParseTable(text);
  ASSERT_EQ(configs.size(), 5u);
  EXPECT_EQ(configs[0].image, "/images/My Disk.img");
  EXPECT_EQ(configs[1].letter, 'B');
  EXPECT_EQ(configs[1].biosDriveType, 2);
  EXPECT_TRUE(configs[1].image.empty());
  EXPECT_EQ(configs[3].kind, DriveKind::CDROM);
  EXPECT_EQ(configs[3].hostRoot, "/media/cd rom");
  // Parsed values are compared rather than text, since the first parse has already turned b into B
  // and dropped the bad lines.
  const auto again = DriveTable::ParseTable(DriveTable::FormatTable(configs));
  ASSERT_EQ(again.size(), configs.size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].letter, configs[i].letter);
    EXPECT_EQ(again[i].kind, configs[i].kind);
    EXPECT_EQ(again[i].hostRoot, configs[i].hostRoot);
    EXPECT_EQ(again[i].image, configs[i].image);
    EXPECT_EQ(again[i].biosDriveType, configs[i].biosDriveType);
  }
}

TEST(DriveTable, MountsGiveCdromNetworkAndRemovableDrives) {
  const std::string mounts =
      "/dev/vda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sr0 /media/me/CD\\040ROM iso9660 ro 0 0\n"
      "server:/export /mnt/nfs nfs4 rw 0 0\n"
      "//host/share /mnt/smb cifs rw 0 0\n"
      "me@host:/ /home/me/remote fuse.sshfs rw 0 0\n"
      "/dev/sdb1 /run/media/me/USB vfat rw 0 0\n"
      "/dev/sdc1 /srv/stick exfat rw 0 0\n"
      "/dev/sdd1 /srv/fixed ext4 rw 0 0\n";
  // The callback says yes to /dev/sdc1 alone. /dev/sdb1 under /run/media is found without it,
  // while /dev/sdd1 is left out like the root, proc and tmpfs, so ten lines give six drives in
  // mount order.
  const auto found = DriveTable::DiscoverMounts(mounts, [](const std::string& dev) { return dev == "/dev/sdc1"; });
  ASSERT_EQ(found.size(), 6u);
  EXPECT_EQ(found[0].kind, DriveKind::CDROM);
  EXPECT_EQ(found[0].hostRoot, "/media/me/CD ROM");
  EXPECT_EQ(found[1].kind, DriveKind::Network);
  EXPECT_EQ(found[2].kind, DriveKind::Network);
  EXPECT_EQ(found[3].kind, DriveKind::Network);
  EXPECT_EQ(found[4].kind, DriveKind::Removable);
  EXPECT_EQ(found[5].hostRoot, "/srv/stick");
  for (const auto& c : found) EXPECT_TRUE(c.discovered);
}

// The kernel writes blank, tab, newline and backslash in a mount's fields
// as \ooo, wherever they stand: at a field's end too.
TEST(DriveTable, MountPointsAreDecodedWhereverAnEscapeStands) {
  const struct {
    const char* field;
    const char* root;
  } cases[] = {
      {"/media/me/CD\\040", "/media/me/CD "},
      {"/media/me/\\040CD", "/media/me/ CD"},
      {"/media/me/a\\011b\\012c", "/media/me/a\tb\nc"},
      {"/media/me/back\\134", "/media/me/back\\"},
      {"/media/me/not\\08", "/media/me/not\\08"},  // no octal escape: kept as it stands
      {"/media/me/short\\04", "/media/me/short\\04"},
  };
  for (const auto& c : cases) {
    // A coded blank at the field's end must survive as part of the path, apart from the real blank
    // before iso9660.
    const auto found = DriveTable::DiscoverMounts(std::string("/dev/sr0 ") + c.field + " iso9660 ro 0 0\n",
                                                  [](const std::string&) { return false; });
    ASSERT_EQ(found.size(), 1u) << c.field;
    EXPECT_EQ(found[0].hostRoot, c.root) << c.field;
  }
}

TEST(DriveTable, FirstStartWritesTheDefaultsAndLaterStartsReadTheFile) {
  hvtest::TempDir config;
  DriveTable first = DriveTable::Load(config.Path());
  EXPECT_TRUE(std::filesystem::exists(config / "drives.conf"));
  ASSERT_NE(first.FindLetter('A'), nullptr);
  EXPECT_EQ(first.FindLetter('A')->Kind(), DriveKind::Floppy);
  ASSERT_NE(first.FindLetter('C'), nullptr);
  EXPECT_EQ(first.FindLetter('C')->Config().hostRoot, "/");

  // The new text has no A, so the null result below shows that defaults are not mixed into an
  // existing file.
  config.WriteFile("drives.conf", "C: fixed " + config.Path() + "\nK: network /tmp\n");
  DriveTable second = DriveTable::Load(config.Path());
  EXPECT_EQ(second.FindLetter('A'), nullptr);
  EXPECT_EQ(second.FindLetter('C')->Config().hostRoot, config.Path());
  EXPECT_EQ(dos::GetDriveTypeOf(second, 'K' - 'A'), 4);
}

TEST(DriveTable, DriveTypesAreTheWindowsNumbers) {
  DriveTable t;
  t.Add({'A', DriveKind::Floppy, "", 4, "", false});
  t.Add({'C', DriveKind::Fixed, "/", 0, "", false});
  t.Add({'D', DriveKind::CDROM, "/", 0, "", false});
  t.Add({'E', DriveKind::Removable, "/", 0, "", false});
  t.Add({'N', DriveKind::Network, "/", 0, "", false});
  // Expected for A to E: B was not added and gives 0, and the CD-ROM shares 4 with the network
  // drive. The floppy gives 2 although its biosDriveType is 4.
  const int expected[] = {2, 0, 3, 4, 2};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dos::GetDriveTypeOf(t, i), expected[i]) << char('A' + i);
  EXPECT_EQ(dos::GetDriveTypeOf(t, 'N' - 'A'), 4);
  EXPECT_EQ(dos::GetDriveTypeOf(t, 25), 0);
}

}  // namespace
