/*
 * Carries out the registry calls on a tree of class keys held by one current store. A call turns
 * its handle into a key pointer, finds or creates the subkey through the store, and hands back a
 * new handle or a value; a call that changes the tree also saves it before returning. The handle
 * table holds raw pointers into the current store, so it is emptied when a scope swaps the store
 * and pruned before keys are removed.
 */
#include "platform/win/registry.h"

#include <map>

#include "platform/dos/dos_system.h"

namespace win {

namespace {

ClassSeed& InstalledSeed() {
  static ClassSeed seed;
  return seed;
}

std::unique_ptr<ClassStore>& Current() {
  static std::unique_ptr<ClassStore> store;
  return store;
}

// Open handles and the keys they stand for. A handle belongs to one store;
// replacing the store closes them all.
struct Handles {
  std::map<HKEY, ClassStore::Key*> open;
  HKEY next = HKEY_CLASSES_ROOT + 1;
};

Handles& OpenHandles() {
  static Handles h;
  return h;
}

ClassStore::Key* KeyOf(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return &Classes().Root();
  const auto it = OpenHandles().open.find(key);
  return it == OpenHandles().open.end() ? nullptr : it->second;
}

// Gives out a fresh number on each call, so two opens of one key yield two handles that are closed
// separately. The search skips 0, the root's fixed handle and numbers still open.
HKEY NewHandle(ClassStore::Key* key) {
  Handles& h = OpenHandles();
  while (h.next <= HKEY_CLASSES_ROOT || h.open.count(h.next)) ++h.next;
  const HKEY handle = h.next++;
  h.open[handle] = key;
  return handle;
}

bool Within(const ClassStore::Key* key, const ClassStore::Key* top) {
  for (; key; key = key->parent)
    if (key == top) return true;
  return false;
}

long Saved() { return Classes().Save() ? ERROR_SUCCESS : ERROR_CANTWRITE; }

}  // namespace

ClassStore& Classes() {
  auto& store = Current();
  // The seed is read only here, when the store is first needed; a SetClassSeed after that does not
  // rebuild a store that exists.
  if (!store) store = std::make_unique<ClassStore>(dos::PlatformConfigDir() + "/classes.reg", InstalledSeed());
  return *store;
}

void SetClassSeed(ClassSeed seed) { InstalledSeed() = std::move(seed); }

ScopedClassStore::ScopedClassStore(const std::string& hostFile, ClassSeed seed) {
  // Handles of the outer store are closed for good: they do not come back when the scope ends.
  // previous_ may be null if no store was made yet, and Classes() then makes one after the scope.
  OpenHandles().open.clear();
  previous_ = std::move(Current());
  Current() = std::make_unique<ClassStore>(hostFile, std::move(seed));
}

ScopedClassStore::~ScopedClassStore() {
  OpenHandles().open.clear();
  Current() = std::move(previous_);
}

long RegOpenKey(HKEY key, const std::string& subKey, HKEY& result) {
  result = 0;
  ClassStore::Key* from = KeyOf(key);
  if (!from) return ERROR_BADKEY;
  ClassStore::Key* found = Classes().Find(*from, subKey);
  if (!found) return ERROR_BADKEY;
  result = NewHandle(found);
  return ERROR_SUCCESS;
}

long RegCreateKey(HKEY key, const std::string& subKey, HKEY& result) {
  result = 0;
  ClassStore::Key* from = KeyOf(key);
  if (!from) return ERROR_BADKEY;
  if (ClassStore::Key* found = Classes().Find(*from, subKey)) {
    result = NewHandle(found);
    return ERROR_SUCCESS;
  }
  ClassStore::Key* made = Classes().Create(*from, subKey);
  if (!made) return ERROR_BADKEY;
  // Set before the save, so the handle is open and has to be closed even when the result is
  // ERROR_CANTWRITE.
  result = NewHandle(made);
  return Saved();
}

long RegQueryValue(HKEY key, const std::string& subKey, std::string& value) {
  value.clear();
  ClassStore::Key* from = KeyOf(key);
  if (!from) return ERROR_BADKEY;
  const ClassStore::Key* found = Classes().Find(*from, subKey);
  if (!found) return ERROR_BADKEY;
  value = found->value.value_or(std::string());
  return ERROR_SUCCESS;
}

long RegSetValue(HKEY key, const std::string& subKey, unsigned type, const std::string& value) {
  if (type != REG_SZ) return ERROR_INVALID_PARAMETER;
  ClassStore::Key* from = KeyOf(key);
  if (!from) return ERROR_BADKEY;
  ClassStore::Key* target = Classes().Create(*from, subKey);
  // The root has no parent, so this refuses to give HKEY_CLASSES_ROOT itself a value.
  if (!target || !target->parent) return ERROR_BADKEY;
  target->value = value;
  return Saved();
}

long RegEnumKey(HKEY key, unsigned index, std::string& name) {
  name.clear();
  const ClassStore::Key* from = KeyOf(key);
  if (!from) return ERROR_BADKEY;
  if (index >= from->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  name = from->subkeys[index]->name;
  return ERROR_SUCCESS;
}

long RegDeleteKey(HKEY key, const std::string& subKey) {
  ClassStore::Key* from = KeyOf(key);
  if (!from) return ERROR_BADKEY;
  ClassStore::Key* found = Classes().Find(*from, subKey);
  if (!found || !found->parent) return ERROR_BADKEY;  // the root itself cannot go
  auto& open = OpenHandles().open;
  // Must come before Remove, because Within climbs the parent pointers of the keys about to go.
  // With handles open on A, A\B and C, deleting A drops the first two and keeps C.
  for (auto it = open.begin(); it != open.end();) it = Within(it->second, found) ? open.erase(it) : std::next(it);
  Classes().Remove(*found);
  return Saved();
}

long RegCloseKey(HKEY key) {
  if (key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  return OpenHandles().open.erase(key) ? ERROR_SUCCESS : ERROR_BADKEY;
}

}  // namespace win
