#pragma once
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "platform/bios/int13.h"
#include "platform/fat/fat_volume.h"
#include "platform/fat/image_tools.h"
#include "support/temp_dir.h"

namespace hvtest {

// "A/B/C.TXT" as a volume path.
inline fat::Path P(const std::string& s) {
  fat::Path p;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) p.push_back(part);
  return p;
}

// 2024-05-01 12:00:00 local time: the clock every test volume stamps with.
inline std::time_t PinnedTime() {
  std::tm tm{};
  tm.tm_year = 124;
  tm.tm_mon = 4;
  tm.tm_mday = 1;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// An image in BIOS unit 0 and the FAT volume on it.
class FatVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { bios::ResetMachine(); }
  void TearDown() override { bios::ResetMachine(); }

  // Makes an image with mkfs.fat and mounts it in a unit of the size's
  // native drive type (1.44 MB drive for the 40-track sizes and 720 KB).
  void Format(int kilobytes, std::vector<std::string> extra = {}) {
    image_ = dir_ / ("disk" + std::to_string(kilobytes) + ".img");
    ASSERT_TRUE(MakeImage(image_, kilobytes, std::move(extra)));
    Mount(image_, kilobytes == 1200 ? 2 : kilobytes == 2880 ? 6 : kilobytes <= 360 ? 1 : 4);
  }
  void Mount(const std::string& image, int driveType) {
    image_ = image;
    volume_.reset();
    device_.reset();
    bios::Unit(0).SetDriveType(driveType);
    ASSERT_TRUE(bios::Unit(0).Insert(image));
    device_ = std::make_unique<fat::UnitDevice>(bios::Unit(0));
    volume_ = std::make_unique<fat::Volume>(*device_, [] { return PinnedTime(); });
  }

  fat::Volume& Vol() { return *volume_; }

  void Put(const std::string& path, const std::string& contents) {
    auto f = Vol().Open(P(path), fat::OpenMode::Create);
    f->Write(contents.data(), contents.size());
    f->Close();
  }
  std::string Get(const std::string& path) {
    auto f = Vol().Open(P(path), fat::OpenMode::Read);
    std::string s(f->Size(), '\0');
    s.resize(f->Read(s.data(), s.size()));
    return s;
  }

  // fsck.fat -n passes; its report is shown when it does not.
  void ExpectClean() { ExpectCleanImage(image_); }
  static void ExpectCleanImage(const std::string& image) {
    std::string report;
    EXPECT_EQ(Fsck(image, &report), 0) << report;
  }

  // The error an operation raises (nothing when it raises none).
  template <class F>
  static std::optional<fat::Error> ErrorOf(F&& f) {
    try {
      f();
    } catch (const fat::Error& e) {
      return e;
    }
    return std::nullopt;
  }
  // Its code (0 when it raises none) and its Problem.
  template <class F>
  static int CodeOf(F&& f) {
    const std::optional<fat::Error> e = ErrorOf(std::forward<F>(f));
    return e ? e->code : 0;
  }
  template <class F>
  static fat::Problem ProblemOf(F&& f) {
    const std::optional<fat::Error> e = ErrorOf(std::forward<F>(f));
    return e ? e->problem : fat::Problem::kNone;
  }

  TempDir dir_;
  std::string image_;
  std::unique_ptr<fat::UnitDevice> device_;
  std::unique_ptr<fat::Volume> volume_;
};

}  // namespace hvtest
