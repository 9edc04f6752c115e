#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win/win_types.h"

namespace win {

// The global atom table: strings shared between windows by a 16-bit
// number. Names compare without regard to ASCII case, as the platform's
// atoms do; each name keeps a reference count, so an atom lives until it
// has been deleted as often as it was added. String atoms are numbered
// from 0xC000.
class AtomTable {
 public:
  // Adds a reference to the name's atom, creating it when new. Returns 0
  // for an empty name, one longer than 255 characters, or a full table.
  ATOM Add(std::string_view name);
  // Drops one reference; returns 0 on success and the atom itself when it
  // names no atom (the platform's convention).
  ATOM Delete(ATOM atom);
  // The atom of a name, without adding a reference; 0 when there is none.
  ATOM Find(std::string_view name) const;
  // The name of an atom, when it exists.
  std::optional<std::string> Name(ATOM atom) const;
  // How many atoms exist now.
  std::size_t Count() const { return atoms_.size(); }

 private:
  struct Entry {
    std::string name;
    int references = 0;
  };
  std::map<ATOM, Entry> atoms_;
};

}  // namespace win
