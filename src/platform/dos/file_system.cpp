#include "platform/dos/file_system.h"

#include "platform/dos/dos_error.h"

namespace dos {

// Only FAT volumes carry a volume-label entry; elsewhere the FCB create fails
// as it does on a drive that cannot hold one.
void FileSystem::CreateVolumeLabel(const std::string&) { RaiseInOutError(deAccessDenied); }

}  // namespace dos
