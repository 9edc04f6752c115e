#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace fat {

// Errors of the FAT volume. The codes are the DOS error numbers that DOS
// itself gives for the same failures, so the DOS layer passes them on as
// they are.
enum Errc : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,       // existing target, full root directory, read-only file, not empty
  kWriteProtected = 19,
  kNotReady = 21,          // no disk in the drive
  kSectorNotFound = 27,
  kWriteFault = 29,
  kReadFault = 30,
  kGeneralFailure = 31,    // not a FAT disk, or damaged structures (bad BPB, broken chains)
  kSharingViolation = 32,  // another program is using the disk image
  kFileNotOpen = 103,
  kDiskFull = 101,
};

// What a failure that deserves more than its DOS error text was about.
enum class Problem {
  kNone,
  kDamagedName,    // an entry whose stored name is not a FAT name (where: the entry)
  kDirectoryLoop,  // a directory that leads back into itself (where: the entry)
  kRootFull,       // the root directory has no room for the entry (limit: how many it holds)
  kInvalidName,    // a new name a FAT disk cannot hold (where: the name)
  kImageInUse,     // another program holds the disk image (where: the image file)
  kAmbiguousName,  // a name that matches several entries only without regard to case
                   // (where: the name as given; names: the entries it matches)
  kShortImage,     // an image shorter than its file system (limit: the file system's
                   // sectors; actual: the image's)
  kBadBootSector,  // a boot sector whose BPB cannot be trusted (detail: what is wrong)
  kDamagedChain,   // a cluster chain that loops or leads out of the volume or to a free or
                   // bad cluster (limit: its first cluster; detail: what is wrong;
                   // where: the file or directory, when known)
  kFileTooLarge,   // a file would grow past what FAT can hold (limit: the largest size in
                   // bytes; where: the file)
};

// The largest file FAT can hold: the directory entry's size is 32 bits.
inline constexpr std::uint32_t kMaxFileSize = 0xFFFFFFFF;

class Error : public std::runtime_error {
 public:
  explicit Error(int code);
  Error(int code, Problem problem, std::string where, std::uint32_t limit = 0);
  int code;
  Problem problem = Problem::kNone;
  std::string where;        // a path inside the volume, "\DIR\NAME", bytes that are no name escaped
  std::uint32_t limit = 0;
  std::uint32_t actual = 0;
  std::vector<std::string> names;
  std::string detail;       // what is wrong, as a clause for the message
};

[[noreturn]] void Fail(int code);
[[noreturn]] void Fail(int code, Problem problem, std::string where, std::uint32_t limit = 0);
// kAccessDenied with Problem::kAmbiguousName: `where` (a path) matches every
// one of `names`, none of them exactly.
[[noreturn]] void FailAmbiguous(std::string where, std::vector<std::string> names);
// kGeneralFailure with Problem::kShortImage.
[[noreturn]] void FailShortImage(std::uint32_t fileSystemSectors, std::uint32_t imageSectors);
// kGeneralFailure with Problem::kBadBootSector.
[[noreturn]] void FailBootSector(std::string reason);

// The text that tells the user what went wrong, for a volume known as
// `drive` ("A:"); empty for errors whose DOS error text says it all.
std::string Describe(const Error& e, const std::string& drive);

// What the user is told when the disk image `image` of drive `drive`
// ("A:") cannot be used because another program is using it.
std::string ImageInUseText(const std::string& image, const std::string& drive);

// The DOS error for a failed BIOS transfer (a BIOS status byte).
int ErrorOfBiosStatus(std::uint8_t status, bool writing);

}  // namespace fat
