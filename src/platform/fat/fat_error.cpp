/*
 * Builds and throws the volume's errors and turns them into text for the user. The throwing
 * functions fill an Error whose `code` is the DOS number and whose `problem` says which of the
 * other fields carry meaning. Describe reads those fields back by the same `problem`, so whoever
 * throws and the matching case there must agree on what each field holds. BIOS status bytes take a
 * separate path that yields only a DOS code.
 */
#include "platform/fat/fat_error.h"

#include <string>

#include "platform/bios/bios_status.h"
#include "platform/fat/long_name.h"

namespace fat {

namespace {

// Becomes what(): code 5 with kRootFull and "\" gives "FAT volume error 5 at \", while kNone
// leaves the place out.
std::string Summary(int code, Problem problem, const std::string& where) {
  std::string s = "FAT volume error " + std::to_string(code);
  if (problem != Problem::kNone) s += " at " + where;
  return s;
}

// "A, B and C".
std::string JoinNames(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The separator goes before a name, so a single name stands alone and two give "A and B" with
    // no comma.
    if (i > 0) s += i + 1 == names.size() ? " and " : ", ";
    s += names[i];
  }
  return s;
}

// Why a name cannot be written on a FAT disk, the rule it breaks named.
std::string InvalidNameText(const std::string& name) {
  const std::string cannot = "A FAT disk cannot hold the name " + name + ": ";
  const std::optional<std::size_t> units = LongNameUnits(name);
  // Has to come before the length test, which dereferences `units`.
  if (!units)
    return cannot + "it is not valid UTF-8 text, and names there are Unicode text. Rename it on the source first.";
  if (*units > kMaxLongName)
    return cannot + "names there are at most " + std::to_string(kMaxLongName) + " characters long (UTF-16 units), " +
           "and this one has " + std::to_string(*units) + ".";
  // Encoding and length have passed by now, so all the remaining rules are listed without finding
  // out which one was broken.
  return cannot + "names there may not hold \\ / : * ? \" < > | or control characters, nor end in a dot or a blank.";
}

}  // namespace

Error::Error(int c) : std::runtime_error(Summary(c, Problem::kNone, {})), code(c) {}

// The base class is initialised before the members, so Summary still sees the whole of `w` before
// it is moved into `where`.
Error::Error(int c, Problem p, std::string w, std::uint32_t l)
    : std::runtime_error(Summary(c, p, w)), code(c), problem(p), where(std::move(w)), limit(l) {}

void Fail(int code) { throw Error(code); }

void Fail(int code, Problem problem, std::string where, std::uint32_t limit) {
  throw Error(code, problem, std::move(where), limit);
}

void FailAmbiguous(std::string where, std::vector<std::string> names) {
  Error e(kAccessDenied, Problem::kAmbiguousName, std::move(where));
  e.names = std::move(names);
  throw e;
}

void FailBootSector(std::string reason) {
  Error e(kGeneralFailure, Problem::kBadBootSector, "");
  e.detail = std::move(reason);
  throw e;
}

void FailShortImage(std::uint32_t fileSystemSectors, std::uint32_t imageSectors) {
  // The file system's count travels as `limit` and the image's as `actual`; Describe prints them
  // as "1440 of 2880 sectors".
  Error e(kGeneralFailure, Problem::kShortImage, "", fileSystemSectors);
  e.actual = imageSectors;
  throw e;
}

std::string Describe(const Error& e, const std::string& drive) {
  // Paths in `where` begin with a backslash, so "A:" and "\DIR\NAME" join without a separator.
  // Cases where it holds a bare name or an image file use e.where instead.
  const std::string path = drive + e.where;
  const std::string repair = " Nothing was changed; check the disk with a repair tool such as fsck.fat.";
  switch (e.problem) {
    case Problem::kNone: return {};
    case Problem::kDamagedName:
      return "The disk in drive " + drive + " is damaged: the directory entry " + path +
             " has a name that is not valid on a FAT disk." + repair;
    case Problem::kDirectoryLoop:
      return "The disk in drive " + drive + " is damaged: the directory " + path +
             " leads back into a directory that holds it (a directory loop)." + repair;
    case Problem::kRootFull:
      return "The root directory of " + drive + " is full: a FAT root directory holds a fixed number of entries (" +
             std::to_string(e.limit) + " on this disk). Delete entries there or use a subdirectory.";
    case Problem::kInvalidName: return InvalidNameText(e.where);
    case Problem::kImageInUse: return ImageInUseText(e.where, drive);
    case Problem::kAmbiguousName:
      return "The name " + path + " matches more than one entry in drive " + drive + " (" + JoinNames(e.names) +
             ") and none of them exactly: their names differ only in case, which other systems allow. Give one of "
             "them exactly as it is written. Nothing was changed.";
    case Problem::kShortImage:
      return "The disk in drive " + drive + " is damaged: its image file is shorter than its file system says (" +
             std::to_string(e.actual) + " of " + std::to_string(e.limit) +
             " sectors; it may have been cut short while it was copied)." + repair;
    case Problem::kBadBootSector:
      return "The disk in drive " + drive + " cannot be read as a FAT disk: its boot sector cannot be trusted (" +
             e.detail + ")." + repair;
    case Problem::kDamagedChain:
      // An empty `where` drops the "of ..." part, which would otherwise name just the drive.
      // `detail` is a verb phrase here, such as "ends before the end of the file".
      return "The disk in drive " + drive + " is damaged: the cluster chain " +
             (e.where.empty() ? std::string() : "of " + path + " ") + "that starts at cluster " +
             std::to_string(e.limit) + " " + e.detail + "." + repair;
    case Problem::kFileTooLarge:
      return "The file " + path + " cannot grow that large: a file on a FAT disk holds at most " +
             std::to_string(e.limit) + " bytes (4 GB less one byte). Nothing was written.";
  }
  // Every enumerator returns above; this covers a value outside the list.
  return {};
}

std::string ImageInUseText(const std::string& image, const std::string& drive) {
  return "The disk image " + image + " in drive " + drive +
         " is being used by another program (an emulator, for example). Nothing was changed; try again once that "
         "program has finished with the image.";
}

// Meant for transfers that have already failed: status 0 is not seen as success but falls to the
// default.
int ErrorOfBiosStatus(std::uint8_t status, bool writing) {
  switch (status) {
    case bios::kTimeout: return kNotReady;
    case bios::kWriteProtected: return kWriteProtected;
    case bios::kSectorNotFound: return kSectorNotFound;
    // Media the drive cannot read: DOS's "General failure".
    case bios::kAddressMarkNotFound: return kGeneralFailure;
    // Only here does the direction matter: an unlisted status gives 29 for a write and 30 for a
    // read.
    default: return writing ? kWriteFault : kReadFault;
  }
}

}  // namespace fat
