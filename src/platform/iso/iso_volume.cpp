#include "platform/iso/iso_volume.h"

#include <cdio/iso9660.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/iso/iso_error.h"
#include "platform/iso/rock_ridge.h"

namespace iso {

namespace {

// A directory larger than this is taken for damage: a real one with
// 100,000 entries and long Rock Ridge names needs a fifth of it.
constexpr std::uint32_t kLargestDirectory = 64u << 20;
// Entries kept of the directories read: far more than a disc's tree
// needs, a bound for an image whose directories overlap without end.
constexpr std::size_t kMostCachedEntries = 1u << 20;
// Symbolic links followed while resolving one path (as Linux's ELOOP).
constexpr int kMostLinks = 40;

bool IsSpecialIdentifier(const std::string& id) { return id.size() == 1 && (id[0] == '\0' || id[0] == '\1'); }

// Whether a name can stand for an entry: a single path component.
bool UsableName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

std::string Child(const std::string& where, const std::string& name) { return where + "\\" + name; }

NodeKind KindOfMode(std::uint32_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR: return NodeKind::kDirectory;
    case S_IFREG: return NodeKind::kFile;
    case S_IFLNK: return NodeKind::kSymlink;
    default: return NodeKind::kSpecial;
  }
}

}  // namespace

std::string NameOfIdentifier(std::string id) {
  const std::size_t version = id.rfind(';');
  if (version != std::string::npos) id.erase(version);
  if (id.size() > 1 && id.back() == '.') id.pop_back();
  return id;
}

Volume::Volume(const std::string& imagePath, NameKey key)
    : image_(std::make_unique<Image>(imagePath)), key_(std::move(key)) {
  const Record& primary = image_->PrimaryRoot();
  root_.kind = NodeKind::kDirectory;
  root_.sections = {Section{primary.extent, primary.size}};
  root_.mtimeNs = primary.mtimeNs;
  // SUSP 5.3: the root's "." record begins with SP when the protocol is in
  // use; Rock Ridge says so there with ER (or with its own entries).
  bool rockRidge = false;
  try {
    if (primary.size > 0) {
      std::string first(std::min(primary.size, kBlockSize), '\0');
      image_->Read(std::uint64_t(primary.extent) * kBlockSize, first.data(), first.size(), "the root directory");
      std::string problem;
      const std::vector<Record> records = ParseDirectory(first, problem);
      if (!records.empty()) {
        const SystemUse su = ReadSystemUse(records.front().systemUse, 0, [&](auto b, auto o, auto l) {
          return ReadArea(b, o, l, "the root directory");
        });
        rockRidge = su.sharing && su.rockRidge;
        skip_ = su.skip;
      }
    }
  } catch (const Error&) {
    // A root that cannot be read says so when it is listed.
  }
  if (rockRidge) {
    names_ = NameSet::kRockRidge;
  } else if (const std::optional<Record>& joliet = image_->JolietRoot()) {
    names_ = NameSet::kJoliet;
    root_.sections = {Section{joliet->extent, joliet->size}};
    root_.mtimeNs = joliet->mtimeNs;
  }
}

std::string Volume::ReadArea(std::uint32_t block, std::uint32_t offset, std::uint32_t length,
                             const std::string& where) {
  std::string area(length, '\0');
  image_->Read(std::uint64_t(block) * kBlockSize + offset, area.data(), length, "the system use area of " + where);
  return area;
}

void Volume::Note(const std::string& problem) {
  std::lock_guard<std::mutex> hold(lock_);
  if (noted_.insert(problem).second) problems_.push_back(problem);
}

std::vector<std::string> Volume::Problems() const {
  std::lock_guard<std::mutex> hold(lock_);
  return problems_;
}

std::shared_ptr<const Directory> Volume::Children(const Node& dir, const std::string& where) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = directories_.find(dir.Block());
    if (it != directories_.end()) return it->second;
  }
  auto read = std::make_shared<Directory>();
  read->entries = ReadDirectory(dir, where);
  for (std::size_t i = 0; i < read->entries.size(); ++i) read->byKey.emplace(KeyOf(read->entries[i].name), i);
  std::lock_guard<std::mutex> hold(lock_);
  if (cachedEntries_ + read->entries.size() > kMostCachedEntries) {
    directories_.clear();
    cachedEntries_ = 0;
  }
  const auto [it, added] = directories_.emplace(dir.Block(), std::move(read));
  if (added) cachedEntries_ += it->second->entries.size();
  return it->second;
}

