#include "platform/iso/iso_image.h"

#include <cdio/bytesex.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/iso/iso_error.h"

namespace iso {

namespace {

// libcdio reports through a process-wide log handler; the reader says
// itself what is wrong with an image, so the library's own lines (which
// would go to stderr) are dropped.
void QuietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler([](cdio_log_level_t, const char*) {}); });
}

// The offset of the system use area in a record: past the identifier and
// the pad byte that keeps it at an even offset (ECMA-119 9.1.12).
std::size_t SystemUseOffset(std::size_t identifierLength) {
  return sizeof(iso9660_dir_t) + identifierLength + (identifierLength % 2 == 0 ? 1 : 0);
}

// The record at p, with avail bytes of its block left from there; false
// with problem set when its lengths do not fit.
bool RecordAt(const std::uint8_t* p, std::size_t avail, Record& r, std::string& problem) {
  // The fixed part: 33 bytes, the identifier's length its last.
  constexpr std::size_t kFixed = sizeof(iso9660_dir_t);
  static_assert(kFixed == 33);
  const std::size_t length = p[0];
  if (length > avail) {
    problem = "a directory record runs past the end of its block";
    return false;
  }
  if (length < kFixed + 1 || kFixed + p[kFixed - 1] > length) {
    problem = "a directory record is shorter than its own contents";
    return false;
  }
  const auto* d = reinterpret_cast<const iso9660_dir_t*>(p);
  const std::size_t nameLength = from_711(d->filename.len);
  if (nameLength == 0) {
    problem = "a directory record has an empty name";
    return false;
  }
  r.identifier.assign(reinterpret_cast<const char*>(p) + kFixed, nameLength);
  // The data starts past the extended attribute record, if any (9.5).
  r.extent = from_733(d->extent) + from_711(d->xa_length);
  r.size = from_733(d->size);
  r.flags = d->file_flags;
  r.interleaved = from_711(d->file_unit_size) != 0;
  r.mtimeNs = RecordingTime(reinterpret_cast<const std::uint8_t*>(&d->recording_time));
  const std::size_t su = SystemUseOffset(nameLength);
  r.systemUse = su < length ? std::string(reinterpret_cast<const char*>(p) + su, length - su) : std::string();
  return true;
}

// A descriptor's root record: the fixed part and its one-byte name (8.4.18).
constexpr std::size_t kRootRecordBytes = 34;

