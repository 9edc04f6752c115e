// Fixed cases of the FAT volume, each checked with fsck.fat and mtools.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/fat/fat_fixture.h"

namespace hvtest {
namespace {

using fat::OpenMode;

// Keeps the order in which the volume lists its entries. The tests compare the result unsorted, so
// they check directory order as well as names.
std::vector<std::string> Names(const std::vector<fat::Entry>& entries) {
  std::vector<std::string> n;
  for (const fat::Entry& e : entries) n.push_back(e.name);
  return n;
}

// KEEP.TXT holds 12 bytes in one cluster. The room left for it is therefore every free cluster
// plus the unused tail of its own, and the test writes one byte more than that, then exactly that
// much.
TEST_F(FatVolumeTest, FullDiskRaisesDiskFullAndLeavesTheFileAsItWas) {
  Format(360);
  const fat::Space empty = Vol().FreeSpace();
  // Derived from the mounted volume rather than fixed, so the sums below hold for whatever cluster
  // size mkfs.fat picks for this disk.
  const std::uint32_t clusterBytes = empty.sectorsPerCluster * 512;
  Put("KEEP.TXT", "old contents");
  const std::uint32_t freeBytes = (empty.freeClusters - 1) * clusterBytes;

  // One byte too many: nothing of it is written, nothing allocated.
  auto f = Vol().Open(P("KEEP.TXT"), OpenMode::ReadWrite);
  // "old contents" is 12 bytes long, so this is the end of the file and both writes below append.
  // The refused write must leave the file usable, because the same handle is used again for the
  // write that fits.
  f->Seek(12);
  const std::string tooMuch(freeBytes + clusterBytes - 12 + 1, 'x');
  EXPECT_EQ(CodeOf([&] { f->Write(tooMuch.data(), tooMuch.size()); }), fat::kDiskFull);
  EXPECT_EQ(f->Size(), 12u);
  // Still one cluster less than on the empty disk: the one that KEEP.TXT had before the refused
  // write.
  EXPECT_EQ(Vol().FreeSpace().freeClusters, empty.freeClusters - 1);

  // Exactly the free space fits; then a new file cannot get its first cluster.
  const std::string exactly(freeBytes + clusterBytes - 12, 'y');
  f->Write(exactly.data(), exactly.size());
  f->Close();
  EXPECT_EQ(Vol().FreeSpace().freeClusters, 0u);
  // Opening with Create makes the directory entry, and only the write that follows needs a
  // cluster. The error therefore comes after MORE.TXT already exists.
  EXPECT_EQ(CodeOf([&] { Put("MORE.TXT", "z"); }), fat::kDiskFull);
  // Unlike an empty file, a new directory needs a cluster at once for its "." and ".." entries.
  EXPECT_EQ(CodeOf([&] { Vol().MakeDir(P("DIR")); }), fat::kDiskFull);
  EXPECT_EQ(Get("MORE.TXT"), "");  // created, but empty
  ExpectClean();
  std::string read;
  ASSERT_TRUE(MtoolsRead(image_, "/KEEP.TXT", read));
  // EXPECT_TRUE on a comparison, not EXPECT_EQ, so that a failure does not print hundreds of
  // kilobytes.
  EXPECT_TRUE(read == "old contents" + exactly);
}

// The root of a FAT12 disk has a fixed size, so running out of entries is reported as access
// denied and not as disk full: free clusters remain throughout.
TEST_F(FatVolumeTest, FullRootDirectoryRefusesNewEntriesWhileSubdirectoriesGrow) {
  Format(720);  // 112 root entries, 1024-byte clusters of 32 entries
  Vol().MakeDir(P("SUB"));
  // SUB already holds one of the 112 slots and these 111 files take the rest. They are empty, so
  // they use no clusters, and their short upper-case names need no more than one entry each.
  for (int i = 1; i < 112; ++i) Put("F" + std::to_string(i), "");
  EXPECT_EQ(CodeOf([&] { Put("ONEMORE", ""); }), fat::kAccessDenied);
  EXPECT_EQ(CodeOf([&] { Vol().MakeDir(P("DIR2")); }), fat::kAccessDenied);
  // A volume label is an entry of the root as well, so it needs a free slot like any file.
  EXPECT_EQ(CodeOf([&] { Vol().CreateLabel("LABEL"); }), fat::kAccessDenied);
  // A subdirectory takes a new cluster whenever it is full.
  for (int i = 0; i < 100; ++i) Put("SUB/N" + std::to_string(i) + ".TXT", std::to_string(i));
  // With "." and ".." the directory holds 102 entries, which takes four clusters of 32. The two
  // dot entries are not part of the listing.
  EXPECT_EQ(Vol().List(P("SUB")).size(), 100u);
  EXPECT_EQ(Get("SUB/N99.TXT"), "99");
  ExpectClean();
  EXPECT_EQ(MtoolsTree(image_).size(), 112u + 100u);
  // A freed slot is used again.
  Vol().Remove(P("F7"));
  Put("ONEMORE", "x");
  EXPECT_EQ(Get("ONEMORE"), "x");
  ExpectClean();
}

// Builds a chain of ten directories, D0/D1/.../D9, with one file at the bottom, and takes it down
// again until the disk is as empty as it was after formatting.
TEST_F(FatVolumeTest, NestedDirectoriesAreCreatedAndRemovedInnermostFirst) {
  Format(1440);
  std::string path;
  for (int depth = 0; depth < 10; ++depth) {
    path += (depth ? "/D" : "D") + std::to_string(depth);
    Vol().MakeDir(P(path));
  }
  Put(path + "/LEAF.TXT", "deep");
  ExpectClean();
  std::string read;
  ASSERT_TRUE(MtoolsRead(image_, "/" + path + "/LEAF.TXT", read));
  EXPECT_EQ(read, "deep");
  // D0 still holds D1, so it is refused: removal does not work recursively.
  EXPECT_EQ(CodeOf([&] { Vol().RemoveDir(P("D0")); }), fat::kAccessDenied);
  Vol().Remove(P(path + "/LEAF.TXT"));
  // Starts at the full path and drops the last component each time, so each directory is empty
  // when its turn comes. The loop ends at the empty path, which is the root and cannot be removed.
  for (fat::Path p = P(path); !p.empty(); p.pop_back()) Vol().RemoveDir(p);
  EXPECT_TRUE(Vol().List({}).empty());
  // Each directory took a cluster, so a single one not given back would make these counts differ.
  EXPECT_EQ(Vol().FreeSpace().freeClusters, Vol().FreeSpace().totalClusters);
  ExpectClean();
}

TEST_F(FatVolumeTest, DeletingAndRenamingRemoveTheLongNameEntries) {
  Format(1440);
  const std::string host = dir_ / "h.txt";
  TempDir::WriteTo(host, "first");
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, host, "::/a long file name.text"}), 0);
  TempDir::WriteTo(host, "second");
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, host, "::/another long name.text"}), 0);
  TempDir::WriteTo(host, "third");
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, host, "::/third long name.text"}), 0);
  EXPECT_EQ(Names(Vol().List({})),
            (std::vector<std::string>{"a long file name.text", "another long name.text", "third long name.text"}));

  Vol().Remove(P("alongf~1.tex"));  // by its alias
  // The new name fits 8.3, so the renamed file needs no long-name entries and the old ones have to
  // go.
  Vol().Rename(P("THIRDL~1.TEX"), P("THIRD.TXT"));
  ExpectClean();
  std::vector<std::string> tree = MtoolsTree(image_);
  // Byte order puts upper case before lower case, so /THIRD.TXT comes first.
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, (std::vector<std::string>{"/THIRD.TXT", "/another long name.text"}));
  // Only the untouched file keeps long-name entries.
  const std::string bytes = ReadFile(image_);
  int live = 0;
  // Walks the 14 root sectors (19 to 32) one 32-byte entry at a time. Byte 11 is the attribute and
  // byte 0 carries the deleted mark. A deleted entry can keep its attribute, so both have to be
  // tested.
  for (std::size_t at = 19 * 512; at < 33 * 512; at += 32)
    live += std::uint8_t(bytes[at + 11]) == fat::kAttrLongName && std::uint8_t(bytes[at]) != fat::kEntryDeleted;
  // A long-name entry holds 13 characters, and "another long name.text" has 22, so it needs two.
  EXPECT_EQ(live, 2);
}

