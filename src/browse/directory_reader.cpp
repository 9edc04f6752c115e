#include "browse/directory_reader.h"

#include <algorithm>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/program_file.h"
#include "settings/preferences.h"

namespace {

// Where the extension of a name begins: its last "." when no ":" or "\"
// follows it; the name's length without one.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_of(":\\", dot) != std::string_view::npos) return name.size();
  return dot;
}

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Strict orders for one group of entries; equal keys compare false both ways.
bool NameLess(const TFileInfo& a, const TFileInfo& b) { return CompareNames(a.Name, b.Name) < 0; }

bool TypeLess(const TFileInfo& a, const TFileInfo& b) {
  const int e = CompareNames(a.Ext(), b.Ext());
  return e != 0 ? e < 0 : CompareNames(a.Name, b.Name) < 0;
}
bool DateLess(const TFileInfo& a, const TFileInfo& b) { return a.MtimeNs > b.MtimeNs; }
bool SizeLess(const TFileInfo& a, const TFileInfo& b) { return a.Size > b.Size; }

using InfoLess = bool (*)(const TFileInfo&, const TFileInfo&);
InfoLess KeyLess(int sortKey) {
  switch (sortKey) {
    case skDate: return DateLess;
    case skType: return TypeLess;
    case skSize: return SizeLess;
    default: return NameLess;
  }
}

// Eight bytes of a name from `from` on, in the name order, as one number:
// two names whose numbers differ compare as their numbers do, so most
// comparisons of a large sort touch no string at all.
std::uint64_t NamePrefix(const std::string& name, std::size_t from = 0) {
  std::uint64_t key = 0;
  for (std::size_t i = from; i < from + 8; ++i)
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(LowerChar(name[i])) : 0u);
  return key;
}

// The first sixteen bytes as two numbers: names of a large directory often
// share their first eight (a common word and a counter).
struct SortItem {
  std::uint64_t prefix, next;
  TListEntry* entry;
};

// Appends to order the entries of found for which pick holds, ordered by
// less, later-found first among equals. Only references are sorted.
template <class Pick>
void OrderGroup(std::vector<TListEntry>& found, Pick&& pick, InfoLess less, std::vector<SortItem>& order) {
  const std::size_t from = order.size();
  const bool byName = less == NameLess;
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (pick(*it))
      order.push_back({byName ? NamePrefix(it->Info.Name) : 0, byName ? NamePrefix(it->Info.Name, 8) : 0, &*it});
  // Among equal keys the entry found later (the one further on in found)
  // goes first: that tie-break makes the order total, so the faster
  // unstable sort gives exactly the stable one.
  const auto begin = order.begin() + std::ptrdiff_t(from);
  if (byName)
    std::sort(begin, order.end(), [](const SortItem& x, const SortItem& y) {
      if (x.prefix != y.prefix) return x.prefix < y.prefix;
      if (x.next != y.next) return x.next < y.next;
      const int c = CompareNames(x.entry->Info.Name, y.entry->Info.Name);
      return c != 0 ? c < 0 : x.entry > y.entry;
    });
  else
    std::sort(begin, order.end(), [&](const SortItem& x, const SortItem& y) {
      if (less(x.entry->Info, y.entry->Info)) return true;
      if (less(y.entry->Info, x.entry->Info)) return false;
      return x.entry > y.entry;
    });
}

// Puts found into the order given by references to its own entries, moving
// each entry along its cycle of the permutation: no second list of entries
// is ever made, which for a directory of a million entries is most of the
// memory a listing needs.
void ApplyOrder(std::vector<TListEntry>& found, const std::vector<SortItem>& order) {
  const TListEntry* base = found.data();
  std::vector<std::uint32_t> source(order.size());  // the entry that goes to place i
  for (std::size_t i = 0; i < order.size(); ++i) source[i] = std::uint32_t(order[i].entry - base);
  std::vector<bool> placed(found.size(), false);
  for (std::size_t start = 0; start < found.size(); ++start) {
    if (placed[start]) continue;
    TListEntry held = std::move(found[start]);
    std::size_t at = start;
    for (;;) {
      placed[at] = true;
      const std::size_t from = source[at];
      if (from == start) break;
      found[at] = std::move(found[from]);
      at = from;
    }
    found[at] = std::move(held);
  }
}

// Fields ordered so that no padding comes between them: a directory of a
// million entries holds a million of these for a while.
struct FoundEntry {
  std::string name;
  std::int64_t size;
  std::int64_t mtimeNs;
  dos::PackedDateTime time;
  std::uint8_t attr;
  bool executable;
};

