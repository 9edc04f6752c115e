// hvtool format IMAGE --type N [--label L]: formats the image as type N
// (1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB) in a drive of that type, with
// the formatter of the Format Disk command; a missing image is created.
// hvtool diskcopy SRC DST: copies the disk in SRC onto the disk DST (A: to
// B:) with the Copy Disk command's CopyTo; DST must be formatted alike or be
// a blank image, and a missing DST is created blank.
// hvtool label IMAGE[@N] [TEXT]: prints the volume label on one line (empty
// when there is none), or replaces it with TEXT ("" removes it); IMAGE@N
// is partition N of a hard-disk image. Format and diskcopy take floppy
// images only.
// Questions the disk code would ask are printed to stderr and answered
// OK where OK is the only answer, else Cancel. A format or copy that fails
// leaves the destination as it was (an image made for it is removed).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "image_argument.h"
#include "disk/disk.h"
#include "disk/disk_hold.h"
#include "disk/disk_replacement.h"
#include "disk/disk_slots.h"
#include "platform/bios/floppy_formats.h"
#include "platform/bios/int13.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/dir_entry.h"
#include "platform/fat/fat_volume.h"
#include "platform/vcl/modal_seam.h"

namespace {

// Prints what the disk code asks and answers it without a window.
class ConsoleAnswers {
 public:
  // A box's text with its line breaks (CR, LF CR) as a terminal shows them.
  static std::string OnLines(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' && i + 1 < text.size() && text[i + 1] == '\r') ++i;
      lines += text[i] == '\r' ? '\n' : text[i];
    }
    return lines;
  }

  ConsoleAnswers() {
    previous_ = vcl::ModalSeam::SetScript([](const vcl::ModalRequest& r) {
      std::fprintf(stderr, "%s\n", OnLines(r.text).c_str());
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
  std::fprintf(stderr, "hvtool %s: %s\n", verb, ConsoleAnswers::OnLines(what).c_str());
  return 1;
}

// A destination image the command made for its work (missing before): it
// goes again when the work fails, so a failed command leaves nothing new.
class MadeImage {
 public:
  // Makes `image` blank in the format's size when nothing is there; what
  // went wrong, empty on success or when the image exists already.
  std::string MakeIfMissing(const std::string& image, const bios::FloppyFormat& format) {
    struct stat st {};
    if (::lstat(image.c_str(), &st) == 0) return {};
    const std::string failed = CreateBlankImage(image, format);
    if (failed.empty()) made_ = image;
    return failed;
  }
  void Keep() { made_.clear(); }
  ~MadeImage() {
    if (!made_.empty()) ::unlink(made_.c_str());
  }

 private:
  std::string made_;
};

// Why the unit could not write the disk in words, for a failure the host
// system reported (" (File too large)"); empty for any other.
std::string HostError(std::uint8_t drive, int status) {
  const int error = bios::Unit(drive).LastIoError();
  return status == bios::kControllerFailure && error ? std::string(" (") + std::strerror(error) + ")" : "";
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
  if (hvtool::NamesPartition(image))
    return Fail("format", image + " names a partition; only floppy images are formatted.");
  if (const std::string problem = fat::LabelProblem(label); !problem.empty()) return Fail("format", problem);
  MadeImage made;
  if (const std::string failed = made.MakeIfMissing(image, *bios::NativeFormatOfDriveType(type)); !failed.empty())
    return Fail("format", image + ": " + failed);
  if (const std::string problem = ImageProblem(image); !problem.empty()) return Fail("format", problem);
  dos::DriveTable table;
  table.Add(Floppy('A', type, image));
  dos::ScopedDosSystem system(std::move(table));
  if (!bios::Unit(0).HasDisk()) return Fail("format", image + ": the image cannot be opened");
  // What a failure leaves is known while the format still holds the disk.
  std::string left = DiskLeftSentence(0, "The disk");
  const int code = FormatFloppy(0, std::uint8_t(type), true, 0, label,
                                [&](std::uint8_t value, std::uint8_t, std::uint8_t stage) {
                                  if (stage == 4 && value != frSuccess) left = DiskLeftSentence(0, "The disk");
                                  return false;
                                });
  if (code == frImageInUse) return Fail("format", DiskInUseText(0));
  if (code != frSuccess)
    return Fail("format", image + ": " + FormatResultText(code) + HostError(0, std::uint8_t(code)) + ". " + left);
  made.Keep();
  return 0;
}

int DiskCopyCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return hvtool::UsageError("usage: diskcopy SRC DST");
  for (const std::string& image : args)
    if (hvtool::NamesPartition(image))
      return Fail("diskcopy", image + " names a partition; only floppy disks are copied.");
  // A missing destination becomes a blank image of the source's size, which
  // the copy fills.
  MadeImage made;
  struct stat st {};
  if (::stat(args[0].c_str(), &st) == 0) {
    if (const bios::FloppyFormat* f = bios::FormatOfSize(std::uint64_t(st.st_size))) {
      if (const std::string failed = made.MakeIfMissing(args[1], *f); !failed.empty())
        return Fail("diskcopy", args[1] + ": " + failed);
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
  if (!disk->CopyTo(1, nullptr, nullptr))
    return Fail("diskcopy", args[1] + ": the disk was not copied" + HostError(1, bios::kControllerFailure) + ".");
  made.Keep();
  return 0;
}

// The label of a hard-disk image's volume, read or set through the FAT
// driver (the disk utilities' classes are the floppy drives').
int DiskVolumeLabel(const hvtool::ImageArgument& image, const std::vector<std::string>& args) {
  const std::unique_ptr<fat::BlockDevice> device = hvtool::OpenDiskVolume(image);
  fat::Volume volume(*device);
  try {
    if (args.size() == 1) {
      std::printf("%s\n", volume.Label().value_or("").c_str());
      return 0;
    }
    const bios::ImageLock::Guard hold = volume.Hold(bios::LockMode::kExclusive);
    volume.DeleteLabel();
    if (!fat::IsBlankLabel(args[1])) volume.CreateLabel(args[1]);
    return 0;
  } catch (const fat::Error& e) {
    return Fail("label", hvtool::VolumeErrorText(e, hvtool::VolumeName(image)));
  }
}

int LabelCommand(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) return hvtool::UsageError("usage: label IMAGE[@N] [TEXT]");
  if (args.size() == 2) {
    if (const std::string problem = fat::LabelProblem(args[1]); !problem.empty()) return Fail("label", problem);
  }
  const hvtool::ImageArgument image = hvtool::ParseImageArgument(args[0]);
  if (!hvtool::IsFloppyArgument(image)) return DiskVolumeLabel(image, args);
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
HVTOOL_COMMAND("label", "IMAGE[@N] [TEXT]", LabelCommand);
