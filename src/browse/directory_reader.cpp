#include "browse/directory_reader.h"

#include <algorithm>

#include "platform/dos/attributes.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/program_file.h"

namespace {

char LowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Strict orders for one group of entries; equal keys compare false both ways.
bool NameLess(const TFileInfo& a, const TFileInfo& b) { return CompareNames(a.Name, b.Name) < 0; }

bool TypeLess(const TFileInfo& a, const TFileInfo& b) {
  const int e = CompareNames(a.Ext, b.Ext);
  return e != 0 ? e < 0 : CompareNames(a.Name, b.Name) < 0;
}
bool DateLess(const TFileInfo& a, const TFileInfo& b) { return a.MtimeNs > b.MtimeNs; }
bool SizeLess(const TFileInfo& a, const TFileInfo& b) { return a.Size > b.Size; }

using InfoLess = bool (*)(const TFileInfo&, const TFileInfo&);
InfoLess KeyLess(int sortKey) {
  switch (sortKey) {
    case 1: return DateLess;
    case 2: return TypeLess;
    case 3: return SizeLess;
    default: return NameLess;
  }
}

// The first eight bytes of a name in the name order, as one number: two
// names whose numbers differ compare as their numbers do, so most
// comparisons of a large sort touch no string at all.
std::uint64_t NamePrefix(const std::string& name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < name.size() ? static_cast<unsigned char>(LowerChar(name[i])) : 0u);
  return key;
}

struct SortItem {
  std::uint64_t prefix;
  TListEntry* entry;
};

// Orders one group: later-found first among equals, which a stable sort of
// the group in reverse discovery order gives. The entries are sorted by
// reference and moved once.
void OrderGroup(std::vector<TListEntry>& group, InfoLess less) {
  std::vector<SortItem> order;
  order.reserve(group.size());
  const bool byName = less == NameLess;
  for (auto it = group.rbegin(); it != group.rend(); ++it)
    order.push_back({byName ? NamePrefix(it->Info.Name) : 0, &*it});
  if (byName)
    std::stable_sort(order.begin(), order.end(), [](const SortItem& x, const SortItem& y) {
      if (x.prefix != y.prefix) return x.prefix < y.prefix;
      return CompareNames(x.entry->Info.Name, y.entry->Info.Name) < 0;
    });
  else
    std::stable_sort(order.begin(), order.end(),
                     [&](const SortItem& x, const SortItem& y) { return less(x.entry->Info, y.entry->Info); });
  std::vector<TListEntry> sorted;
  sorted.reserve(group.size());
  for (const SortItem& item : order) sorted.push_back(std::move(*item.entry));
  group = std::move(sorted);
}

struct FoundEntry {
  std::string name;
  std::uint8_t attr;
  std::int64_t size;
  dos::PackedDateTime time;
  std::int64_t mtimeNs;
  bool executable;
};

// All entries a search for pattern with attrMask finds, in the search's
// order; error, when given, receives the search's failure (0 when it only
// ran out of entries).
std::vector<FoundEntry> Search(const std::string& pattern, int attrMask, int* error = nullptr) {
  std::vector<FoundEntry> out;
  dos::TSearchRec rec;
  int r = dos::FindFirst(pattern, attrMask, rec);
  for (; r == 0; r = dos::FindNext(rec)) out.push_back({std::move(rec.Name), rec.Attr, rec.Size, rec.Time, rec.MtimeNs, rec.Executable});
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

std::string ExtensionOf(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  if (name.find_first_of(":\\", dot) != std::string_view::npos) return {};
  return std::string(name.substr(dot));
}

void OrderEntries(std::vector<TListEntry>& found, int sortKey, int listOrder) {
  if (listOrder == 2 && sortKey == 0) {
    OrderGroup(found, NameLess);
    return;
  }
  std::vector<TListEntry> dirs, files;
  files.reserve(found.size());
  for (TListEntry& e : found) (e.Info.Directory ? dirs : files).push_back(std::move(e));
  OrderGroup(dirs, NameLess);
  OrderGroup(files, KeyLess(sortKey));
  found.clear();
  found.reserve(dirs.size() + files.size());
  std::vector<TListEntry>& first = listOrder == 1 ? files : dirs;
  std::vector<TListEntry>& second = listOrder == 1 ? dirs : files;
  std::move(first.begin(), first.end(), std::back_inserter(found));
  std::move(second.begin(), second.end(), std::back_inserter(found));
}

TListEntry MakeEntry(std::string foundName, std::uint8_t attr, std::int64_t size, dos::PackedDateTime time,
                     std::int64_t mtimeNs, const dos::NameRules& rules, bool executable) {
  TListEntry e;
  TFileInfo& f = e.Info;
  f.Directory = (attr & dos::faDirectory) != 0;
  f.Name = rules.caseSensitive ? std::move(foundName) : rules.Display(foundName);
  f.Ext = ExtensionOf(f.Name);
  f.Size = size;
  f.Time = time;
  f.MtimeNs = mtimeNs != 0 ? mtimeNs : std::int64_t(dos::UnpackDateTime(time)) * 1000000000;
  if (f.Directory)
    f.Glyph = TGlyphKind::gkFolder;
  else if (executable || dos::HasProgramExtension(f.Ext))
    f.Glyph = TGlyphKind::gkExecutable;
  else
    f.Glyph = TGlyphKind::gkUnknown;
  e.Text = dos::NameToEntry(f.Name, f.Directory);
  return e;
}

std::vector<TListEntry> ScanCurrentDirectory(int attrMask, std::string_view masks, int sortKey, int listOrder,
                                             int* readError) {
  const dos::NameRules rules = dos::RulesOfPath("");  // the current drive's
  const int fileMask = attrMask & ~dos::faDirectory;
  // One search of everything serves every wildcard mask and the directories:
  // a wildcard search is that same listing filtered by the mask. A mask
  // without wildcards names one entry by the drive's rules and is searched
  // on its own.
  std::vector<FoundEntry> all = Search("*.*", attrMask | dos::faDirectory, readError);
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
      for (FoundEntry& f : Search(mask, fileMask)) add(f);
    }
  }
  for (FoundEntry& f : all)
    if (f.attr & dos::faDirectory) add(f);
  OrderEntries(found, sortKey, listOrder);
  return found;
}
