#pragma once
// The disk tests' fixture: A: and B: as floppy units over images made in a
// temporary directory, the DOS layer on them, and the machine's state put
// back afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/disk.h"
#include "disk/disk_bios.h"
#include "disk/disk_slots.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/image_tools.h"
#include "support/modal_script.h"
#include "support/temp_dir.h"

namespace hvtest {

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bios::ResetMachine();
    ResetDiskMemory();
    DiskRetries = 3;
  }
  void TearDown() override {
    system_.reset();
    bios::ResetMachine();
    ResetDiskMemory();
  }

  // A: and B: as floppy units of the given types holding the images
  // (empty: no disk), and the DOS layer on them.
  void Drives(int typeA, const std::string& imageA, int typeB = 4, const std::string& imageB = "") {
    system_.reset();
    dos::DriveTable table;
    table.Add(dos::DriveConfig{'A', dos::DriveKind::Floppy, "", typeA, imageA, false});
    table.Add(dos::DriveConfig{'B', dos::DriveKind::Floppy, "", typeB, imageB, false});
    system_ = std::make_unique<dos::ScopedDosSystem>(std::move(table));
  }

  std::string Image(const std::string& name, int kb, std::vector<std::string> extra = {}) {
    const std::string path = dir_ / name;
    EXPECT_TRUE(MakeImage(path, kb, std::move(extra)));
    return path;
  }

  std::string Detect(std::uint8_t drive = 0) { return DiskClassName(DetectDisk(drive).get()); }

  // A zero-filled image of `bytes` bytes, as a new disk that was never formatted.
  std::string Blank(const std::string& name, std::size_t bytes) {
    const std::string path = dir_ / name;
    TempDir::WriteTo(path, std::string(bytes, '\0'));
    return path;
  }

  TempDir dir_;
  std::unique_ptr<dos::ScopedDosSystem> system_;
};

// Answers an insert prompt by putting the image into the drive, as the
// box's Disk Image button does, then OK.
inline ModalScript::Handler InsertThenOk(int drive, const std::string& image) {
  return [drive, image](const vcl::ModalRequest&) {
    EXPECT_EQ(InsertDiskImage(drive, image), "");
    return int(vcl::mrOk);
  };
}

// What fsck.fat -n finds wrong with an image, one line a finding (empty:
// clean). fsck.fat 4.2 reads the boot sector's label only from a DOS 4
// extended parameter block and then calls a boot sector without one (as
// DOS 3.3 and this formatter write it) an invalid empty label; those
// remarks are left out for such a boot sector, and only for it.
inline std::vector<std::string> FsckFindings(const std::string& image) {
  std::string report;
  const int status = Fsck(image, &report);
  const std::string boot = ReadFile(image).substr(0, 512);
  const bool extended = boot.size() == 512 && static_cast<unsigned char>(boot[0x26]) == 0x29;
  std::vector<std::string> findings;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.rfind("fsck.fat ", 0) == 0 || line == "Leaving filesystem unchanged." ||
        line.find(" files, ") != std::string::npos)
      continue;
    const bool bootLabelRemark = line == "Label '' stored in boot sector is not valid." ||
                                 line == "  Auto-removing label from boot sector." ||
                                 line.find("and label '' stored in boot sector and different.") != std::string::npos ||
                                 line == "  Auto-copying volume label from root directory to boot sector.";
    if (!extended && bootLabelRemark) continue;
    findings.push_back(line);
  }
  if (status != 0 && status != 1) findings.push_back("fsck.fat exit status " + std::to_string(status));
  return findings;
}

}  // namespace hvtest
