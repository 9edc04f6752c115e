// hvtool format IMAGE --type N [--label L]: formats the image as type N
// (1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB) in a drive of that type, with
// the formatter of the Format Disk command; a missing image is created.
// hvtool diskcopy SRC DST: copies the disk in SRC onto the disk DST (A: to
// B:) with the Copy Disk command's CopyTo; DST must be formatted alike or be
// a blank image, and a missing DST is created blank.
// hvtool label IMAGE [TEXT]: prints the volume label on one line (empty
// when there is none), or replaces it with TEXT ("" removes it).
// Questions the disk code would ask are printed to stderr and answered
// OK where OK is the only answer, else Cancel.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "disk/Disk.h"
#include "disk/disk_hold.h"
#include "disk/disk_slots.h"
#include "platform/bios/floppy_formats.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/vcl/modal_seam.h"

namespace {

// Prints what the disk code asks and answers it without a window.
class ConsoleAnswers {
 public:
  ConsoleAnswers() {
    previous_ = vcl::ModalSeam::SetScript([](const vcl::ModalRequest& r) {
      std::fprintf(stderr, "%s\n", r.text.c_str());
      return r.buttons == vcl::mbOK ? int(vcl::mrOk) : int(vcl::mrCancel);
    });
  }
  ~ConsoleAnswers() { vcl::ModalSeam::SetScript(previous_); }

 private:
  vcl::ModalSeam::Script previous_;
};

// The drive type an image goes into: the type its size is native to; the
// 40-track formats and other sizes go into the drive that reads them (1.2 MB
// and 1.44 MB drives).
int DriveTypeOfImage(const std::string& image) {
  struct stat st {};
  if (::stat(image.c_str(), &st) != 0) return 4;
  const bios::FloppyFormat* f = bios::FormatOfSize(std::uint64_t(st.st_size));
  if (!f) return 4;
  return f->nativeType ? f->nativeType : 2;
}

dos::DriveConfig Floppy(char letter, int type, const std::string& image) {
  return dos::DriveConfig{letter, dos::DriveKind::Floppy, "", type, image, false};
}

int Fail(const char* verb, const std::string& what) {
  std::fprintf(stderr, "hvtool %s: %s\n", verb, what.c_str());
  return 1;
}

// The disk in A: as DetectDisk sees it, or the reason why there is none.
std::unique_ptr<TDisk> Detected(const char* verb, std::uint8_t drive, const std::string& image) {
  std::unique_ptr<TDisk> disk;
  try {
    disk = DetectDisk(drive);
  } catch (const dos::EInOutError&) {
  }
  if (!disk) {
    std::string why = DiskProblem(drive);
    Fail(verb, image + ": " + (why.empty() ? "not a disk of a known format" : why));
  }
  return disk;
}

int FormatCommand(const std::vector<std::string>& args) {
  const char* usage = "usage: format IMAGE --type N [--label L]";
  std::string image, label;
  int type = 0;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--type" && i + 1 < args.size())
      type = std::atoi(args[++i].c_str());
    else if (args[i] == "--label" && i + 1 < args.size())
      label = args[++i];
    else if (image.empty() && args[i].rfind("--", 0) != 0)
      image = args[i];
    else
      return hvtool::UsageError(usage);
  }
  if (image.empty() || type < 1 || type > 4) return hvtool::UsageError(usage);
  const std::string made = CreateBlankImage(image, *bios::NativeFormatOfDriveType(type));
  if (!made.empty()) return Fail("format", image + ": " + made);
  if (const std::string problem = ImageProblem(image); !problem.empty()) return Fail("format", problem);
  dos::DriveTable table;
  table.Add(Floppy('A', type, image));
  dos::ScopedDosSystem system(std::move(table));
  if (!bios::Unit(0).HasDisk()) return Fail("format", image + ": the image cannot be opened");
  const int code = FormatFloppy(0, std::uint8_t(type), true, 0, label,
                                [](std::uint8_t, std::uint8_t, std::uint8_t) { return false; });
  if (code == frImageInUse) return Fail("format", DiskInUseText(0));
  if (code != frSuccess) return Fail("format", image + ": " + FormatResultText(code));
  return 0;
}

int DiskCopyCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return hvtool::UsageError("usage: diskcopy SRC DST");
  // A missing destination becomes a blank image of the source's size, which
  // the copy fills.
  struct stat st {};
  if (::stat(args[1].c_str(), &st) != 0 && ::stat(args[0].c_str(), &st) == 0) {
    if (const bios::FloppyFormat* f = bios::FormatOfSize(std::uint64_t(st.st_size))) {
      if (const std::string made = CreateBlankImage(args[1], *f); !made.empty())
        return Fail("diskcopy", args[1] + ": " + made);
    }
  }
  for (const std::string& image : args)
    if (const std::string problem = ImageProblem(image); !problem.empty()) return Fail("diskcopy", problem);
  dos::DriveTable table;
  table.Add(Floppy('A', DriveTypeOfImage(args[0]), args[0]));
  table.Add(Floppy('B', DriveTypeOfImage(args[1]), args[1]));
  dos::ScopedDosSystem system(std::move(table));
  ConsoleAnswers answers;
  const std::unique_ptr<TDisk> disk = Detected("diskcopy", 0, args[0]);
  if (!disk) return 1;
  if (!disk->CopyTo(1, nullptr, nullptr)) return Fail("diskcopy", "the disk was not copied");
  return 0;
}

int LabelCommand(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return hvtool::UsageError("usage: label IMAGE [TEXT]");
  if (const std::string problem = ImageProblem(args[0]); !problem.empty()) return Fail("label", problem);
  dos::DriveTable table;
  table.Add(Floppy('A', DriveTypeOfImage(args[0]), args[0]));
  dos::ScopedDosSystem system(std::move(table));
  ConsoleAnswers answers;
  const std::unique_ptr<TDisk> disk = Detected("label", 0, args[0]);
  if (!disk) return 1;
  if (args.size() == 1) {
    std::printf("%s\n", ReadVolumeLabel(0).c_str());
    return 0;
  }
  if (!disk->WriteVolumeLabel(args[1])) return Fail("label", args[0] + ": the label was not changed");
  return 0;
}

}  // namespace

HVTOOL_COMMAND("format", "IMAGE --type N [--label L]", FormatCommand);
HVTOOL_COMMAND("diskcopy", "SRC DST", DiskCopyCommand);
HVTOOL_COMMAND("label", "IMAGE [TEXT]", LabelCommand);
