// Several files put into one directory together (fat::PutFiles, as hvtool
// fat put -r puts a directory's files): each ends as PutFile alone would
// leave it, whether new, replacing a file, or the one that does not fit.
#include <algorithm>
#include <map>

#include "platform/fat/fat_fixture.h"
#include "platform/fat/host_copy.h"

namespace hvtest {
namespace {

class PutFilesTest : public FatVolumeTest {
 protected:
  void PutAll(const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<fat::Volume::NewFile> batch;
    for (const auto& [name, data] : files) batch.push_back({name, data});
    fat::PutFiles(Vol(), P("DIR"), batch);
  }
};

TEST_F(PutFilesTest, NewAndReplacedFilesEndAsPutOneByOne) {
  Format(360);
  Vol().MakeDir(P("DIR"));
  std::mt19937 rng(3);
  const std::string oldData = RandomBytes(rng, 3000), longer = RandomBytes(rng, 9000);
  PutAll({{"KEEP.TXT", "kept"}, {"Replaced Long Name.txt", oldData}, {"SHORT.BIN", oldData}});
  const struct {
    const char* name;
    std::string data;
  } batch[] = {
      {"New File One.txt", RandomBytes(rng, 1025)},
      {"Replaced Long Name.txt", longer},  // grows
      {"EMPTY", ""},
      {"short.bin", "shrunk"},             // the 8.3 file, named in another case
      {"a.txt", "first"},
      {"A.TXT", "second"},                 // the same name as the one before it
      {"New File Two.txt", RandomBytes(rng, 513)},
  };
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& f : batch) files.push_back({f.name, f.data});
  PutAll(files);
  const std::map<std::string, std::string> expected{
      {"/DIR/KEEP.TXT", "kept"},          {"/DIR/Replaced Long Name.txt", longer},
      {"/DIR/SHORT.BIN", "shrunk"},       {"/DIR/New File One.txt", batch[0].data},
      {"/DIR/EMPTY", ""},                 {"/DIR/A.TXT", "second"},
      {"/DIR/New File Two.txt", batch[6].data}};
  std::vector<std::string> listed = MtoolsTree(image_);
  listed.erase(std::remove(listed.begin(), listed.end(), "/DIR/"), listed.end());
  EXPECT_EQ(listed.size(), expected.size());
  for (const auto& [path, data] : expected) {
    SCOPED_TRACE(path);
    std::string read;
    ASSERT_TRUE(MtoolsRead(image_, path, read));
    EXPECT_TRUE(read == data);
  }
  ExpectClean();
}

TEST_F(PutFilesTest, TheFileThatDoesNotFitFailsAloneAndLeavesNoClustersTaken) {
  Format(360);
  Vol().MakeDir(P("DIR"));
  std::mt19937 rng(4);
  // 360 KB: the first two fit, the third does not, the fourth would.
  std::vector<std::pair<std::string, std::string>> files{{"ONE.BIN", RandomBytes(rng, 150000)},
                                                         {"Two Of Them.bin", RandomBytes(rng, 150000)},
                                                         {"THREE.BIN", RandomBytes(rng, 150000)},
                                                         {"FOUR.BIN", "small"}};
  const std::optional<fat::Error> e = ErrorOf([&] { PutAll(files); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->code, fat::kDiskFull);
  for (const char* name : {"ONE.BIN", "Two Of Them.bin"}) {
    std::string read;
    ASSERT_TRUE(MtoolsRead(image_, std::string("/DIR/") + name, read)) << name;
    EXPECT_TRUE(read == (name[0] == 'O' ? files[0].second : files[1].second)) << name;
  }
  EXPECT_FALSE(Vol().Lookup(P("DIR/THREE.BIN")));
  EXPECT_FALSE(Vol().Lookup(P("DIR/FOUR.BIN")));
  ExpectClean();  // no lost clusters: the third file's were never marked
}

}  // namespace
}  // namespace hvtest
