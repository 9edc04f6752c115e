// Volume labels through DOS: the directory search finds the label entry,
// the file-control-block calls delete and create it.
#include <string>

#include "disk/disk.h"
#include "disk/disk_hold.h"
#include "platform/dos/attributes.h"
#include "platform/dos/dos_system.h"
#include "platform/fat/dir_entry.h"

namespace {

constexpr std::size_t kLabelLength = 11;

}  // namespace

std::string ReadVolumeLabel(std::uint8_t drive) {
  const std::string path = std::string(1, char('A' + drive)) + ":\\*.*";
  dos::TSearchRec rec;
  std::string label;
  try {
    if (dos::FindFirst(path, dos::faVolumeID, rec) == 0) label = rec.Name;
    dos::FindClose(rec);
  } catch (const dos::EInOutError&) {
    return {};
  }
  // The search reports an 11-character label as a name with an extension
  // (DATADISK.001); the label itself has no dot there.
  if (const std::size_t dot = label.find('.'); dot != std::string::npos) label.erase(dot, 1);
  return label;
}

bool TDisk::WriteVolumeLabel(const std::string& label) {
  // One hold over reading the old label, deleting it and creating the new.
  const bios::ImageLock::Guard hold = HoldDiskImageOrTell(Drive, bios::LockMode::kExclusive);
  if (!hold.Held()) return false;
  dos::DosSystem& dos = dos::System();
  const auto padded = [](const std::string& text) {
    const std::string kept = text.substr(0, kLabelLength);
    return kept + std::string(kLabelLength - kept.size(), ' ');
  };
  // A label no volume can hold changes nothing (the callers say why).
  if (!fat::LabelProblem(label).empty()) return false;
  const std::string old = ReadVolumeLabel(Drive);
  try {
    // The outcome of the delete is not examined: the create below fails
    // when an old label is still there.
    if (!old.empty()) {
      try {
        dos.DeleteVolumeLabel(Drive);
      } catch (const dos::EInOutError&) {
      }
    }
    // An empty label means "no label": nothing is created.
    if (fat::IsBlankLabel(label)) return true;
    dos.CreateVolumeLabel(Drive, padded(label));
    return true;
  } catch (const dos::EInOutError&) {
    // DOS refused the new label (no room in the root directory, a disk
    // that cannot be written): the disk keeps the one it had.
    if (!old.empty()) {
      try {
        dos.CreateVolumeLabel(Drive, padded(old));
      } catch (const dos::EInOutError&) {
      }
    }
    return false;
  }
}
