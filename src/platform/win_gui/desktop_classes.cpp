/*
 * Builds the desktop's share of the class tree from its installed applications and MIME types.
 * DesktopClassKeys first writes a class with open and print commands for each suitable
 * application, then points file extensions at those classes, so an extension never names a class
 * that was not written. InstallDesktopClassSeed hands this function and the fingerprint function
 * to the registry.
 */
#include "platform/win_gui/desktop_classes.h"

#include <QMimeDatabase>
#include <QRegularExpression>
#include <map>
#include <set>

#include "platform/vcl/qt_strings.h"
#include "platform/win/registry.h"

namespace win {

namespace {

constexpr const char* kFileMark = "\x01";  // where the file goes while a command is built

// The extensions of a type's simple glob patterns ("*.txt" gives txt).
std::vector<std::string> Extensions(const QMimeType& type) {
  std::vector<std::string> out;
  for (const QString& glob : type.globPatterns()) {
    if (!glob.startsWith("*.")) continue;
    const QString ext = glob.mid(2);
    // Patterns with further wildcards, such as "*.[ch]", are dropped because they name no single
    // extension; "*.tar.gz" is kept as tar.gz.
    if (ext.isEmpty() || ext.contains(QRegularExpression("[*?\\[\\]\\\\ ]"))) continue;
    out.push_back(vcl::FromQ(ext));
  }
  return out;
}

}  // namespace

std::string ClassKeyOf(const DesktopApp& app) {
  std::string key = app.id;
  const std::string suffix = ".desktop";
  if (key.size() > suffix.size() && key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0)
    key.resize(key.size() - suffix.size());
  // A leading dot would clash with the extension keys, and a backslash would split the name into
  // two key levels. Empty text tells the caller to skip the application.
  if (key.empty() || key[0] == '.' || key.find('\\') != std::string::npos) return {};
  return key;
}

std::optional<std::string> CommandOfExec(const DesktopApp& app, const std::string& exec) {
  DesktopApp withExec = app;
  withExec.exec = exec;
  // The command is expanded with a marker in place of a file, so the spot where the file goes can
  // be found in the finished words.
  const auto argv = AppArgv(withExec, kFileMark);
  if (!argv) return std::nullopt;
  std::string command;
  for (std::string word : *argv) {
    // Checked before the marker is replaced, so a literal %1 can still be told from the
    // placeholder. A word with a quote is refused because the quoting below has no escape for it.
    if (word.find('"') != std::string::npos || word.find("%1") != std::string::npos) return std::nullopt;
    for (std::size_t at; (at = word.find(kFileMark)) != std::string::npos;) word.replace(at, 1, "%1");
    // Words /opt/my app/ed and the marker become "/opt/my app/ed" %1, with only the first quoted.
    const bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
    if (!command.empty()) command += ' ';
    command += quote ? "\"" + word + "\"" : word;
  }
  return command;
}

std::vector<SeedKey> DesktopClassKeys() {
  std::vector<SeedKey> keys;
  std::set<std::string> classes;  // the ids of the applications given a class
  for (const DesktopApp& app : InstalledApps()) {
    const std::string cls = ClassKeyOf(app);
    if (cls.empty() || !app.opensFiles || !app.shown) continue;
    const auto open = CommandOfExec(app, app.exec);
    if (!open) continue;
    keys.push_back({cls, app.name});
    keys.push_back({cls + "\\shell\\open\\command", *open});
    if (!app.printExec.empty())
      if (const auto print = CommandOfExec(app, app.printExec)) keys.push_back({cls + "\\shell\\print\\command", *print});
    classes.insert(app.id);
  }
  const QMimeDatabase db;
  std::map<std::string, std::string> classOfType;  // MIME type -> class key ("" for none)
  std::set<std::string> done;                      // extensions, lower case
  for (const QMimeType& type : db.allMimeTypes()) {
    for (const std::string& ext : Extensions(type)) {
      std::string folded = ext;
      for (char& c : folded) c = char(std::tolower(static_cast<unsigned char>(c)));
      // Extensions differing only in case count as one; the spelling met first is used for the
      // key.
      if (!done.insert(folded).second) continue;
      // The type the file manager itself would give a file of that name.
      const std::string mime = vcl::FromQ(db.mimeTypeForFile(vcl::ToQ("x." + ext), QMimeDatabase::MatchExtension).name());
      auto it = classOfType.find(mime);
      if (it == classOfType.end()) {
        const auto app = DefaultAppForMimeType(mime);
        // Empty text is stored as well, so a type without a usable application is looked up only
        // once.
        it = classOfType.emplace(mime, app && classes.count(app->id) ? ClassKeyOf(*app) : std::string()).first;
      }
      if (!it->second.empty()) keys.push_back({"." + ext, it->second});
    }
  }
  return keys;
}

// Passes the functions, not their results, so the desktop is not scanned here. Call it before the
// first use of Classes(), which takes the seed when it makes the store.
void InstallDesktopClassSeed() { SetClassSeed({DesktopFingerprint, DesktopClassKeys}); }

}  // namespace win