std::string Trimmed(const char* text, std::size_t n) {
  std::string s(text, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

}  // namespace

std::int64_t RecordingTime(const std::uint8_t* raw) {
  bool any = false;
  for (std::size_t i = 0; i < 6; ++i) any = any || raw[i] != 0;
  if (!any) return 0;  // all zero: no time recorded
  iso9660_dtime_t t;
  static_assert(sizeof t == 7);
  std::memcpy(&t, raw, sizeof t);
  struct tm tm;
  if (!iso9660_get_dtime(&t, false, &tm)) return 0;
  return std::int64_t(timegm(&tm)) * 1000000000;
}

std::int64_t LongFormTime(const std::uint8_t* raw) {
  int digits[16];
  for (int i = 0; i < 16; ++i) {
    if (raw[i] < '0' || raw[i] > '9') return 0;  // blank or zero: no time recorded
    digits[i] = raw[i] - '0';
  }
  auto number = [&](int from, int count) {
    int n = 0;
    for (int i = from; i < from + count; ++i) n = n * 10 + digits[i];
    return n;
  };
  struct tm tm {};
  tm.tm_year = number(0, 4) - 1900;
  tm.tm_mon = number(4, 2) - 1;
  tm.tm_mday = number(6, 2);
  tm.tm_hour = number(8, 2);
  tm.tm_min = number(10, 2);
  tm.tm_sec = number(12, 2);
  if (tm.tm_year <= 0 || tm.tm_mday == 0) return 0;
  const std::int64_t offsetSeconds = std::int64_t(std::int8_t(raw[16])) * 15 * 60;
  return (std::int64_t(timegm(&tm)) - offsetSeconds) * 1000000000 + std::int64_t(number(14, 2)) * 10000000;
}

std::optional<ImageIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return ImageIdentity{st.st_dev, st.st_ino, st.st_size,
                       std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

Image::Image(const std::string& path) : path_(path) {
  QuietLibrary();
  const std::optional<ImageIdentity> id = IdentityOf(path);
  // Only a regular file is opened: a fifo or device in its place could
  // block the open for ever.
  if (!id) Fail(kNotReady, "there is no image file " + path);
  identity_ = *id;
  if (Bytes() < std::uint64_t(ISO_PVD_SECTOR + 1) * kBlockSize)
    Fail(kGeneralFailure, "the image file is too short to hold an ISO 9660 volume (" + std::to_string(Bytes()) +
                              " bytes; its first descriptor lies at byte " +
                              std::to_string(ISO_PVD_SECTOR * kBlockSize) + ")");
  // Joliet and Rock Ridge are read here from the records themselves: the
  // library is asked for the plain volume.
  iso_ = iso9660_open_ext(path.c_str(), ISO_EXTENSION_NONE);
  if (!iso_) Fail(kGeneralFailure, "the image holds no ISO 9660 primary volume descriptor (\"CD001\" at block 16)");
  try {
    ReadDescriptors();
  } catch (...) {
    iso9660_close(iso_);
    throw;
  }
}

Image::~Image() { iso9660_close(iso_); }

void Image::ReadDescriptors() {
  iso9660_pvd_t pvd;
  if (!iso9660_ifs_read_pvd(iso_, &pvd))
    Fail(kGeneralFailure, "the image's primary volume descriptor cannot be read");
  const std::uint32_t blockSize = from_723(pvd.logical_block_size);
  if (blockSize != kBlockSize)
    Fail(kGeneralFailure, "the volume uses blocks of " + std::to_string(blockSize) + " bytes; only 2048 are read");
  volumeBytes_ = std::uint64_t(from_733(pvd.volume_space_size)) * kBlockSize;
  primaryId_ = Trimmed(pvd.volume_id, sizeof pvd.volume_id);
  std::string problem;
  const auto* root = reinterpret_cast<const std::uint8_t*>(&pvd.root_directory_record);
  if (!RecordAt(root, kRootRecordBytes, primaryRoot_, problem) || !(primaryRoot_.flags & ISO_DIRECTORY))
    Fail(kGeneralFailure, "the primary volume descriptor holds no sound root directory record");
  // The descriptor set runs from block 17 to its terminator (8.3); a
  // Joliet volume is a supplementary descriptor whose escape sequence
  // names UCS-2 level 1, 2 or 3 ("%/@", "%/C", "%/E").
  constexpr int kMostDescriptors = 64;
  for (int i = 1; i < kMostDescriptors; ++i) {
    const std::uint64_t at = std::uint64_t(ISO_PVD_SECTOR + i) * kBlockSize;
    if (at + kBlockSize > Bytes()) break;
    iso9660_svd_t svd;
    static_assert(sizeof svd == kBlockSize);
    Read(at, &svd, sizeof svd, "the volume descriptor set");
    if (std::memcmp(svd.id, ISO_STANDARD_ID, sizeof svd.id) != 0 || svd.type == ISO_VD_END) break;
    if (svd.type != ISO_VD_SUPPLEMENTARY || jolietRoot_) continue;
    const char* esc = svd.escape_sequences;
    if (esc[0] != '%' || esc[1] != '/' || (esc[2] != '@' && esc[2] != 'C' && esc[2] != 'E')) continue;
    Record joliet;
    const auto* jroot = reinterpret_cast<const std::uint8_t*>(&svd.root_directory_record);
    if (RecordAt(jroot, kRootRecordBytes, joliet, problem) && (joliet.flags & ISO_DIRECTORY)) {
      jolietRoot_ = joliet;
      jolietId_ = Utf8OfUcs2(std::string(svd.volume_id, sizeof svd.volume_id));
      while (!jolietId_.empty() && (jolietId_.back() == ' ' || jolietId_.back() == '\0')) jolietId_.pop_back();
    }
  }
}

std::string Image::VolumeId(bool joliet) const { return joliet && jolietRoot_ ? jolietId_ : primaryId_; }

void Image::Read(std::uint64_t at, void* buf, std::size_t n, const std::string& what) {
  if (n == 0) return;
  if (at > Bytes() || n > Bytes() - at) {
    std::string text = what + " lies beyond the end of the image (bytes " + std::to_string(at) + " to " +
                       std::to_string(at + n) + " of an image of " + std::to_string(Bytes());
    if (volumeBytes_ > Bytes()) text += "; the volume claims " + std::to_string(volumeBytes_) + ": the image is cut short";
    Fail(kGeneralFailure, text + ")");
  }
  std::lock_guard<std::mutex> hold(readLock_);
  auto* out = static_cast<std::uint8_t*>(buf);
  // The library reads whole blocks: the part blocks at either end go
  // through a block of its own, the whole blocks between straight in.
  std::uint8_t block[kBlockSize];
  while (n > 0) {
    const lsn_t lsn = lsn_t(at / kBlockSize);
    const std::size_t within = std::size_t(at % kBlockSize);
    const bool whole = within == 0 && n >= kBlockSize;
    const long blocks = whole ? long(std::min<std::size_t>(n / kBlockSize, 1u << 15)) : 1;
    std::uint8_t* into = whole ? out : block;
    const long want = blocks * long(kBlockSize);
    const long got = iso9660_iso_seek_read(iso_, into, lsn, blocks);
    // The image's last block may be a part one: that is all there is.
    const std::uint64_t left = Bytes() - std::uint64_t(lsn) * kBlockSize;
    const long needed = long(std::min<std::uint64_t>(std::uint64_t(want), left));
    if (got < needed) Fail(kReadFault, what + " could not be read from the image file " + path_);
    const std::size_t take = whole ? std::size_t(want) : std::min<std::size_t>(n, kBlockSize - within);
    if (!whole) std::memcpy(out, block + within, take);
    out += take;
    at += take;
    n -= take;
  }
}

std::vector<Record> ParseDirectory(const std::string& bytes, std::string& problem) {
  std::vector<Record> out;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t block = 0; block < bytes.size(); block += kBlockSize) {
    const std::size_t end = std::min<std::size_t>(bytes.size(), block + kBlockSize);
    std::size_t at = block;
    // A zero length byte ends the records of a block (6.8.1.1).
    while (at < end && data[at] != 0) {
      Record r;
      if (!RecordAt(data + at, end - at, r, problem)) return out;
      at += data[at];
      out.push_back(std::move(r));
    }
  }
  return out;
}

std::string Utf8OfUcs2(const std::string& be) {
  std::string out;
  auto put = [&](std::uint32_t c) {
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  };
  const std::size_t units = be.size() / 2;
  auto unit = [&](std::size_t i) { return std::uint32_t(std::uint8_t(be[2 * i])) << 8 | std::uint8_t(be[2 * i + 1]); };
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
      put(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u < 0xE000) {
      put(0xFFFD);
    } else {
      put(u);
    }
  }
  return out;
}

}  // namespace iso
