/*
 * Keeps reference-counted names under numbers, found by a scan for a name and by key for a number.
 */
#include "platform/win/atom_table.h"

#include "platform/dos/name_rules.h"

namespace win {

namespace {
constexpr ATOM kFirstStringAtom = 0xC000;
constexpr std::size_t kMaxAtomName = 255;
}  // namespace

ATOM AtomTable::Find(std::string_view name) const {
  for (const auto& [atom, entry] : atoms_)
    if (dos::EqualIgnoringAsciiCase(entry.name, name)) return atom;
  return 0;
}

ATOM AtomTable::Add(std::string_view name) {
  if (name.empty() || name.size() > kMaxAtomName) return 0;
  if (const ATOM existing = Find(name)) {
    // The spelling first added is kept: "Foo" and then "FOO" give one atom named "Foo" with two
    // references.
    ++atoms_[existing].references;
    return existing;
  }
  // The counter is wider than an atom, so it can pass 0xFFFF and end the loop; the lowest free
  // number is taken, including one freed by Delete.
  for (std::uint32_t candidate = kFirstStringAtom; candidate <= 0xFFFF; ++candidate) {
    if (atoms_.count(ATOM(candidate))) continue;
    atoms_[ATOM(candidate)] = Entry{std::string(name), 1};
    return ATOM(candidate);
  }
  return 0;
}

ATOM AtomTable::Delete(ATOM atom) {
  const auto it = atoms_.find(atom);
  if (it == atoms_.end()) return atom;
  if (--it->second.references == 0) atoms_.erase(it);
  return 0;
}

std::optional<std::string> AtomTable::Name(ATOM atom) const {
  const auto it = atoms_.find(atom);
  if (it == atoms_.end()) return std::nullopt;
  return it->second.name;
}

}  // namespace win
