#pragma once
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The ISO 9660 image file: its volume descriptors and its blocks. The
// image is opened, its primary descriptor checked and read, its blocks
// read and record dates decoded through libiso9660 (libcdio), whose
// declarations of the on-disk records serve the whole reader. Directory
// records are taken apart here rather than by the library's path-based
// readers (iso9660_ifs_readdir, iso9660_ifs_stat): those find entries by
// name (a name holding "/" cannot be reached, of two equal names only the
// first), look for Joliet at block 17 only, follow no Rock Ridge
// continuation or relocation, join no multi-extent file, and trust a
// directory's recorded size for their buffer. Every read here is checked
// against the image's end first, so nothing is read from outside it.
typedef struct _iso9660_s iso9660_t;

namespace iso {

// ECMA-119 6.1.2: a logical block of 2048 bytes (the only size in use).
inline constexpr std::uint32_t kBlockSize = 2048;

// One directory record (ECMA-119 9.1), taken from its block after its
// lengths were checked against the block.
struct Record {
  std::string identifier;      // the file identifier's bytes: "\0" for ".", "\1" for ".."
  std::uint32_t extent = 0;    // first block of the data (past any extended attribute record)
  std::uint32_t size = 0;      // bytes of this extent
  std::uint8_t flags = 0;      // ISO_DIRECTORY, ISO_MULTIEXTENT, ...
  bool interleaved = false;    // recorded in interleaved mode (file unit size set)
  std::int64_t mtimeNs = 0;    // recording time (UTC, ns); 0 when not given
  std::string systemUse;       // the system use area: where Rock Ridge lives
};

// The identity of the image file: when it changes, another disc is in.
struct ImageIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtimeNs = 0;
  bool operator==(const ImageIdentity&) const = default;
};

// The identity of the regular file at path, or nothing when none is there.
std::optional<ImageIdentity> IdentityOf(const std::string& path);

class Image {
 public:
  // Opens the image and reads its volume descriptor set. Raises Error:
  // kNotReady when the file cannot be opened (or is no regular file),
  // kGeneralFailure when it holds no ISO 9660 volume.
  explicit Image(const std::string& path);
  ~Image();
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  const ImageIdentity& Identity() const { return identity_; }
  std::uint64_t Bytes() const { return std::uint64_t(identity_.size); }
  // The volume's size by its primary descriptor (may exceed Bytes() when
  // the image was cut short).
  std::uint64_t VolumeBytes() const { return volumeBytes_; }

  // The root directories: the primary one (where Rock Ridge entries live)
  // and the Joliet one when a Joliet descriptor is there.
  const Record& PrimaryRoot() const { return primaryRoot_; }
  const std::optional<Record>& JolietRoot() const { return jolietRoot_; }
  // The volume identifier (trailing blanks removed), from the Joliet
  // descriptor when asked and there is one, else the primary one.
  std::string VolumeId(bool joliet) const;

  // Reads n bytes from byte offset at. Raises Error (kGeneralFailure)
  // naming `what` when any byte lies beyond the image's end, kReadFault
  // when the file cannot be read. Safe to call from several threads.
  void Read(std::uint64_t at, void* buf, std::size_t n, const std::string& what);

 private:
  void ReadDescriptors();

  std::string path_;
  ImageIdentity identity_;
  iso9660_t* iso_ = nullptr;
  std::mutex readLock_;  // one seek and read at a time on the library's stream
  std::uint64_t volumeBytes_ = 0;
  Record primaryRoot_;
  std::optional<Record> jolietRoot_;
  std::string primaryId_, jolietId_;
};

// The records of one directory's bytes, "." and ".." included, in their
// order. A record that is too short or crosses its block's end stops the
// reading: problem receives what is wrong and the records before it are
// returned.
std::vector<Record> ParseDirectory(const std::string& bytes, std::string& problem);

// A recording time (ECMA-119 9.1.5: seven bytes, the last the offset from
// UTC in 15-minute steps) in ns since the epoch, 0 when none is recorded.
std::int64_t RecordingTime(const std::uint8_t* sevenBytes);
// A descriptor's long form (8.4.26.1: 16 digits and the UTC offset).
std::int64_t LongFormTime(const std::uint8_t* seventeenBytes);

// A UCS-2/UTF-16 big-endian name (Joliet) as UTF-8; a lone surrogate
// becomes U+FFFD.
std::string Utf8OfUcs2(const std::string& bigEndian);

}  // namespace iso
