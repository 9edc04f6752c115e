/*
 * Decides what counts as a program from the extension or the entry's execute flag, with paths
 * looked up first and judged by extension alone when nothing is found.
 */
#include "platform/dos/program_file.h"

#include "platform/dos/attributes.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/name_rules.h"

namespace dos {

bool HasProgramExtension(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string ext = LowerAscii(name.substr(dot));
  return ext == ".exe" || ext == ".com" || ext == ".bat" || ext == ".pif";
}

bool IsProgramEntry(const DirEntry& entry) {
  // Tested first, as a directory named "TOOLS.COM" would otherwise pass by its extension.
  if (entry.attr & (faDirectory | faVolumeID)) return false;
  return entry.executable || HasProgramExtension(entry.name);
}

bool IsProgramFile(const std::string& dosPath) {
  if (const std::optional<DirEntry> e = System().Find(dosPath)) {
    DirEntry named = *e;
    // The extension is then judged as the caller wrote it, not as the lookup returned it.
    named.name = dosPath;
    return IsProgramEntry(named);
  }
  return HasProgramExtension(dosPath);
}

}  // namespace dos
