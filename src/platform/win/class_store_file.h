#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace win {

// One record of the class store's file: an entry (a key with its value)
// or one of the store's own notes.
struct ClassRecord {
  enum Kind : char {
    Fingerprint = 'F',  // the desktop's fingerprint at the last merge (in `path`)
    Seen = 'S',         // a folded key path once in the store
    Key = 'K',          // a key without a value
    Value = 'V',        // a key and its value
  };
  Kind kind = Key;
  std::string path;
  std::string value;  // Value only
};

// What a file's text holds. Every line is judged by itself, so damage
// costs only the entries on the damaged lines.
struct ClassFileContents {
  std::vector<ClassRecord> records;  // the sound records, in the file's order
  bool damaged = false;
  // The damaged lines as they stood, each with its line end. When the
  // damage lies in no line (lines missing, the end line cut off), the
  // whole text, so the user still has what the file held.
  std::string damagedText;
  std::size_t damagedLines = 0;
  // The key paths that can still be made out on damaged lines (possibly
  // themselves damaged), so their keys can be taken from the desktop again.
  std::vector<std::string> damagedKeys;
  bool current = true;  // false: an older version, to be written anew
};

// The pieces of text between separators (one piece for a text without
// any; empty pieces kept).
std::vector<std::string> SplitText(std::string_view text, char separator);

// The file's text for these records, in the current version.
std::string WriteClassFile(const std::vector<ClassRecord>& records);
// The records of a file's text, of the current or the older version.
ClassFileContents ReadClassFile(std::string_view text);

}  // namespace win
