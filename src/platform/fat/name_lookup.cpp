// Which entry a name picks in a directory. FAT names compare without regard
// to case, yet other systems (Linux, mtools with raw entries, tools that
// write images) leave directories holding names that differ only in case:
// "Readme.txt", "README.txt" and "README.TXT" side by side. A name then picks
// the entry written exactly as it is; only a name that matches no entry
// exactly falls back on the comparison without case, and when that finds
// several entries the name is refused as ambiguous rather than taken for
// the first of them.
#include <cstring>

#include "platform/fat/fat_volume_internal.h"

namespace fat {

namespace {

bool HasUpperCase(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

}  // namespace

std::string Volume::Found::MessageName() const {
  if (!damaged) return Name();
  return longName.empty() ? ShownName(raw.name) : longName;
}

void Volume::Found::FailDamaged(const Path& dir) const {
  Path at = dir;
  at.push_back(MessageName());
  Fail(kGeneralFailure, Problem::kDamagedName, PathText(at));
}

// Exact: the long name, or the 8.3 name as stored or as Windows NT's case
// flags show it, byte for byte (a damaged long name that still decodes
// counts: the entry holds that name).
// Lower-case short: a name in lower case that would be stored as this
// entry's 8.3 name, on an entry without a long name. DOS (and any system
// that writes no case flags) stores such a name upper case alone
// ("readme.txt" as README.TXT), and the window lists those entries in lower
// case, so that form names the entry as exactly as its stored form.
// Folded: the long name or the 8.3 name, without regard to case.
Volume::Found::Query::Query(std::string_view n) : name(n), stored(LookupName(n)), upper(HasUpperCase(n)) {}

Volume::Found::Match Volume::Found::MatchOf(const Query& q) const {
  const std::string_view name = q.name;
  // The 8.3 name as stored spells `name` only where the two are equal
  // without regard to case, or where `name` has no lookup form at all (a
  // damaged entry's bytes): the cheap test first.
  const bool sameShort = q.stored && SameShortName(raw.name, *q.stored);
  const bool mayBeShort = q.stored ? sameShort : name.size() <= 12;
  if ((!longName.empty() && name == longName) || (!damagedLongName.empty() && name == damagedLongName) ||
      (mayBeShort && (name == DecodeName(raw.name) || name == DecodeName(raw.name, raw.ntFlags))))
    return Match::kExact;
  const bool bareShort = longName.empty() && damagedLongName.empty() && longSlots.empty();
  if (sameShort && bareShort && !q.upper && std::memcmp(raw.name, q.stored->data(), q.stored->size()) == 0)
    return Match::kLowerCaseShort;
  if (sameShort || (!longName.empty() && SameNameIgnoringCase(longName, name)) ||
      (!damagedLongName.empty() && SameNameIgnoringCase(damagedLongName, name)))
    return Match::kFolded;
  return Match::kNone;
}

std::optional<Volume::Found> Volume::Find(const Dir& dir, const Path& path) {
  const Found::Query query(path.back());
  Found::Match best = Found::Match::kNone;
  std::vector<Found> hits;
  ParsedDir& parsed = ParsedEntry(dir);
  parsed.MakeIndex();
  for (std::uint32_t k : parsed.Candidates(query.name)) {
    const Found& f = parsed.entries[k];
    if (IsDotEntry(f.raw) || (f.raw.attr & kAttrVolumeLabel)) continue;
    const Found::Match m = f.MatchOf(query);
    if (m == Found::Match::kNone || m < best) continue;
    if (m > best) hits.clear();
    best = m;
    hits.push_back(f);
  }
  if (hits.empty()) return std::nullopt;
  if (hits.size() > 1) {
    std::vector<std::string> names;
    for (const Found& f : hits) names.push_back(f.MessageName());
    FailAmbiguous(PathText(path), std::move(names));
  }
  if (hits.front().damaged) hits.front().FailDamaged(Path(path.begin(), path.end() - 1));
  return hits.front();
}

}  // namespace fat
