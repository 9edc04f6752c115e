/*
 * Checks the reported Windows version, free memory, the free-resources figure and the Windows
 * directory, feeding the code fixed text, small settings files and temporary homes so that the
 * exact results do not depend on the machine.
 */
#include "platform/win/system_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/dos/dos_system.h"
#include "support/temp_dir.h"

namespace {

const char* kMeminfo =
    "MemTotal:       16000000 kB\n"
    "MemFree:         1000000 kB\n"
    "MemAvailable:    2000000 kB\n";

TEST(SystemInfo, FreeMemoryAndResources) {
  EXPECT_EQ(win::MemAvailableBytes(kMeminfo), 2000000ull * 1024);
  // The result is the lower of two free shares, rounded down: memory gives 2000000 / 16000000 =
  // 12.5%, descriptors 990 of 1000 = 99%.
  EXPECT_EQ(win::FreeResourcesPercent(kMeminfo, 10, 1000), 12) << "memory is the lower: 2 of 16 GB";
  EXPECT_EQ(win::FreeResourcesPercent(kMeminfo, 950, 1000), 5) << "descriptors are the lower";
  // More descriptors in use than the limit allows gives 0, not a negative share.
  EXPECT_EQ(win::FreeResourcesPercent(kMeminfo, 2000, 1000), 0);
  EXPECT_GT(win::GetFreeSpace(0), 0u);
  const int res = win::GetFreeSystemResources(0);
  EXPECT_GE(res, 0);
  EXPECT_LE(res, 100);
}

TEST(SystemInfo, VersionComesFromThePlatformSettings) {
  hvtest::TempDir home;
  setenv("XDG_CONFIG_HOME", home.Path().c_str(), 1);
  EXPECT_EQ(win::GetVersion(), 0x0A03u) << "3.10: major in the low byte, minor in the next";
  // Written after the first call, so the next one must see the file: 95 is 0x5F.
  home.WriteFile("holmvale/platform.conf", "# newer shell\nwindows-version = 3.95\n");
  EXPECT_EQ(win::GetVersion(), 0x5F03u);
  win::SetReportedVersion(3, 10);
  EXPECT_EQ(win::GetVersion(), 0x0A03u);
}

TEST(SystemInfo, WindowsDirectoryIsMadeInTheDataHome) {
  hvtest::TempDir data;
  setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
  dos::ScopedDosSystem sys(hvtest::TableWithC(data.Path()));
  EXPECT_EQ(win::WindowsDirectoryHost(), data / "holmvale/windows");
  EXPECT_TRUE(std::filesystem::is_directory(data / "holmvale/windows"));
  EXPECT_EQ(win::GetWindowsDirectory(), "C:\\holmvale\\windows");
}

}  // namespace
