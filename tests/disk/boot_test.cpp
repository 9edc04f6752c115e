// The boot program of a formatted disk: its bytes are what its source
// assembles to, and a PC emulator started from the disk shows its texts,
// or runs the first system file it loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "disk/boot_program.h"
#include "disk/format_floppy.h"
#include "disk_fixture.h"
#include "support/qemu_monitor.h"
#include "support/run_program.h"
#include "support/require_tool.h"

namespace hvtest {
namespace {

bool NeverStop(std::uint8_t, std::uint8_t, std::uint8_t) { return false; }

TEST(BootProgram, IsWhatItsSourceAssemblesTo) {
  HV_REQUIRE(HaveProgram("nasm"), "nasm is not installed (scripts/setup.sh installs it)");
  TempDir dir;
  const std::string out = dir / "boot.bin";
  const ProgramResult r = RunProgram({"nasm", "-f", "bin", "-o", out, HV_SOURCE_DIR "/src/disk/boot_program.asm"});
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::string bytes = ReadFile(out);
  EXPECT_EQ(bytes, std::string(kBootProgram.begin(), kBootProgram.end()));
}

// A PC (qemu, without KVM) started from a floppy image; the text screen is
// read through the monitor's memory dump.
class Emulator {
 public:
  explicit Emulator(const std::string& image, const std::string& screenFile)
      : screenFile_(screenFile),
        qemu_({"-display", "none", "-vga", "std", "-net", "none", "-m", "4", "-boot", "a", "-drive",
               "file=" + image + ",format=raw,if=floppy"},
              "") {}
  bool Started() const { return qemu_.Started(); }

  // The 80 × 25 text screen as characters, one line after the other; empty
  // when the monitor did not carry out the dump.
  std::string Screen() {
    ::unlink(screenFile_.c_str());
    qemu_.Command("pmemsave 0xb8000 4000 \"" + screenFile_ + "\"");
    if (!qemu_.Answered(std::chrono::seconds(10))) return {};
    const std::string cells = ReadFile(screenFile_);
    std::string text;
    for (std::size_t i = 0; i < cells.size(); i += 2) text += cells[i];
    return text;
  }

  // Looks at the screen until it holds every text, for at most `seconds`:
  // the guest writes it when it gets there, and says nothing when it does.
  bool WaitFor(const std::vector<std::string>& texts, int seconds, std::string& screen) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      screen = Screen();
      bool all = true;
      for (const std::string& t : texts) all = all && screen.find(t) != std::string::npos;
      if (all) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

 private:
  std::string screenFile_;
  QemuMonitor qemu_;
};

// The lines of the screen with trailing blanks removed, for a failure message.
std::string Lines(const std::string& screen) {
  std::string out;
  for (std::size_t i = 0; i + 80 <= screen.size(); i += 80) {
    std::string line = screen.substr(i, 80);
    line.erase(line.find_last_not_of(' ') + 1);
    if (!line.empty()) out += line + "\n";
  }
  return out;
}

class BootTest : public DiskTest {
 protected:
  void SetUp() override {
    DiskTest::SetUp();
    HV_REQUIRE(HaveProgram("qemu-system-i386"), "qemu-system-i386 is not installed (qemu-system-x86)");
  }
  // A fresh disk of the format type (1 360 KB .. 4 1.44 MB) in its own drive.
  std::string Formatted(int type) {
    const bios::FloppyFormat& f = *bios::NativeFormatOfDriveType(type);
    const std::string image = Blank("boot" + std::to_string(type) + ".img", f.TotalBytes());
    Drives(type, image);
    EXPECT_EQ(FormatFloppy(0, std::uint8_t(type), true, 0, "", NeverStop), 0);
    return image;
  }
  // Boots a disk of the format whose IO.SYS is a program of ours.
  void BootSystemFile(int type);
};

TEST_F(BootTest, AFreshDiskSaysItIsNoSystemDisk) {
  const std::string image = Formatted(4);
  system_.reset();
  Emulator pc(image, dir_ / "screen.bin");
  ASSERT_TRUE(pc.Started());
  std::string screen;
  EXPECT_TRUE(pc.WaitFor({"Non-System disk or disk error", "Replace and strike any key when ready"}, 20, screen))
      << Lines(screen);
}

TEST_F(BootTest, TheFirstSystemFileIsLoadedAndRunOnEveryFormat) {
  for (int type = 1; type <= 4; ++type) {
    SCOPED_TRACE("format type " + std::to_string(type));
    BootSystemFile(type);
  }
}

void BootTest::BootSystemFile(int type) {
  const std::string image = Formatted(type);
  const TFormatRecord& record = *FormatRecord(type);
  const std::size_t root = 512 * (1 + 2 * record.FatSectors), data = root + 512 * record.RootSectors;
  // A small program of ours as IO.SYS: it writes its marker through the
  // BIOS and halts (nasm source in the comment).
  //   push cs / pop ds / mov si, msg / mov ah, 0Eh / mov bx, 7
  //   next: lodsb / or al, al / jz done / int 10h / jmp next
  //   done: cli / hlt / jmp done
  //   msg db "IO.SYS loaded by the boot program", 0
  const std::string program = std::string("\x0e\x1f\xbe\x17\x00\xb4\x0e\xbb\x07\x00\xac\x08\xc0\x74\x04\xcd\x10"
                                          "\xeb\xf7\xfa\xf4\xeb\xfc", 23) +
                              "IO.SYS loaded by the boot program" + std::string(1, '\0');
  dos::DosSystem& sys = dos::System();
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"A:\\IO.SYS", program}, {"A:\\MSDOS.SYS", std::string(600, 'M')}}) {
    auto f = sys.Open(name, dos::OpenMode::Create);
    f->Write(content.data(), content.size());
    f->Close();
  }
  // The first two root entries, and IO.SYS at the start of the data area.
  const std::string disk = ReadFile(image);
  ASSERT_EQ(disk.substr(root, 11), "IO      SYS");
  ASSERT_EQ(disk.substr(root + 32, 11), "MSDOS   SYS");
  ASSERT_EQ(disk.substr(data, program.size()), program);
  system_.reset();
  Emulator pc(image, dir_ / "screen.bin");
  ASSERT_TRUE(pc.Started());
  std::string screen;
  EXPECT_TRUE(pc.WaitFor({"IO.SYS loaded by the boot program"}, 20, screen)) << Lines(screen);
  EXPECT_EQ(screen.find("Non-System disk"), std::string::npos);
}

}  // namespace
}  // namespace hvtest
