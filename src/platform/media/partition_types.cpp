#include "platform/media/partition_types.h"

#include <libfdisk.h>

#include <cstdio>
#include <memory>

namespace media {

namespace {

// libfdisk's tables of partition types live in its labels, which belong to a
// context. One context, made once and never given a device, serves every
// lookup; lookups only read it.
fdisk_label* Label(const char* name) {
  static const std::unique_ptr<fdisk_context, void (*)(fdisk_context*)> context(fdisk_new_context(),
                                                                                 fdisk_unref_context);
  return context ? fdisk_get_label(context.get(), name) : nullptr;
}

std::string NameOf(fdisk_parttype* type) {
  if (!type) return {};
  const char* name = fdisk_parttype_get_name(type);
  std::string result = name ? name : "";
  fdisk_unref_parttype(type);
  return result;
}

}  // namespace

bool IsFatMbrType(std::uint8_t type) {
  switch (type & 0xEF) {  // 0x10 marks a hidden FAT type
    case 0x01:
    case 0x04:
    case 0x06:
    case 0x0B:
    case 0x0C:
    case 0x0E:
      return true;
    default:
      return false;
  }
}

bool IsHiddenFatMbrType(std::uint8_t type) { return (type & 0x10) && IsFatMbrType(type); }

bool IsExtendedMbrType(std::uint8_t type) { return type == 0x05 || type == 0x0F || type == 0x85; }

std::string MbrTypeName(std::uint8_t type) {
  fdisk_label* label = Label("dos");
  std::string name = label ? NameOf(fdisk_label_get_parttype_from_code(label, type)) : "";
  if (!name.empty()) return name;
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", type);
  return std::string("unknown type ") + code;
}

std::string GptTypeName(const std::string& guid) {
  fdisk_label* label = Label("gpt");
  std::string name = label ? NameOf(fdisk_label_get_parttype_from_string(label, guid.c_str())) : "";
  return name.empty() ? "unknown type " + guid : name;
}

}  // namespace media
