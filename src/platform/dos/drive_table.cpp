/*
 * Builds and holds the drives, one to a letter and sorted by letter, from a text table, disk
 * images and the host's mounts. Load reads the table or writes a default one, then adds the plain
 * lines, the disk image partitions and the mounts found, in that order, so each later group takes
 * letters the earlier ones left. Add chooses the file system for a configuration. ParseTable and
 * FormatTable read and write the same text form, and what Load discovers by itself is not written.
 * A Drive pointer handed out lasts until that drive is replaced or removed.
 */
#include "platform/dos/drive_table.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dos/cdrom_image_drive.h"
#include "platform/dos/disk_image_drive.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/floppy_drive.h"
#include "platform/dos/host_file.h"
#include "platform/dos/host_file_system.h"

namespace dos {

namespace {

// The table word of a hard-disk image line, which stands for several drives.
constexpr const char* kDiskWord = "disk";

// These words are the file format: KindFromWord reads what FormatTable writes with them, so
// changing one makes existing tables lose those lines.
const char* KindWord(DriveKind k) {
  switch (k) {
    case DriveKind::Floppy: return "floppy";
    case DriveKind::Fixed: return "fixed";
    case DriveKind::Removable: return "removable";
    case DriveKind::CDROM: return "cdrom";
    case DriveKind::Network: return "network";
  }
  return "fixed";
}

// Searches through KindWord, so reading and writing cannot disagree. A new kind must be added to
// this list too, or its lines are skipped.
std::optional<DriveKind> KindFromWord(const std::string& w) {
  for (DriveKind k : {DriveKind::Floppy, DriveKind::Fixed, DriveKind::Removable, DriveKind::CDROM,
                      DriveKind::Network})
    if (w == KindWord(k)) return k;
  return std::nullopt;
}

// The carriage return is included so that tables with CRLF line ends parse.
std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// /proc/self/mounts writes space, tab, newline and backslash as \ooo.
std::string UnescapeMountField(const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Needs three characters after the backslash. In "My\040Disk" the digits 040 are octal for 32,
    // a space, giving "My Disk"; a backslash without three octal digits is kept as it is.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        r += char(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

bool SysBlockRemovable(const std::string& device) {
  struct stat st;
  if (device.rfind("/dev/", 0) != 0 || ::stat(device.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return false;
  // The whole disk's "removable" flag; a partition's sysfs entry has none of its own.
  for (const std::string& base : {"/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                                      std::to_string(minor(st.st_rdev)) + "/removable",
                                  "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                                      std::to_string(minor(st.st_rdev)) + "/../removable"}) {
    // The 8:1 entry is a link to the partition's directory inside its disk's, so "/../removable"
    // reaches the disk's flag. The first file that yields a number decides.
    std::ifstream f(base);
    int v = 0;
    if (f >> v) return v == 1;
  }
  return false;
}

// A cdrom line names an image file (a regular file, or a missing one named
// *.iso: a disc taken out) or the directory a disc is mounted on.
bool NamesDiscImage(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  return path.size() > 4 && EqualIgnoringAsciiCase(std::string_view(path).substr(path.size() - 4), ".iso");
}

// Strictly below: "/media/x" is under "/media", but "/media" itself and "/mediafoo" are not.
bool UnderDir(const std::string& path, const std::string& dir) {
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '/';
}

}  // namespace

Drive::Drive(DriveConfig config, std::unique_ptr<FileSystem> fs) : config_(std::move(config)), fs_(std::move(fs)) {}

void DriveTable::Add(const DriveConfig& config) {
  std::unique_ptr<FileSystem> fs;
  // Tested first because a disk line has kind Fixed and no host root, so it would otherwise end up
  // as a host directory with an empty path.
  if (config.IsDiskImage()) {
    fs = MakeDiskImageFileSystem(config);
  } else if (config.kind == DriveKind::Floppy) {
    const int unit = config.letter - 'A';
    ConfigureFloppyUnit(unit, config.biosDriveType, config.image);
    fs = MakeFloppyFileSystem(unit);
  } else if (config.kind == DriveKind::CDROM && !config.image.empty()) {
    fs = MakeCdromImageFileSystem(config.letter, config.image);
  } else {
    fs = std::make_unique<HostFileSystem>(config.hostRoot);
  }
  Add(config, std::move(fs));
}

// Stops at the first letter not below the new one, which is either the drive to replace or the
// place that keeps the order. Replacing destroys the old Drive, and with it the validity of every
// ResolvedPath on it.
void DriveTable::Add(const DriveConfig& config, std::unique_ptr<FileSystem> fs) {
  auto drive = std::make_unique<Drive>(config, std::move(fs));
  auto it = std::find_if(drives_.begin(), drives_.end(),
                         [&](const auto& d) { return d->Letter() >= config.letter; });
  if (it != drives_.end() && (*it)->Letter() == config.letter)
    *it = std::move(drive);
  else
    drives_.insert(it, std::move(drive));
}

void DriveTable::AddDiskLine(const DriveConfig& line, const std::set<char>& reserved) {
  DriveConfig first = line;
  first.diskLine = line.letter;
  // The line's earlier drives go first, so that their letters count as free when the partitions
  // are assigned again.
  std::erase_if(drives_, [&](const auto& d) { return d->Config().diskLine == line.letter; });
  const DiskImageLine disk = DiskImageDrives(
      first, [&](char letter) { return reserved.count(letter) || FindLetter(letter) != nullptr; });
  for (const DriveConfig& c : disk.drives) Add(c);
}

// Compares the letter as given, so it must be upper case, unlike for FindLetter.
void DriveTable::Remove(char letter) {
  std::erase_if(drives_, [&](const auto& d) { return d->Letter() == letter; });
}

Drive* DriveTable::Find(int number) {
  if (number < 0 || number > 25) return nullptr;
  return FindLetter(char('A' + number));
}

Drive* DriveTable::FindLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  for (auto& d : drives_)
    if (d->Letter() == letter) return d.get();
  return nullptr;
}

// Picks the drive whose root matches the most leading components. With C: at "/" and D: at
// "/media/usb", "/media/usb/a" matches one component for C: and three for D:, so D: is returned
// with {a} inside. When no drive matches, inside stays unchanged.
Drive* DriveTable::DriveForHostPath(const std::string& hostPath, RelPath& inside) {
  // Normalised as text, without following links. Comparing whole components later keeps
  // "/media/usb2" out of "/media/usb".
  const std::filesystem::path p = std::filesystem::path(hostPath).lexically_normal();
  Drive* best = nullptr;
  std::size_t bestLen = 0;
  RelPath bestInside;
  for (auto& d : drives_) {
    if (d->Config().hostRoot.empty()) continue;  // floppies and disc images hold no host files
    const std::filesystem::path root = std::filesystem::path(d->Config().hostRoot).lexically_normal();
    auto r = root.begin(), q = p.begin();
    std::size_t len = 0;
    for (; r != root.end() && q != p.end() && *r == *q; ++r, ++q) ++len;
    while (r != root.end() && r->empty()) ++r;  // a trailing separator of the root
    // The root must be matched to its end. On equal length the earlier drive, the one with the
    // lower letter, stays.
    if (r != root.end() || (best && len <= bestLen)) continue;
    RelPath rest;
    bool ok = true;
    for (; q != p.end(); ++q) {
      const std::string c = q->string();
      if (c.empty() || c == ".") continue;
      if (c == "..") ok = false;
      rest.push_back(DosNameOfHost(c));
    }
    if (!ok) continue;
    best = d.get();
    bestLen = len;
    bestInside = std::move(rest);
  }
  if (best) inside = std::move(bestInside);
  return best;
}

// A line that does not parse is skipped without an error, so it costs its own drive and not the
// whole table. Two lines with one letter are both returned; among plain lines the later replaces
// the earlier in Add.
std::vector<DriveConfig> DriveTable::ParseTable(const std::string& text) {
  std::vector<DriveConfig> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (line.size() < 2 || line[1] != ':') continue;
    DriveConfig c;
    c.letter = line[0];
    if (c.letter >= 'a' && c.letter <= 'z') c.letter = char(c.letter - 'a' + 'A');
    if (c.letter < 'A' || c.letter > 'Z') continue;
    std::istringstream fields(line.substr(2));
    std::string word;
    fields >> word;
    const auto kind = word == kDiskWord ? DriveKind::Fixed : KindFromWord(word);
    if (!kind) continue;
    c.kind = *kind;
    std::string rest;
    std::getline(fields, rest);
    rest = Trim(rest);
    if (word == kDiskWord) {
      // Only absolute paths are accepted, as a relative one would depend on the directory the
      // process starts in.
      if (rest.empty() || rest[0] != '/') continue;
      c.image = rest;
      c.diskLine = c.letter;
    } else if (c.kind == DriveKind::Floppy) {
      std::istringstream f(rest);
      // The type number is required. The image is the whole rest of the line, so its path may
      // contain spaces, and it may be absent.
      if (!(f >> c.biosDriveType)) continue;
      std::string image;
      std::getline(f, image);
      c.image = Trim(image);
    } else {
      if (rest.empty() || rest[0] != '/') continue;
      // Decided by what is at the path while the table is being read: a regular file becomes an
      // image, a directory a host root.
      if (c.kind == DriveKind::CDROM && NamesDiscImage(rest))
        c.image = rest;
      else
        c.hostRoot = rest;
    }
    out.push_back(c);
  }
  return out;
}

std::string DriveTable::FormatTable(const std::vector<DriveConfig>& configs) {
  std::string t =
      "# Holmvale drive table: one drive a line.\n"
      "#   X: floppy TYPE [IMAGE]   a floppy unit; TYPE 1 360 KB, 2 1.2 MB, 3 720 KB, 4 1.44 MB,\n"
      "#                            6 2.88 MB; IMAGE the disk image file inserted in it\n"
      "#   X: fixed DIR | removable DIR | cdrom DIR | network DIR   a host directory\n"
      "#   X: cdrom IMAGE           a CD-ROM drive holding an ISO 9660 image file (read-only)\n"
      "#   X: disk IMAGE            a hard-disk image file or block device: its FAT partitions\n"
      "#                            are X: and the next free letters after it\n"
      "# Mounted media, CD-ROMs and network shares are added at start from D: on.\n";
  for (const DriveConfig& c : configs) {
    // A disk line's other drives come from its one line.
    if (c.discovered || (c.IsDiskImage() && c.letter != c.diskLine)) continue;
    t += c.letter;
    t += ": ";
    t += c.IsDiskImage() ? kDiskWord : KindWord(c.kind);
    if (c.kind == DriveKind::Floppy) {
      t += " " + std::to_string(c.biosDriveType);
      if (!c.image.empty()) t += " " + c.image;
    } else {
      // A CD-ROM line has either an image or a host root, so the one that is filled in is written,
      // and ParseTable tells them apart again.
      t += " " + (c.image.empty() ? c.hostRoot : c.image);
    }
    t += "\n";
  }
  return t;
}

std::vector<DriveConfig> DriveTable::DefaultConfigs() {
  // Type 4 is the table's 1.44 MB drive. Drive C: covers the whole host tree from "/".
  DriveConfig a{'A', DriveKind::Floppy, "", 4, "", false};
  DriveConfig b{'B', DriveKind::Floppy, "", 4, "", false};
  DriveConfig c{'C', DriveKind::Fixed, "/", 0, "", false};
  return {a, b, c};
}

// Returns the mounts worth a drive, without letters; Load assigns those. The file system type is
// tested before the place, so a disc mounted under /media is a CDROM and not a Removable. A
// caller's isRemovable takes the place of the sysfs query.
std::vector<DriveConfig> DriveTable::DiscoverMounts(const std::string& mountsText,
                                                    bool (*isRemovable)(const std::string&)) {
  static const std::set<std::string> kNetwork = {"nfs",   "nfs4",     "cifs",      "smb3",  "smbfs",
                                                 "ncpfs", "afs",      "fuse.sshfs", "sshfs", "davfs",
                                                 "fuse.davfs2", "ceph", "glusterfs", "fuse.glusterfs"};
  if (!isRemovable) isRemovable = SysBlockRemovable;
  std::vector<DriveConfig> out;
  std::istringstream in(mountsText);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string device, dir, type;
    if (!(f >> device >> dir >> type)) continue;
    device = UnescapeMountField(device);
    dir = UnescapeMountField(dir);
    DriveConfig c;
    c.hostRoot = dir;
    c.discovered = true;
    if (type == "iso9660" || type == "udf")
      c.kind = DriveKind::CDROM;
    else if (kNetwork.count(type))
      c.kind = DriveKind::Network;
    else if (UnderDir(dir, "/media") || UnderDir(dir, "/run/media") || isRemovable(device))
      c.kind = DriveKind::Removable;
    else
      continue;
    // A directory mounted over more than once yields one drive, with the kind of its first line.
    if (std::any_of(out.begin(), out.end(), [&](const DriveConfig& o) { return o.hostRoot == dir; })) continue;
    out.push_back(c);
  }
  return out;
}

DriveTable DriveTable::Load(const std::string& configDir) {
  const std::string file = configDir + "/drives.conf";
  std::vector<DriveConfig> configs;
  struct stat st;
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // A fifo or device in the table's place is never opened (it could
    // block the start for ever) nor replaced: the defaults serve.
    configs = DefaultConfigs();
  } else {
    std::ifstream in(file);
    if (in) {
      std::stringstream ss;
      ss << in.rdbuf();
      configs = ParseTable(ss.str());
    } else {
      configs = DefaultConfigs();
      std::error_code ec;
      // Failure goes into ec and does not throw, so a directory that cannot be created does not
      // stop the start by itself.
      std::filesystem::create_directories(configDir, ec);
      ReplaceHostFile(file, FormatTable(configs));
    }
  }
  std::ifstream mounts("/proc/self/mounts");
  std::stringstream ss;
  ss << mounts.rdbuf();
  DriveTable table;
  std::set<char> lineLetters;
  for (const DriveConfig& c : configs) {
    // Collects the letters of all lines before any disk line is expanded. With "D: disk" and "E:
    // fixed", a second partition must pass over E: and go to F:.
    lineLetters.insert(c.letter);
    if (!c.IsDiskImage()) table.Add(c);
  }
  // A disk line's partitions take the letters after its own that no other
  // line names; the mounts found come after them.
  for (const DriveConfig& c : configs)
    if (c.IsDiskImage()) table.AddDiskLine(c, lineLetters);
  std::set<char> used;
  // Taken from the drives really made, not from the lines, so a letter whose line produced no
  // drive is open to a mount.
  for (const auto& d : table.Drives()) used.insert(d->Letter());
  char next = 'D';
  for (DriveConfig m : DiscoverMounts(ss.str())) {
    // A mount that a line already names as its host root keeps that line's letter and kind and
    // gets no second drive.
    if (std::any_of(configs.begin(), configs.end(), [&](const DriveConfig& c) { return c.hostRoot == m.hostRoot; }))
      continue;
    while (next <= 'Z' && used.count(next)) ++next;
    // Once Z: is taken, the remaining mounts get no drive. Letters before D: are not used for
    // mounts even when free.
    if (next > 'Z') break;
    m.letter = next;
    used.insert(next);
    table.Add(m);
  }
  return table;
}

// Hands over every drive's configuration and leaves the selection to FormatTable, which drops
// discovered mounts and writes a disk image's drives as one line.
void DriveTable::Save(const std::string& configDir) const {
  std::vector<DriveConfig> configs;
  for (const auto& d : drives_) configs.push_back(d->Config());
  std::error_code ec;
  std::filesystem::create_directories(configDir, ec);
  ReplaceHostFile(configDir + "/drives.conf", FormatTable(configs));
}

// The results are the codes of the Windows call: 2 removable, 3 fixed, 4 remote, and 0 here for an
// absent drive. A CD-ROM shares 4 with network drives, so IsCDROM is needed to tell them apart.
int GetDriveTypeOf(const DriveTable& table, int number) {
  for (const auto& d : table.Drives()) {
    if (d->Number() != number) continue;
    switch (d->Kind()) {
      case DriveKind::Floppy:
      case DriveKind::Removable: return 2;
      case DriveKind::Fixed: return 3;
      case DriveKind::CDROM:
      case DriveKind::Network: return 4;
    }
  }
  return 0;
}

}  // namespace dos
