// A tree of files put under one hold (as hvtool fat put -r puts one: the
// files of a directory together, their data first), stopped after every
// number of disk writes in turn, as a kill or a lost machine stops it: the
// files there are the first ones of the tree, each whole, and fsck.fat
// finds nothing worse than clusters no entry owns.
#include <sstream>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/host_copy.h"
#include "platform/fat/recording_device.h"
#include "platform/fat/volume_images.h"

namespace hvtest {
namespace {

struct TreeFile {
  std::string path;
  std::string data;
};

// Two directories of files, long and 8.3 names, empty to several clusters.
std::vector<TreeFile> Tree() {
  std::mt19937 rng(7);
  std::vector<TreeFile> files;
  const char* names[] = {"README.TXT", "A Long Name Of A Report.txt", "EMPTY.DAT", "photo 0042 of the bay.jpg",
                         "X.BIN", "Notes for the second half of the year.txt"};
  const std::size_t sizes[] = {100, 5000, 0, 1500, 513, 20000};
  for (const char* dir : {"DOCS", "Photos And Things"})
    for (std::size_t k = 0; k < std::size(names); ++k)
      files.push_back({std::string(dir) + "/" + names[k], RandomBytes(rng, sizes[k])});
  return files;
}

// Lines of a fsck.fat -n report that say something is wrong other than
// clusters no entry owns (which it reclaims), FAT copies that differ (a
// stop between the copies' writes of the file being put), a free count
// marked unknown, and the long-name entries of `beingPut` (a file's long-name entries that
// run on into another cluster take two writes, a stop between them leaves
// the first part without its short entry).
std::vector<std::string> WorseThanLostClusters(const std::string& report, const std::string& beingPut) {
  std::vector<std::string> worse;
  std::istringstream in(report);
  bool orphan = false;
  for (std::string line; std::getline(in, line);) {
    const bool ownOrphan = line == "Orphaned long file name part \"" + beingPut + "\"";
    const bool harmless = line.empty() || line.rfind("fsck.fat ", 0) == 0 ||
                          line.find("Leaving filesystem unchanged") != std::string::npos ||
                          line.find(" files, ") != std::string::npos ||
                          line.rfind("Reclaimed ", 0) == 0 ||
                          line.rfind("Free cluster summary uninitialized", 0) == 0 || ownOrphan ||
                          line == "FATs differ but appear to be intact." || line == "  Using first FAT." ||
                          (orphan && line == "  Auto-deleting.");
    orphan = ownOrphan;
    if (!harmless) worse.push_back(line);
  }
  return worse;
}

// The clusters the second FAT copy holds otherwise than the first, other
// than as a copy one step behind: a stop between the two copies' writes
// leaves the second without the clusters just allocated (free there, and
// a chain that grew still ending where it ended).
std::vector<std::uint32_t> SecondFatNotJustBehind(const std::string& image) {
  const ImageLayout l = LayoutOf(image);
  const std::string first = FatCopy(image, l, 0), second = FatCopy(image, l, 1);
  std::vector<std::uint32_t> wrong;
  for (std::uint32_t c = 2; c < l.clusters + 2; ++c) {
    const std::uint32_t now = RawFatEntry(first, l, c) & 0x0FFFFFFF, behind = RawFatEntry(second, l, c) & 0x0FFFFFFF;
    if (now != behind && behind != 0 && behind < 0x0FFFFFF8) wrong.push_back(c);
  }
  return wrong;
}

class InterruptedTreeTest : public FatVolumeTest {
 protected:
  // Puts the tree into a fresh image, each directory's files together as
  // hvtool's put -r does, through a device that takes `writes` writes (all
  // when negative); returns how many it took.
  int PutTree(const std::vector<TreeFile>& tree, int writes) {
    EXPECT_TRUE(MakeVolume(image_, 40u << 20, {"-F", "32", "-S", "512", "-s", "1"}));
    fat::ImageFileDevice file;
    EXPECT_TRUE(file.Open(image_));
    RecordingDevice device(file, writes < 0 ? INT_MAX : writes);
    {
      fat::Volume volume(device, [] { return PinnedTime(); });
      try {
        const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kExclusive);
        for (std::size_t k = 0; k < tree.size();) {
          const fat::Path dir = fat::Path{P(tree[k].path).front()};
          std::vector<fat::Volume::NewFile> files;
          for (; k < tree.size() && P(tree[k].path).front() == dir.front(); ++k)
            files.push_back({P(tree[k].path).back(), tree[k].data});
          volume.MakeDir(dir);
          fat::PutFiles(volume, dir, files);
        }
      } catch (const fat::Error&) {
        EXPECT_TRUE(device.Stopped());
      }
    }
    return device.Writes();
  }
};

TEST_F(InterruptedTreeTest, StoppedAnywhereTheFilesBeforeAreWholeAndNothingIsCrossed) {
  image_ = dir_ / "tree.img";
  const std::vector<TreeFile> tree = Tree();
  const int total = PutTree(tree, -1);
  ExpectClean();
  ASSERT_EQ(MtoolsTree(image_).size(), tree.size() + 2);
  for (int writes = 0; writes < total; ++writes) {
    SCOPED_TRACE("stopped after " + std::to_string(writes) + " of " + std::to_string(total) + " writes");
    EXPECT_EQ(PutTree(tree, writes), writes);
    // The files there: the first ones of the tree, each whole.
    const std::vector<std::string> listed = MtoolsTree(image_);
    std::size_t there = 0;
    while (there < tree.size() && std::find(listed.begin(), listed.end(), "/" + tree[there].path) != listed.end())
      ++there;
    for (std::size_t k = 0; k < tree.size(); ++k) {
      SCOPED_TRACE(tree[k].path);
      std::string read;
      if (k < there) {
        ASSERT_TRUE(MtoolsRead(image_, "/" + tree[k].path, read));
        EXPECT_TRUE(read == tree[k].data);
      } else {
        EXPECT_TRUE(std::find(listed.begin(), listed.end(), "/" + tree[k].path) == listed.end());
      }
    }
    std::string report;
    Fsck(image_, &report);
    const std::string beingPut = there < tree.size() ? P(tree[there].path).back() : "";
    EXPECT_TRUE(WorseThanLostClusters(report, beingPut).empty()) << report;
    EXPECT_TRUE(SecondFatNotJustBehind(image_).empty());
  }
}

}  // namespace
}  // namespace hvtest
