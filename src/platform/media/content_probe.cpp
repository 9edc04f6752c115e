/*
 * Asks libblkid for the type and label of the file system in one byte range of an open descriptor,
 * with partition table detection turned off.
 */
#include "platform/media/content_probe.h"

#include <blkid/blkid.h>

#include <memory>

namespace media {

Content ProbeContent(int fd, std::uint64_t start, std::uint64_t bytes) {
  Content content;
  const std::unique_ptr<blkid_struct_probe, void (*)(blkid_probe)> probe(blkid_new_probe(), blkid_free_probe);
  if (!probe || blkid_probe_set_device(probe.get(), fd, blkid_loff_t(start), blkid_loff_t(bytes)) != 0)
    return content;
  blkid_probe_enable_partitions(probe.get(), 0);
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL);
  // The safe probe answers only when exactly one file system is there.
  if (blkid_do_safeprobe(probe.get()) != 0) return content;
  // The probe owns the text value points to, so it is copied into content before the probe is
  // freed.
  const char* value = nullptr;
  if (blkid_probe_lookup_value(probe.get(), "TYPE", &value, nullptr) == 0 && value) content.type = value;
  if (blkid_probe_lookup_value(probe.get(), "LABEL", &value, nullptr) == 0 && value) content.label = value;
  return content;
}

}  // namespace media