// Moving a directory changes its parent, so its ".." entry must be rewritten along with the
// entries in the old and new directories. Files inside it move along without being touched
// themselves.
TEST_F(FatVolumeTest, RenameMovesFilesAndDirectoriesAcrossDirectories) {
  Format(720);
  Vol().MakeDir(P("A"));
  Vol().MakeDir(P("B"));
  Vol().MakeDir(P("B/C"));
  Vol().MakeDir(P("A/TREE"));
  Put("A/TREE/IN.TXT", "inside");
  Put("A/FILE.TXT", "file");

  Vol().Rename(P("A/FILE.TXT"), P("B/C/MOVED.TXT"));
  Vol().Rename(P("A/TREE"), P("B/C/TREE"));
  Vol().Rename(P("B/C"), P("C2"));  // up to the root: ".." becomes 0
  // Moving a directory below itself would cut the whole subtree off from the root, so it has to be
  // refused.
  EXPECT_EQ(CodeOf([&] { Vol().Rename(P("C2"), P("C2/TREE/C3")); }), fat::kAccessDenied);
  EXPECT_TRUE(Vol().List(P("A")).empty());
  EXPECT_EQ(Get("C2/MOVED.TXT"), "file");
  EXPECT_EQ(Get("C2/TREE/IN.TXT"), "inside");
  ExpectClean();  // fsck checks every ".." against the real parent
  std::vector<std::string> tree = MtoolsTree(image_);
  std::sort(tree.begin(), tree.end());
  EXPECT_EQ(tree, (std::vector<std::string>{"/A/", "/B/", "/C2/", "/C2/MOVED.TXT", "/C2/TREE/", "/C2/TREE/IN.TXT"}));
  // Only the name's case differs: the same entry, renamed in place.
  Vol().Rename(P("C2/MOVED.TXT"), P("C2/moved.txt"));
  // The entry also keeps its place ahead of TREE, as the unsorted comparison shows.
  EXPECT_EQ(Names(Vol().List(P("C2"))), (std::vector<std::string>{"moved.txt", "TREE"}));
}