// All entries a search for pattern with attrMask finds, in the search's
// order; error, when given, receives the search's failure (0 when it only
// ran out of entries).
std::vector<FoundEntry> Search(const std::string& pattern, int attrMask, int* error = nullptr) {
  std::vector<FoundEntry> out;
  dos::TSearchRec rec;
  int r = dos::FindFirst(pattern, attrMask, rec);
  for (; r == 0; r = dos::FindNext(rec))
    out.push_back({std::move(rec.Name), rec.Size, rec.MtimeNs, rec.Time, rec.Attr, rec.Executable});
  dos::FindClose(rec);
  if (error) *error = r == dos::deNoMoreFiles || r == dos::deFileNotFound ? 0 : r;
  return out;
}


}  // namespace

int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = static_cast<unsigned char>(LowerChar(a[i]));
    const unsigned char y = static_cast<unsigned char>(LowerChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string ExtensionOf(std::string_view name) { return std::string(name.substr(ExtensionStart(name))); }

void OrderEntries(std::vector<TListEntry>& found, int sortKey, int listOrder) {
  std::vector<SortItem> order;
  order.reserve(found.size());
  const auto any = [](const TListEntry&) { return true; };
  const auto dirs = [](const TListEntry& e) { return e.Info.Directory; };
  const auto files = [](const TListEntry& e) { return !e.Info.Directory; };
  if (listOrder == loMixed && sortKey == skName) {
    OrderGroup(found, any, NameLess, order);
  } else if (listOrder == loFilesFirst) {
    OrderGroup(found, files, KeyLess(sortKey), order);
    OrderGroup(found, dirs, NameLess, order);
  } else {
    OrderGroup(found, dirs, NameLess, order);
    OrderGroup(found, files, KeyLess(sortKey), order);
  }
  ApplyOrder(found, order);
}

TListEntry MakeEntry(std::string foundName, std::uint8_t attr, std::int64_t size, dos::PackedDateTime time,
                     std::int64_t mtimeNs, const dos::NameRules& rules, bool executable) {
  TListEntry e;
  TFileInfo& f = e.Info;
  f.Directory = (attr & dos::faDirectory) != 0;
  f.Name = rules.caseSensitive ? std::move(foundName) : rules.Display(foundName);
  f.ExtAt = std::uint16_t(ExtensionStart(f.Name));  // names are at most a few hundred bytes
  f.Size = size;
  f.Time = time;
  f.MtimeNs = mtimeNs != 0 ? mtimeNs : std::int64_t(dos::UnpackDateTime(time)) * 1000000000;
  if (f.Directory)
    f.Glyph = TGlyphKind::gkFolder;
  else if (executable || dos::HasProgramExtension(f.Ext()))
    f.Glyph = TGlyphKind::gkExecutable;
  else
    f.Glyph = TGlyphKind::gkUnknown;
  e.Text = dos::NameToEntry(f.Name, f.Directory);
  return e;
}

std::vector<TListEntry> ReadDirectory(const std::string& dir, int attrMask, std::string_view masks, int sortKey,
                                      int listOrder, int* readError) {
  const dos::NameRules rules = dos::RulesOfPath(dir);
  // Each pattern is the directory's path with the mask as its last part,
  // which the search reads as the same mask relative to that directory.
  const std::string inDir = dos::WithBackslash(dir);
  const int fileMask = attrMask & ~dos::faDirectory;
  // One search of everything serves every wildcard mask and the directories:
  // a wildcard search is that same listing filtered by the mask. A mask
  // without wildcards names one entry by the drive's rules and is searched
  // on its own.
  std::vector<FoundEntry> all = Search(inDir + "*.*", attrMask | dos::faDirectory, readError);
  std::vector<TListEntry> found;
  found.reserve(all.size());
  // With one wildcard mask every entry found is used once and its name is
  // moved; with several, a file two masks match is listed twice.
  const bool singleMask = masks.find(';') == std::string_view::npos && dos::HasWildcards(masks);
  auto add = [&](FoundEntry& f) {
    if (f.name == "." || f.name == "..") return;
    found.push_back(MakeEntry(singleMask ? std::move(f.name) : f.name, f.attr, f.size, f.time, f.mtimeNs, rules, f.executable));
  };
  std::size_t from = 0;
  while (from <= masks.size()) {
    std::size_t to = masks.find(';', from);
    if (to == std::string_view::npos) to = masks.size();
    const std::string mask(masks.substr(from, to - from));
    from = to + 1;
    if (mask.empty()) continue;
    if (dos::HasWildcards(mask)) {
      for (FoundEntry& f : all)
        if (!(f.attr & dos::faDirectory) && dos::MatchesMask(f.name, mask)) add(f);
    } else {
      for (FoundEntry& f : Search(inDir + mask, fileMask)) add(f);
    }
  }
  for (FoundEntry& f : all)
    if (f.attr & dos::faDirectory) add(f);
  std::vector<FoundEntry>().swap(all);  // not needed for the ordering, which needs memory of its own
  OrderEntries(found, sortKey, listOrder);
  return found;
}
