#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/iso/iso_image.h"

namespace iso {

// Where a volume's names come from, best first: Rock Ridge's POSIX names in
// the primary tree, the Joliet tree's UCS-2 names, the ISO 9660 names.
enum class NameSet { kRockRidge, kJoliet, kIso9660 };

enum class NodeKind { kFile, kDirectory, kSymlink, kSpecial };

// One extent of data: a file's section (9.1.6: a file larger than one
// extent is several records in a row) or a directory's records.
struct Section {
  std::uint32_t block = 0;
  std::uint32_t bytes = 0;
};

// One entry of the volume.
struct Node {
  std::string name;               // by the volume's name set; "" for the root
  NodeKind kind = NodeKind::kFile;
  std::uint64_t size = 0;         // files: the bytes of all sections; 0 otherwise
  std::vector<Section> sections;  // files: the data in order; directories: their records
  std::int64_t mtimeNs = 0;       // UTC, ns; 0 when none is recorded
  bool hidden = false;            // the existence bit (9.1.6): "do not make known"
  bool executable = false;        // Rock Ridge: a regular file with an execute permission
  std::string linkTarget;         // symbolic links: their text
  std::string unreadable;         // files: why their data cannot be read; empty when it can
  std::uint32_t Block() const { return sections.empty() ? 0 : sections.front().block; }
};

// One directory's entries in its own order, and where each name key
// (see NameKey) stands; of two entries with one key the first is found.
struct Directory {
  std::vector<Node> entries;
  std::unordered_map<std::string, std::size_t> byKey;
};

// The key under which a stored name is found by a path: the caller's own
// form of names (its escapes, its case folding). Paths given to Resolve
// are made of keys.
using NameKey = std::function<std::string(NameSet names, const std::string& stored)>;

// The directory tree of an ISO 9660 image, read on demand: each directory
// is read when first asked for and kept (a bounded number of entries:
// past that the oldest are read again when needed). Safe to use from
// several threads. Every failure raises iso::Error with a text that names
// the entry, as a path inside the volume ("\DIR\NAME").
class Volume {
 public:
  // Opens the image (see Image) and chooses the name set. Names are found
  // by key (the stored name itself when key is empty).
  explicit Volume(const std::string& imagePath, NameKey key = nullptr);

  NameSet Names() const { return names_; }
  std::string Label() const { return image_->VolumeId(names_ == NameSet::kJoliet); }
  const Image& ImageFile() const { return *image_; }
  const Node& Root() const { return root_; }

  // The entries of a directory without "." and "..", associated files,
  // and the directories Rock Ridge moved (they stand where their CL
  // entries put them). `where` names dir in messages.
  std::shared_ptr<const Directory> Children(const Node& dir, const std::string& where);

  // The entry a path of name keys names from the root (the root itself for
  // an empty path), or nothing when its last component is missing.
  // Symbolic links on the way are followed inside the volume, the last one
  // when followLast. Raises kPathNotFound when a directory on the way is
  // missing or is none, kGeneralFailure when one leads back into a
  // directory that holds it.
  std::optional<Node> Resolve(const std::vector<std::string>& path, bool followLast);

  // Reads up to n bytes of a file from offset: fewer only at its end.
  std::size_t Read(const Node& file, std::uint64_t offset, void* buf, std::size_t n, const std::string& where);

  // What was found wrong on the way (a name replaced, an entry left out),
  // each once, in the order found.
  std::vector<std::string> Problems() const;

 private:
  std::vector<Node> ReadDirectory(const Node& dir, const std::string& where);
  std::string KeyOf(const std::string& stored) const { return key_ ? key_(names_, stored) : stored; }
  std::optional<Node> NodeOf(const Record& r, const std::string& where);
  std::string ReadArea(std::uint32_t block, std::uint32_t offset, std::uint32_t length, const std::string& where);
  void Note(const std::string& problem);

  std::unique_ptr<Image> image_;
  NameKey key_;
  NameSet names_ = NameSet::kIso9660;
  std::uint8_t skip_ = 0;  // SP's skip count for every system use area but the root's "."
  Node root_;
  mutable std::mutex lock_;  // guards the cache and the problems
  std::map<std::uint32_t, std::shared_ptr<const Directory>> directories_;
  std::size_t cachedEntries_ = 0;
  std::vector<std::string> problems_;
  std::set<std::string> noted_;
};

// A stored ISO 9660 or Joliet identifier as a name: the version (";1")
// and a trailing dot of a name without extension removed.
std::string NameOfIdentifier(std::string identifier);

}  // namespace iso
