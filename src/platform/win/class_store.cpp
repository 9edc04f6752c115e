#include "platform/win/class_store.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/dos/host_file.h"

namespace win {

namespace {

// The file: a header line, then one line per record, each a tag, a tab and
// its fields (tab-separated; tabs, line ends and other control characters
// written as %XX, and a "%" as %25 where two hexadecimal digits follow it,
// so "%1" stays readable), and last an end line with the number of records
// and a checksum of everything before it, so a cut or damaged file is
// recognised.
constexpr const char* kHeader = "HOLMVALE CLASSES 1";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether s holds two hexadecimal digits from position i on.
bool HexPairAt(const std::string& s, std::size_t i) {
  return i + 1 < s.size() && HexDigit(s[i]) >= 0 && HexDigit(s[i + 1]) >= 0;
}

std::string Escape(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F || (c == '%' && HexPairAt(s, i + 1))) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && HexPairAt(s, i + 1)) {
      out += char(HexDigit(s[i + 1]) << 4 | HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::uint64_t Checksum(const std::string& s) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (const char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// A key path's names; components are separated by a backslash.
std::vector<std::string> Components(const std::string& path) { return Split(path, '\\'); }

char FoldChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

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

void WriteKeys(const ClassStore::Key& key, std::string& out, std::size_t& records) {
  for (const auto& sub : key.subkeys) {
    const std::string path = Escape(PathOf(*sub));
    out += sub->value ? "V\t" + path + "\t" + Escape(*sub->value) + "\n" : "K\t" + path + "\n";
    ++records;
    WriteKeys(*sub, out, records);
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
  for (const std::string& part : parts)
    if (part.empty()) return nullptr;
  Key* key = &from;
  for (const std::string& part : parts) {
    auto it = key->subkeys.begin();
    while (it != key->subkeys.end() && LessFolded((*it)->name, part)) ++it;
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
      list.erase(it);
      return;
    }
}

bool ClassStore::Known(const std::string& path) const { return known_.count(Folded(path)) != 0; }

std::string ClassStore::Serialize() const {
  std::string out = std::string(kHeader) + "\n";
  std::size_t records = 0;
  out += "F\t" + Escape(fingerprint_) + "\n";
  ++records;
  for (const std::string& s : known_) {
    out += "S\t" + Escape(s) + "\n";
    ++records;
  }
  WriteKeys(root_, out, records);
  char end[64];
  std::snprintf(end, sizeof end, "E\t%zu\t%016llx\n", records, static_cast<unsigned long long>(Checksum(out)));
  return out + end;
}

bool ClassStore::Parse(const std::string& text) {
  Key root;
  std::set<std::string> known;
  std::string fingerprint;
  std::size_t records = 0, pos = 0;
  bool first = true, ended = false;
  while (pos < text.size()) {
    const auto nl = text.find('\n', pos);
    if (nl == std::string::npos || ended) return false;  // a cut last line, or text after the end
    const std::string line = text.substr(pos, nl - pos);
    if (first) {
      if (line != kHeader) return false;
      first = false;
      pos = nl + 1;
      continue;
    }
    const auto fields = Split(line, '\t');
    const std::string& tag = fields[0];
    if (tag == "E") {
      char expect[64];
      std::snprintf(expect, sizeof expect, "E\t%zu\t%016llx", records,
                    static_cast<unsigned long long>(Checksum(text.substr(0, pos))));
      if (line != expect) return false;
      ended = true;
      pos = nl + 1;
      continue;
    }
    std::vector<std::string> values;
    for (std::size_t i = 1; i < fields.size(); ++i) values.push_back(Unescape(fields[i]));
    if (tag == "F" && values.size() == 1) {
      fingerprint = values[0];
    } else if (tag == "S" && values.size() == 1) {
      known.insert(values[0]);
    } else if ((tag == "K" && values.size() == 1) || (tag == "V" && values.size() == 2)) {
      Key* key = Create(root, values[0]);
      if (!key || key == &root) return false;
      if (tag == "V") key->value = values[1];
    } else {
      return false;
    }
    ++records;
    pos = nl + 1;
  }
  if (!ended) return false;
  root_.subkeys = std::move(root.subkeys);
  for (auto& sub : root_.subkeys) sub->parent = &root_;
  known_ = std::move(known);
  fingerprint_ = std::move(fingerprint);
  return true;
}

void ClassStore::Load() {
  // A fifo in the file's place is never waited on: it counts as a file
  // that cannot be read.
  std::string text;
  const int error = dos::ReadWholeHostFile(file_, text);
  bool loaded = false;
  if (error == 0) {
    loaded = Parse(text);
    if (!loaded) {
      // Keep the damaged copy for whoever wants to look at it; start again
      // from the desktop.
      damaged_ = true;
      const auto stamp = std::chrono::system_clock::now().time_since_epoch() / std::chrono::seconds(1);
      std::string aside = file_ + ".damaged-" + std::to_string(stamp);
      for (int n = 2; std::filesystem::exists(aside); ++n) aside = file_ + ".damaged-" + std::to_string(stamp) + "-" + std::to_string(n);
      std::error_code ec;
      std::filesystem::rename(file_, aside, ec);
      root_.subkeys.clear();
      known_.clear();
      fingerprint_.clear();
    }
  } else if (error != ENOENT) {
    readOnly_ = true;  // there but unreadable: work from the desktop, leave the file alone
  }
  const std::string now = seed_.fingerprint ? seed_.fingerprint() : std::string();
  if (!loaded || now != fingerprint_) {
    if (seed_.keys) Merge(seed_.keys());
    fingerprint_ = now;
    Save();
  }
}

void ClassStore::Merge(const std::vector<SeedKey>& keys) {
  for (const SeedKey& k : keys) {
    const std::string folded = Folded(k.path);
    if (known_.count(folded)) continue;
    known_.insert(folded);
    if (Find(root_, k.path)) continue;  // the user's own key stays as it is
    if (Key* key = Create(root_, k.path)) key->value = k.value;
  }
}

bool ClassStore::Save() {
  if (readOnly_ || file_.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
  return dos::ReplaceHostFile(file_, Serialize(), 0600) == 0;
}

}  // namespace win