std::vector<Node> Volume::ReadDirectory(const Node& dir, const std::string& where) {
  const std::string shown = where.empty() ? "the root directory" : "the directory " + where;
  if (dir.kind != NodeKind::kDirectory || dir.sections.empty()) Fail(kPathNotFound, where + " is no directory");
  const Section& extent = dir.sections.front();
  if (extent.bytes > kLargestDirectory)
    Fail(kGeneralFailure, shown + " claims " + std::to_string(extent.bytes) + " bytes of records, more than any directory holds");
  std::string bytes(extent.bytes, '\0');
  image_->Read(std::uint64_t(extent.block) * kBlockSize, bytes.data(), bytes.size(), shown);
  std::string problem;
  const std::vector<Record> records = ParseDirectory(bytes, problem);
  if (!problem.empty()) Fail(kGeneralFailure, shown + ": " + problem);
  std::vector<Node> out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    if (IsSpecialIdentifier(r.identifier) || (r.flags & ISO_ASSOCIATED)) continue;
    std::optional<Node> node = NodeOf(r, where);
    if (!node) continue;
    // 9.1.6: a record with the multi-extent bit is followed by the next
    // section of the same file.
    for (bool more = r.flags & ISO_MULTIEXTENT; more; ++i) {
      if (i + 1 >= records.size() || records[i + 1].identifier != r.identifier) {
        Note(Child(where, node->name) + ": its last section is missing (a multi-extent file cut short)");
        node->unreadable = "has a section missing";
        break;
      }
      const Record& next = records[i + 1];
      node->sections.push_back(Section{next.extent, next.size});
      node->size += next.size;
      more = next.flags & ISO_MULTIEXTENT;
    }
    out.push_back(std::move(*node));
  }
  return out;
}

