#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/class_store.h"

namespace win {

// The registration database: the class tree under HKEY_CLASSES_ROOT, kept
// by the process's class store (classes.reg in the platform's
// configuration directory, seeded from the desktop). Every value is the
// key's default text value. Results are Windows' codes.
using HKEY = std::uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 1;
inline constexpr unsigned REG_SZ = 1;

enum : long {
  ERROR_SUCCESS = 0,
  ERROR_BADDB = 1,
  ERROR_BADKEY = 2,      // no such key, or a handle that is not open
  ERROR_CANTOPEN = 3,
  ERROR_CANTREAD = 4,
  ERROR_CANTWRITE = 5,   // the change is made but the store file could not be written
  ERROR_OUTOFMEMORY = 14,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_NO_MORE_ITEMS = 259,
};

// Opens (RegOpenKey) or opens and creates (RegCreateKey) the key subKey
// below key; an empty subKey opens key itself again.
long RegOpenKey(HKEY key, const std::string& subKey, HKEY& result);
long RegCreateKey(HKEY key, const std::string& subKey, HKEY& result);
// The value of subKey below key (empty: key's own); a key whose value was
// never set reads as empty text.
long RegQueryValue(HKEY key, const std::string& subKey, std::string& value);
// Sets the value of subKey below key, creating it; only REG_SZ.
long RegSetValue(HKEY key, const std::string& subKey, unsigned type, const std::string& value);
// The name of the index-th subkey of key, in name order (case ignored);
// ERROR_NO_MORE_ITEMS past the last.
long RegEnumKey(HKEY key, unsigned index, std::string& name);
// Deletes subKey below key with everything under it; handles open on the
// deleted keys stop working.
long RegDeleteKey(HKEY key, const std::string& subKey);
long RegCloseKey(HKEY key);

// The process's class store, made on first use from the installed seed
// (see SetClassSeed) and the platform's configuration directory.
ClassStore& Classes();
// The desktop's part of the store; the graphical layer installs it at start.
void SetClassSeed(ClassSeed seed);

// A class store of its own for a scope (tests): the calls above use it
// until the object goes, then the previous one again.
class ScopedClassStore {
 public:
  ScopedClassStore(const std::string& hostFile, ClassSeed seed);
  ~ScopedClassStore();
  ScopedClassStore(const ScopedClassStore&) = delete;
  ScopedClassStore& operator=(const ScopedClassStore&) = delete;
  ClassStore& operator*() { return Classes(); }
  ClassStore* operator->() { return &Classes(); }

 private:
  std::unique_ptr<ClassStore> previous_;
};

}  // namespace win
