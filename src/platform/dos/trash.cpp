#include "platform/dos/trash.h"

#include <gio/gio.h>

#include <memory>
#include <optional>

#include "platform/dos/dos_error.h"
#include "platform/dos/dos_system.h"
#include "platform/dos/host_file_system.h"

namespace dos {

namespace {

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using FileRef = std::unique_ptr<GFile, GObjectUnref>;

// The host path of an entry of a host drive; nothing for drives served by
// the program itself (floppies, disk and CD-ROM images), whose files the
// desktop's trash cannot hold.
std::optional<std::string> HostDriveEntry(const std::string& path) {
  try {
    const ResolvedPath r = System().Resolve(path);
    if (!dynamic_cast<const HostFileSystem*>(&r.drive->Fs())) return std::nullopt;
    return r.drive->Fs().HostPath(r.path);
  } catch (const EInOutError&) {
    return std::nullopt;
  }
}

}  // namespace

TrashPlace TrashFor(const std::string& path) {
  const std::optional<std::string> host = HostDriveEntry(path);
  if (!host) return TrashPlace::NoTrashOnDrive;
  const FileRef file(g_file_new_for_path(host->c_str()));
  GFileInfo* info = g_file_query_info(file.get(), G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH,
                                      G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, nullptr, nullptr);
  if (!info) return TrashPlace::NoTrashOnVolume;
  const bool canTrash = g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_TRASH);
  g_object_unref(info);
  return canTrash ? TrashPlace::Trash : TrashPlace::NoTrashOnVolume;
}

void MoveToTrash(const std::string& path) {
  const std::optional<std::string> host = HostDriveEntry(path);
  if (!host) RaiseInOutError(dePathNotFound);
  // The drive's own rule first: a read-only entry is never deleted, so it
  // does not go to the trash either.
  if (System().GetAttr(path) & faReadOnly) RaiseInOutError(deAccessDenied);
  const FileRef file(g_file_new_for_path(host->c_str()));
  GError* error = nullptr;
  if (g_file_trash(file.get(), nullptr, &error)) return;
  const std::string reason = error ? error->message : "Cannot move it to the Trash";
  const int code = error && error->code == G_IO_ERROR_NOT_FOUND ? deFileNotFound : deAccessDenied;
  if (error) g_error_free(error);
  throw EInOutError(code, reason);
}

}  // namespace dos