std::optional<Node> Volume::NodeOf(const Record& r, const std::string& where) {
  Node n;
  std::string name = names_ == NameSet::kJoliet ? NameOfIdentifier(Utf8OfUcs2(r.identifier)) : NameOfIdentifier(r.identifier);
  SystemUse su;
  if (names_ == NameSet::kRockRidge) {
    su = ReadSystemUse(r.systemUse, skip_, [&](auto b, auto o, auto l) { return ReadArea(b, o, l, Child(where, name)); });
    if (!su.problem.empty()) Note(Child(where, name) + ": " + su.problem);
    if (su.relocated) return std::nullopt;
    if (su.name && UsableName(*su.name)) {
      name = *su.name;
    } else if (su.name) {
      Note(Child(where, name) + ": its Rock Ridge name holds \"/\" or NUL or is no name; the ISO 9660 name is used");
    }
  }
  if (!UsableName(name)) {
    Note("an entry of " + (where.empty() ? std::string("the root directory") : where) +
         " has no usable name and is left out");
    return std::nullopt;
  }
  n.name = name;
  n.hidden = r.flags & ISO_EXISTENCE;
  n.mtimeNs = su.mtimeNs ? su.mtimeNs : r.mtimeNs;
  n.kind = (r.flags & ISO_DIRECTORY) ? NodeKind::kDirectory : NodeKind::kFile;
  if (su.mode) {
    n.kind = KindOfMode(*su.mode);
    n.executable = n.kind == NodeKind::kFile && (*su.mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  }
  n.sections = {Section{r.extent, r.size}};
  if (su.childLink) {
    // RRIP 4.1.5.1: the directory was moved; CL says where it is, and its
    // "." record how large it is.
    n.kind = NodeKind::kDirectory;
    std::string first(kBlockSize, '\0');
    std::string problem;
    try {
      image_->Read(std::uint64_t(*su.childLink) * kBlockSize, first.data(), first.size(), Child(where, name));
    } catch (const Error& e) {
      first.clear();
    }
    const std::vector<Record> dot = ParseDirectory(first, problem);
    n.sections = {Section{*su.childLink, dot.empty() ? 0 : dot.front().size}};
  }
  if (n.kind == NodeKind::kSymlink) {
    if (su.linkTarget) n.linkTarget = *su.linkTarget;
    n.sections.clear();
  } else if (n.kind == NodeKind::kFile) {
    n.size = r.size;
    if (r.interleaved) n.unreadable = "is recorded interleaved, which is not read here";
    if (su.compressed) n.unreadable = "is compressed (zisofs), which is not read here";
  } else if (n.kind == NodeKind::kSpecial) {
    n.sections.clear();
  }
  return n;
}

std::size_t Volume::Read(const Node& file, std::uint64_t offset, void* buf, std::size_t n, const std::string& where) {
  if (!file.unreadable.empty()) Fail(kGeneralFailure, where + " " + file.unreadable);
  auto* out = static_cast<std::uint8_t*>(buf);
  std::size_t done = 0;
  std::uint64_t start = 0;  // the file offset where the section begins
  for (const Section& s : file.sections) {
    if (done == n) break;
    const std::uint64_t end = start + s.bytes;
    if (offset + done < end) {
      const std::uint64_t within = offset + done - start;
      const std::size_t take = std::size_t(std::min<std::uint64_t>(n - done, s.bytes - within));
      image_->Read(std::uint64_t(s.block) * kBlockSize + within, out + done, take, where);
      done += take;
    }
    start = end;
  }
  return done;
}

std::optional<Node> Volume::Resolve(const std::vector<std::string>& path, bool followLast) {
  // What is left to walk, first at the back: the path's keys, and the
  // components of link texts (stored names, keyed here).
  struct Step {
    std::string name;
    bool fromLink;
  };
  std::vector<Step> todo;
  for (auto it = path.rbegin(); it != path.rend(); ++it) todo.push_back({*it, false});
  std::vector<Node> chain{root_};  // the directories from the root down
  std::vector<std::string> shown{""};
  int links = 0;
  while (!todo.empty()) {
    const Step step = todo.back();
    todo.pop_back();
    if (step.fromLink && (step.name.empty() || step.name == ".")) continue;
    if (step.fromLink && step.name == "..") {
      if (chain.size() == 1) return std::nullopt;  // a link climbing out of the volume leads nowhere
      chain.pop_back();
      shown.pop_back();
      continue;
    }
    const std::shared_ptr<const Directory> dir = Children(chain.back(), shown.back());
    const auto at = dir->byKey.find(step.fromLink ? KeyOf(step.name) : step.name);
    const Node* found = at == dir->byKey.end() ? nullptr : &dir->entries[at->second];
    if (!found) {
      if (todo.empty()) return std::nullopt;
      Fail(kPathNotFound, Child(shown.back(), step.name) + " does not exist");
    }
    const std::string where = Child(shown.back(), found->name);
    if (found->kind == NodeKind::kSymlink && (!todo.empty() || followLast)) {
      // Links to absolute paths lead outside the volume, to the host's own
      // files: they resolve to nothing here.
      if (++links > kMostLinks || found->linkTarget.empty() || found->linkTarget[0] == '/') {
        if (todo.empty()) return std::nullopt;
        Fail(kPathNotFound, where + " is a link that leads nowhere inside the volume");
      }
      std::vector<std::string> parts;
      for (std::size_t b = 0, e; b <= found->linkTarget.size(); b = e + 1) {
        e = std::min(found->linkTarget.find('/', b), found->linkTarget.size());
        parts.push_back(found->linkTarget.substr(b, e - b));
      }
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) todo.push_back({*it, true});
      continue;
    }
    if (found->kind == NodeKind::kDirectory)
      for (const Node& up : chain)
        if (up.Block() == found->Block())
          Fail(kGeneralFailure,
               "the directory " + where + " leads back into a directory that holds it (a directory loop)");
    if (todo.empty()) return *found;
    if (found->kind != NodeKind::kDirectory) Fail(kPathNotFound, where + " is no directory");
    chain.push_back(*found);
    shown.push_back(where);
  }
  // The path ended on "." or ".." of a link, or was empty: a directory.
  return chain.back();
}

}  // namespace iso
