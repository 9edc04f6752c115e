#pragma once
// A hard-disk image made by sfdisk and mkfs.fat, and a drive table whose
// disk line serves it, for the tests of partition drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/dos_error.h"
#include "platform/dos/drive_table.h"
#include "platform/dos/file_system.h"
#include "platform/media/media_fixture.h"

namespace hvtest {

inline constexpr const char* kBasicData = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";
inline constexpr const char* kLinuxData = "0FC63DAF-8483-4772-8E79-3D69D8477DE4";

// A disk made by sfdisk and mkfs.fat: one FAT partition (number 1) with a
// Linux partition beside it filled with noise, to be compared after writes.
struct DiskCase {
  const char* name;
  std::string table;  // sfdisk script
  std::vector<std::string> mkfs;
  std::uint64_t fatStart, fatSectors, linuxStart, linuxSectors;
};

inline const DiskCase kDiskCases[] = {
    {"MbrFat16",
     "label: dos\nstart=2048, size=40960, type=6\nstart=43008, size=8192, type=83\n",
     {"-F", "16", "-n", "SIXTEEN"}, 2048, 40960, 43008, 8192},
    {"GptFat32",
     std::string("label: gpt\nstart=2048, size=81920, type=") + kBasicData + "\nstart=83968, size=8192, type=" +
         kLinuxData + "\n",
     {"-F", "32", "-s", "1", "-n", "THIRTYTWO"}, 2048, 81920, 83968, 8192},
};

class DiskImageDrive : public ::testing::Test {
 protected:
  void MakeDisk(const DiskCase& c) { MakeDiskAt(image_, c); }
  void MakeDiskAt(const std::string& image, const DiskCase& c) {
    hvtest::Truncated(image, (c.linuxStart + c.linuxSectors + 2048) * 512);
    hvtest::Sfdisk(image, c.table);
    hvtest::MkfsFatAt(image, c.fatStart, c.fatSectors, c.mkfs);
    std::mt19937 rng(7);
    std::string noise(c.linuxSectors * 512, '\0');
    for (char& ch : noise) ch = char(rng());
    hvtest::PutBytes(image, c.linuxStart * 512, noise);
  }
  void WriteTable(const std::string& lines) {
    t_.MakeDir("c");
    t_.WriteFile("config/holmvale/drives.conf", "C: fixed " + t_.Path() + "/c\n" + lines);
  }
  dos::DriveTable Load() { return dos::DriveTable::Load(t_ / "config/holmvale"); }
  // Every byte of the image outside [start, start + sectors).
  std::string Outside(std::uint64_t start, std::uint64_t sectors) {
    const std::string all = hvtest::BytesAt(image_, 0, std::filesystem::file_size(image_));
    return all.substr(0, start * 512) + all.substr((start + sectors) * 512);
  }
  // The message an access to the drive's root raises.
  static std::string Refusal(dos::FileSystem& fs) {
    try {
      fs.List({});
    } catch (const dos::EInOutError& e) {
      return e.what();
    }
    return {};
  }

  hvtest::TempDir t_;
  std::string image_ = t_ / "disk.img";
};

}  // namespace hvtest
