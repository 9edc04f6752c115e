/*
 * Loads a tree of named keys from one file, merges in the desktop's keys when needed and writes
 * the whole back. The constructor runs the load: sound records are applied first, then damage is
 * set aside, and only then are the seed's keys merged, so the merge sees both what the file held
 * and which paths were forgotten. The set of known paths decides what a merge may add. A read-only
 * flag set during the load makes every later Save return false. Create and Remove change memory
 * only, so a caller must call Save afterwards.
 */
#include "platform/win/class_store.h"

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "platform/dos/host_file.h"

namespace win {

namespace {

// A key path's names; components are separated by a backslash.
std::vector<std::string> Components(const std::string& path) { return SplitText(path, '\\'); }

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Bytes are compared as unsigned, so those above 0x7F sort after ASCII whatever the sign of char;
// when one name begins the other, the shorter comes first, "ab" before "abc".
bool LessFolded(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = FoldChar(a[i]), y = FoldChar(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

bool EqualFolded(const std::string& a, const std::string& b) { return !LessFolded(a, b) && !LessFolded(b, a); }

std::string PathOf(const ClassStore::Key& key) {
  std::string path;
  for (const ClassStore::Key* k = &key; k->parent; k = k->parent) path = path.empty() ? k->name : k->name + "\\" + path;
  return path;
}

// A key without a value gets a different kind of record from one whose value is an empty text, so
// the two stay apart after a reload.
void KeyRecords(const ClassStore::Key& key, std::vector<ClassRecord>& out) {
  for (const auto& sub : key.subkeys) {
    if (sub->value)
      out.push_back({ClassRecord::Value, PathOf(*sub), *sub->value});
    else
      out.push_back({ClassRecord::Key, PathOf(*sub), {}});
    KeyRecords(*sub, out);
  }
}

}  // namespace

ClassStore::ClassStore(std::string hostFile, ClassSeed seed) : file_(std::move(hostFile)), seed_(std::move(seed)) {
  Load();
}

std::string ClassStore::Folded(const std::string& path) {
  std::string f = path;
  for (char& c : f) c = FoldChar(c);
  return f;
}

ClassStore::Key* ClassStore::Find(Key& from, const std::string& path) {
  if (path.empty()) return &from;
  Key* key = &from;
  for (const std::string& part : Components(path)) {
    if (part.empty()) return nullptr;
    Key* next = nullptr;
    // Create never makes two siblings that differ only in case, so at most one of its keys can
    // match here.
    for (const auto& sub : key->subkeys)
      if (EqualFolded(sub->name, part)) next = sub.get();
    if (!next) return nullptr;
    key = next;
  }
  return key;
}

ClassStore::Key* ClassStore::Create(Key& from, const std::string& path) {
  if (path.empty()) return &from;
  const auto parts = Components(path);
  // The whole path is checked before anything is made, so one with an empty part leaves no
  // half-built parents behind.
  for (const std::string& part : parts)
    if (part.empty()) return nullptr;
  Key* key = &from;
  for (const std::string& part : parts) {
    auto it = key->subkeys.begin();
    while (it != key->subkeys.end() && LessFolded((*it)->name, part)) ++it;
    // The scan stopped at the first name not less than the part: either the key itself or the
    // place where a new one keeps the list sorted.
    if (it == key->subkeys.end() || !EqualFolded((*it)->name, part)) {
      if (key == &root_) known_.insert(Folded(part));
      auto fresh = std::make_unique<Key>();
      fresh->name = part;
      fresh->parent = key;
      it = key->subkeys.insert(it, std::move(fresh));
    }
    key = it->get();
  }
  return key;
}

void ClassStore::Remove(Key& key) {
  if (!key.parent) return;
  auto& list = key.parent->subkeys;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == &key) {
      // This destroys the key and everything below it, so the reference passed in and pointers
      // into that subtree are invalid from here on.
      list.erase(it);
      return;
    }
}

bool ClassStore::Known(const std::string& path) const { return known_.count(Folded(path)) != 0; }

std::vector<ClassRecord> ClassStore::Records() const {
  std::vector<ClassRecord> records;
  records.push_back({ClassRecord::Fingerprint, fingerprint_, {}});
  for (const std::string& s : known_) records.push_back({ClassRecord::Seen, s, {}});
  KeyRecords(root_, records);
  return records;
}

void ClassStore::Apply(const std::vector<ClassRecord>& records) {
  for (const ClassRecord& r : records) {
    switch (r.kind) {
      case ClassRecord::Fingerprint: fingerprint_ = r.path; break;
      // These paths were folded before they were written, so they go in as they stand.
      case ClassRecord::Seen: known_.insert(r.path); break;
      case ClassRecord::Key: Create(root_, r.path); break;
      case ClassRecord::Value:
        if (Key* key = Create(root_, r.path)) key->value = r.value;
        break;
    }
  }
}

void ClassStore::SetAside(const ClassFileContents& contents) {
  Damage damage;
  damage.entries = contents.damagedLines;
  const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1);
  std::string aside = file_ + ".damaged-" + std::to_string(stamp);
  // Tries "-2", "-3" and so on until a name is free, so a second damaged load within the same
  // second does not replace the first one's file.
  for (int n = 2; dos::QueryHostFile(aside).kind != dos::HostFileKind::Missing; ++n)
    aside = file_ + ".damaged-" + std::to_string(stamp) + "-" + std::to_string(n);
  if (dos::ReplaceHostFile(aside, contents.damagedText, 0600) == 0)
    damage.setAside = aside;
  else
    readOnly_ = true;  // what could not be kept elsewhere stays where it is
  // A key whose entry was damaged is no longer known, so the desktop's
  // own key of that name (when it has one) takes its place.
  for (const std::string& path : contents.damagedKeys) known_.erase(Folded(path));
  damage_ = std::move(damage);
}

std::optional<ClassStore::Damage> ClassStore::TakeDamage() {
  if (damageTaken_) return std::nullopt;
  damageTaken_ = true;
  return damage_;
}

void ClassStore::Load() {
  // A fifo in the file's place is never waited on: it counts as a file
  // that cannot be read.
  std::string text;
  const int error = dos::ReadWholeHostFile(file_, text);
  bool rewrite = error != 0;
  if (error == 0) {
    const ClassFileContents contents = ReadClassFile(text);
    Apply(contents.records);
    if (contents.damaged) SetAside(contents);
    // A sound file with the older header is rewritten as well, which brings it to the current
    // format.
    rewrite = contents.damaged || !contents.current;
  } else if (error != ENOENT) {
    readOnly_ = true;  // there but unreadable: work from the desktop, leave the file alone
  }
  const std::string now = seed_.fingerprint ? seed_.fingerprint() : std::string();
  // Damage forces a merge even when the fingerprint is unchanged, because the keys just forgotten
  // can return only that way.
  if (error != 0 || damage_ || now != fingerprint_) {
    if (seed_.keys) Merge(seed_.keys());
    fingerprint_ = now;
    rewrite = true;
  }
  if (rewrite) Save();
}

void ClassStore::Merge(const std::vector<SeedKey>& keys) {
  for (const SeedKey& k : keys) {
    const std::string folded = Folded(k.path);
    // A known path is skipped even when the tree has no such key, which is how a deletion outlasts
    // later merges.
    if (known_.count(folded)) continue;
    // Marked before the search below, so a key the user made first also counts as offered and does
    // not come back once deleted.
    known_.insert(folded);
    if (Find(root_, k.path)) continue;  // the user's own key stays as it is
    if (Key* key = Create(root_, k.path)) key->value = k.value;
  }
}

bool ClassStore::Save() {
  if (readOnly_ || file_.empty()) return false;
  std::error_code ec;
  // With an error code passed in, a failed creation is not thrown as a filesystem error; the
  // result rests on the write alone.
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
  return dos::ReplaceHostFile(file_, WriteClassFile(Records()), 0600) == 0;
}

}  // namespace win