TEST_F(FatVolumeTest, NamesFollowDosRules) {
  Format(1440);
  Put("mixed.txt", "1");
  Put("VERYLONG.TEX", "2");
  // A name whose first byte is E5h as DOS had it (an OEM character): stored
  // with the 05h escape.
  std::string bytes = ReadFile(image_);
  // Writes the third root slot, after the two files just made. The first 12 bytes are the 11-byte
  // name field and the attribute 20h; the 20 zero bytes after them give an empty file with no
  // cluster.
  bytes.replace(19 * 512 + 64, 32, std::string("\x05X      TXT\x20", 12) + std::string(20, '\0'));
  TempDir::WriteTo(image_, bytes);
  EXPECT_EQ(Names(Vol().List({})), (std::vector<std::string>{"mixed.txt", "VERYLONG.TEX", "\xE5X.TXT"}));
  EXPECT_EQ(Get("MiXeD.tXt"), "1");
  EXPECT_TRUE(Vol().Lookup(P("\xE5x.txt")));
  // A name longer than 8.3 is never taken for the 8.3 name it starts with.
  for (const char* name : {"verylongname.text", "VERYLONG.TEXT", "VERYLONGN.TEX", "report_2023.txt"})
    EXPECT_FALSE(Vol().Lookup(P(name))) << name;
  // Looked up in another case than it was created with, to check the stamp and the attribute of
  // the entry found.
  const std::optional<fat::Entry> e = Vol().Lookup(P("MIXED.TXT"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->stamp.date, fat::StampOf(PinnedTime()).date);
  EXPECT_EQ(e->stamp.time, fat::StampOf(PinnedTime()).time);
  EXPECT_EQ(e->attr, fat::kAttrArchive);
  ExpectClean();
  std::string listing;
  RunTool({"mdir", "-i", image_, "::/MIXED.TXT"}, &listing);
  // mtools must show the same local time that the pinned clock gave, since a FAT stamp carries no
  // time zone.
  EXPECT_NE(listing.find("2024-05-01  12:00"), std::string::npos) << listing;
}

// Each case must raise its exact code and leave the image byte for byte as it was. Because nothing
// is written, all cases can share one disk and none depends on those before it.
TEST_F(FatVolumeTest, RefusedOperationsRaiseDosErrors) {
  Format(1440);
  Vol().MakeDir(P("DIR"));
  Put("DIR/FILE.TXT", "x");
  Put("RO.TXT", "r");
  Vol().SetAttributes(P("RO.TXT"), fat::kAttrReadOnly);
  // Taken after the setup, so that only the refused operations are measured against it.
  const std::string before = ReadFile(image_);

  struct Case {
    const char* what;
    std::function<void()> op;
    int code;
  };
  // P() splits at "/" only. A backslash, colon or newline therefore reaches the volume inside a
  // single component, and the volume itself has to refuse it.
  const std::vector<Case> cases{
      {"open a missing file", [&] { Vol().Open(P("NONE.TXT"), OpenMode::Read); }, fat::kFileNotFound},
      {"open in a missing directory", [&] { Vol().Open(P("NODIR/A.TXT"), OpenMode::Read); }, fat::kPathNotFound},
      {"create in a missing directory", [&] { Vol().Open(P("NODIR/A.TXT"), OpenMode::Create); }, fat::kPathNotFound},
      {"path through a file", [&] { Vol().List(P("RO.TXT")); }, fat::kPathNotFound},
      {"wildcard in a new name", [&] { Vol().Open(P("A*.TXT"), OpenMode::Create); }, fat::kPathNotFound},
      {"colon in a new name", [&] { Vol().MakeDir(P("A:B")); }, fat::kPathNotFound},
      {"backslash in a new name", [&] { Vol().Open(P("..\\..\\K.TXT"), OpenMode::Create); }, fat::kPathNotFound},
      {"newline in a new name", [&] { Vol().Open(P("a\nb"), OpenMode::Create); }, fat::kPathNotFound},
      {"invalid UTF-8", [&] { Vol().Open(P("caf\xE9.txt"), OpenMode::Create); }, fat::kPathNotFound},
      {"trailing dot", [&] { Vol().Open(P("notes."), OpenMode::Create); }, fat::kPathNotFound},
      {"trailing blank", [&] { Vol().MakeDir(P("notes ")); }, fat::kPathNotFound},
      {"256 characters", [&] { Vol().MakeDir(P(std::string(256, 'n'))); }, fat::kPathNotFound},
      {"device name", [&] { Vol().Open(P("CON.TXT"), OpenMode::Create); }, fat::kAccessDenied},
      {"device name with a long extension", [&] { Vol().MakeDir(P("nul.tar.gz")); }, fat::kAccessDenied},
      {"create over a directory", [&] { Vol().Open(P("DIR"), OpenMode::Create); }, fat::kAccessDenied},
      {"open a directory", [&] { Vol().Open(P("DIR"), OpenMode::Read); }, fat::kAccessDenied},
      {"write a read-only file", [&] { Vol().Open(P("RO.TXT"), OpenMode::Write); }, fat::kAccessDenied},
      {"replace a read-only file", [&] { Vol().Open(P("RO.TXT"), OpenMode::Create); }, fat::kAccessDenied},
      {"delete a read-only file", [&] { Vol().Remove(P("RO.TXT")); }, fat::kAccessDenied},
      {"delete a directory as a file", [&] { Vol().Remove(P("DIR")); }, fat::kAccessDenied},
      {"delete a missing file", [&] { Vol().Remove(P("NONE")); }, fat::kFileNotFound},
      {"make an existing directory", [&] { Vol().MakeDir(P("DIR")); }, fat::kAccessDenied},
      {"remove a directory that is not empty", [&] { Vol().RemoveDir(P("DIR")); }, fat::kAccessDenied},
      {"remove a file as a directory", [&] { Vol().RemoveDir(P("RO.TXT")); }, fat::kPathNotFound},
      {"rename onto an existing file", [&] { Vol().Rename(P("DIR/FILE.TXT"), P("RO.TXT")); }, fat::kAccessDenied},
      {"rename a missing file", [&] { Vol().Rename(P("NONE"), P("OTHER")); }, fat::kFileNotFound},
      {"rename into a missing directory", [&] { Vol().Rename(P("RO.TXT"), P("NODIR/RO.TXT")); }, fat::kPathNotFound},
      {"give the label bit", [&] { Vol().SetAttributes(P("RO.TXT"), fat::kAttrVolumeLabel); }, fat::kAccessDenied},
      {"make a file a directory", [&] { Vol().SetAttributes(P("RO.TXT"), fat::kAttrDirectory); }, fat::kAccessDenied},
      {"write through a read handle",
       [&] { Vol().Open(P("DIR/FILE.TXT"), OpenMode::Read)->Write("y", 1); }, fat::kAccessDenied},
  };
  for (const Case& c : cases) {
    // CodeOf returns 0 when nothing is raised, so an operation that is wrongly accepted fails here
    // too.
    EXPECT_EQ(CodeOf(c.op), c.code) << c.what;
    EXPECT_TRUE(ReadFile(image_) == before) << c.what << " wrote to the disk";
  }
}

TEST_F(FatVolumeTest, ReadOnlyImageIsWriteProtected) {
  Format(720);
  Put("A.TXT", "kept");
  ::chmod(image_.c_str(), 0444);
  // Inserts the image again now that its mode has changed. Type 4 is the drive Format() chose for
  // this 720 KB disk.
  Mount(image_, 4);
  EXPECT_TRUE(bios::Unit(0).WriteProtected());
  EXPECT_EQ(Get("A.TXT"), "kept");
  EXPECT_EQ(CodeOf([&] { Put("B.TXT", ""); }), fat::kWriteProtected);
  EXPECT_EQ(CodeOf([&] { Vol().Open(P("A.TXT"), OpenMode::Write); }), fat::kWriteProtected);
  EXPECT_EQ(CodeOf([&] { Vol().Remove(P("A.TXT")); }), fat::kWriteProtected);
  EXPECT_EQ(CodeOf([&] { Vol().CreateLabel("X"); }), fat::kWriteProtected);
}

// Truncate() sets the size to the current position, so it can shorten or lengthen the file. The
// bytes "end" at 1500 to 1502 are cut off at 700 and must not come back when the file grows to
// 2000.
TEST_F(FatVolumeTest, WritesPastTheEndAndTruncationKeepTheGapZero) {
  Format(1440);
  auto f = Vol().Open(P("SPARSE.BIN"), OpenMode::Create);
  f->Seek(1500);
  f->Write("end", 3);
  f->Seek(700);
  f->Truncate();
  f->Seek(2000);
  f->Truncate();  // longer again: the bytes from 700 on read as zeros
  f->Close();
  const std::string data = Get("SPARSE.BIN");
  // Comparing with 2000 zero bytes checks the length and the contents together.
  EXPECT_EQ(data, std::string(2000, '\0'));
  ExpectClean();
}

TEST_F(FatVolumeTest, VolumeLabelIsARootEntryKeptEqualToTheBootSector) {
  Format(1440, {"-n", "LONGLABEL12"});
  const std::vector<fat::Entry> root = Vol().List({});
  ASSERT_EQ(root.size(), 1u);
  // The label fills the 11-byte name field, and the listing splits that field 8 and 3 like a file
  // name. Label() returns it whole.
  EXPECT_EQ(root[0].name, "LONGLABE.L12");
  EXPECT_EQ(root[0].attr, fat::kAttrVolumeLabel);
  EXPECT_EQ(Vol().Label(), "LONGLABEL12");
  EXPECT_FALSE(Vol().Lookup(P("LONGLABE.L12")));  // a label is not a file
  EXPECT_EQ(CodeOf([&] { Vol().CreateLabel("SECOND"); }), fat::kAccessDenied);

  Vol().DeleteLabel();
  EXPECT_EQ(Vol().Label(), std::nullopt);
  ExpectClean();
  Vol().CreateLabel("NEW DISK 2 and more");
  // Cut to the 11 bytes of the field this is "NEW DISK 2 ", and the blank at the end is dropped.
  EXPECT_EQ(Vol().Label(), "NEW DISK 2");
  ExpectClean();
  std::string out;
  RunTool({"mlabel", "-i", image_, "-s", "::"}, &out);
  EXPECT_NE(out.find("NEW DISK 2"), std::string::npos) << out;
}

// The volume must not serve stale data after the image changes behind its back, whether through a
// host tool, a raw BIOS write or a change of disk.
TEST_F(FatVolumeTest, ChangesMadeThroughTheBiosAreSeenAtTheNextAccess) {
  Format(1440);
  Put("OLD.TXT", "old");
  ASSERT_EQ(Names(Vol().List({})), std::vector<std::string>{"OLD.TXT"});
  // Another program writes the image, then a raw BIOS write clears the root.
  const std::string host = dir_ / "n.txt";
  TempDir::WriteTo(host, "new");
  ASSERT_EQ(RunTool({"mcopy", "-i", image_, host, "::/NEW.TXT"}), 0);
  EXPECT_EQ(Names(Vol().List({})), (std::vector<std::string>{"OLD.TXT", "NEW.TXT"}));
  std::vector<std::uint8_t> zeros(512, 0);
  bios::Registers r;
  r.ah = 0x03;
  r.al = 1;
  r.cx = 2;  // cylinder 0, head 0, sector 2: the first FAT sector
  r.dx = 0;
  r.buffer = zeros;
  bios::Int13(r);
  ASSERT_FALSE(r.carry);
  r.ah = 0x03;
  r.al = 1;
  // DH is the head and DL the drive. CX still holds sector 2, and 18 sectors on head 0 plus 2 - 1
  // gives 19. AH and AL are set again because INT 13h returns its status in AH.
  r.dx = 0x0100;  // head 1, sector 2 (sector 19 of the disk): the first root sector
  bios::Int13(r);
  ASSERT_FALSE(r.carry);
  // Clearing one root sector is enough, as a zero first byte in an entry ends the directory.
  EXPECT_TRUE(Vol().List({}).empty());
  // Only the first FAT was cleared, so the free count follows that copy and not the second.
  EXPECT_EQ(Vol().FreeSpace().freeClusters, Vol().FreeSpace().totalClusters);
  // Another disk: the open file of the old one is gone with it.
  auto f = Vol().Open(P("NONE.TXT"), OpenMode::Create);
  const std::string other = dir_ / "other.img";
  ASSERT_TRUE(MakeImage(other, 1440));
  // Inserted into the unit directly and not with Mount(), which would replace the volume that the
  // open file belongs to.
  ASSERT_TRUE(bios::Unit(0).Insert(other));
  EXPECT_EQ(CodeOf([&] { f->Write("x", 1); }), fat::kGeneralFailure);
  bios::Unit(0).Eject();
  EXPECT_FALSE(Vol().Ready());
  EXPECT_EQ(CodeOf([&] { Vol().List({}); }), fat::kNotReady);
}

}  // namespace
}  // namespace hvtest
