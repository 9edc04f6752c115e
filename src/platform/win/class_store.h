#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/class_store_file.h"

namespace win {

// One key the desktop offers to the class store: its path below the root
// of classes (components joined by a backslash) and its text value.
struct SeedKey {
  std::string path;
  std::string value;
};

// Where the desktop's keys come from. `fingerprint` is cheap and changes
// whenever the desktop's applications or defaults may have changed; `keys`
// reads them (slow). Either may be empty (no desktop).
struct ClassSeed {
  std::function<std::string()> fingerprint;
  std::function<std::vector<SeedKey>()> keys;
};

// The key tree behind the registration database: keys with a text value,
// names compared without regard to case (and kept as first written),
// subkeys kept in that order. It lives in one file, read once and
// rewritten whole through a temporary file and a rename after every change.
// The desktop's keys are merged in when the desktop changed since the last
// start; a key once known is never written by the seed again, so what the
// user changed or deleted stays so.
//
// Damage costs only what it touched: every sound line of a damaged or cut
// file is kept, the damaged lines are written to a file of their own beside
// it (".damaged-" and the time), and the keys they named are taken from the
// desktop again where it has them. The store says what it found (Damage);
// telling the user is the caller's.
class ClassStore {
 public:
  struct Key {
    std::string name;
    std::optional<std::string> value;
    std::vector<std::unique_ptr<Key>> subkeys;  // in name order, case ignored
    Key* parent = nullptr;
  };

  ClassStore(std::string hostFile, ClassSeed seed);

  Key& Root() { return root_; }
  // The key at a path below `from` (empty path: `from` itself), or null.
  Key* Find(Key& from, const std::string& path);
  // The key at a path, created with its missing parents; null when the
  // path holds an empty component.
  Key* Create(Key& from, const std::string& path);
  // Removes a key with everything below it (never the root).
  void Remove(Key& key);
  // Writes the tree; false when the file could not be written.
  bool Save();

  // Whether a key of this path was ever in the store (case ignored): one
  // the seed offered, or a top-level key made by a program. The desktop has
  // a say on such an extension only through the store, so an association
  // taken away stays away.
  bool Known(const std::string& path) const;
  // What the load found damaged in the file.
  struct Damage {
    // The file now holding the damaged lines (the whole old file when the
    // damage lay in no line of it: lines missing, the end cut off); empty
    // when it could not be written: the store's file is then left as it is.
    std::string setAside;
    std::size_t entries = 0;  // damaged lines set aside
  };
  bool WasDamaged() const { return damage_.has_value(); }
  // The damage found at load, given once (so it is told once); later
  // calls give nothing.
  std::optional<Damage> TakeDamage();
  const std::string& FileName() const { return file_; }

 private:
  void Load();
  // Builds the tree, the known paths and the fingerprint from records.
  void Apply(const std::vector<ClassRecord>& records);
  std::vector<ClassRecord> Records() const;
  // Writes the damaged part beside the file and forgets the keys it named.
  void SetAside(const ClassFileContents& contents);
  void Merge(const std::vector<SeedKey>& keys);
  static std::string Folded(const std::string& path);

  std::string file_;
  ClassSeed seed_;
  Key root_;
  std::set<std::string> known_;  // folded paths once in the store (see Known)
  std::string fingerprint_;
  std::optional<Damage> damage_;
  bool damageTaken_ = false;
  bool readOnly_ = false;  // the file exists but cannot be read (or its damage kept): never overwritten
};

}  // namespace win
