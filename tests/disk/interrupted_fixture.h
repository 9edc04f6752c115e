#pragma once
// Copy Disk and Format interrupted part-way: an old disk to write over,
// and the check of what an interrupted run may leave of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "disk_fixture.h"
#include "platform/fat/boot_sector.h"

namespace hvtest {

class InterruptedDiskTest : public DiskTest {
 protected:
  // What a box says of the disk an abandoned copy or format leaves.
  static constexpr const char* kUnchanged = "was left unchanged.";
  static constexpr const char* kUnformatted = "was left unformatted.";

  void SetUp() override {
    DiskTest::SetUp();
    // The old disk: formatted, labelled and holding files of its own, so
    // that its later clusters under a partial copy would make it look whole.
    const std::string old = Image("master-old.img", 1440, {"-n", "OLDDISK"});
    TempDir::WriteTo(dir_ / "old.txt", std::string(200000, 'o'));
    EXPECT_EQ(RunTool({"mcopy", "-i", old, dir_ / "old.txt", "::OLD.TXT"}), 0);
    oldDisk_ = ReadFile(old);
    const std::string source = Image("source.img", 1440, {"-n", "SOURCE"});
    TempDir::WriteTo(dir_ / "new.txt", std::string(500000, 'n') + "end");
    EXPECT_EQ(RunTool({"mcopy", "-i", source, dir_ / "new.txt", "::NEW.TXT"}), 0);
    source_ = source;
  }

  // A fresh copy of the old disk at `name`; `inPlace` gives it a second
  // link, so that it cannot be replaced by a rename and is written in place.
  std::string Destination(const std::string& name, bool inPlace) {
    const std::string path = dir_ / name;
    std::filesystem::remove(path);
    std::filesystem::remove(path + ".link");
    TempDir::WriteTo(path, oldDisk_);
    if (inPlace) {
      EXPECT_EQ(::link(path.c_str(), (path + ".link").c_str()), 0);
    }
    return path;
  }

  // The scratch images in the test directory.
  std::vector<std::string> ScratchFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : SortedNames(dir_.Path()))
      if (name.find(".incomplete-") != std::string::npos) found.push_back(name);
    return found;
  }

  // What an interrupted copy or format may leave: the old disk byte for
  // byte, or, written in place, a disk whose boot sector no system takes
  // for one. `said` is the failure box (empty: none), which must say which.
  void ExpectOldOrUnformatted(const std::string& image, bool inPlace, const std::string& said,
                              const std::string& which) const {
    const std::string now = ReadFile(image);
    if (now == oldDisk_) {
      if (!said.empty()) {
        EXPECT_NE(said.find(kUnchanged), std::string::npos) << which << ": " << said;
      }
      return;
    }
    EXPECT_TRUE(inPlace) << which << ": the old disk was changed";
    const auto* boot = reinterpret_cast<const std::uint8_t*>(now.data());
    EXPECT_FALSE(fat::CheckBootSector(std::span(boot, 512), std::uint32_t(now.size() / 512), nullptr)) << which;
    EXPECT_NE(Fsck(image), 0) << which << ": fsck.fat finds a whole disk";
    if (!said.empty()) {
      EXPECT_NE(said.find(kUnformatted), std::string::npos) << which << ": " << said;
    }
  }

  std::string oldDisk_;
  std::string source_;
};

}  // namespace hvtest
