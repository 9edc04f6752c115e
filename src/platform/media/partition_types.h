#pragma once
#include <cstdint>
#include <string>

namespace media {

// GPT "Microsoft basic data": FAT, exFAT or NTFS; which one only the
// content tells.
inline constexpr char kGptBasicData[] = "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7";

// MBR types DOS and Windows give FAT volumes: 0x01 FAT12, 0x04 FAT16 under
// 32 MB, 0x06 FAT16, 0x0B FAT32, 0x0C FAT32 (LBA), 0x0E FAT16 (LBA), and
// each of them hidden (0x10 added).
bool IsFatMbrType(std::uint8_t type);
// The hidden variants of the FAT types (0x11, 0x14, 0x16, 0x1B, 0x1C, 0x1E).
bool IsHiddenFatMbrType(std::uint8_t type);

// The extended partition's types: 0x05 (CHS), 0x0F (LBA), 0x85 (Linux).
bool IsExtendedMbrType(std::uint8_t type);

// The human name of an MBR type byte or a GPT type GUID (any case), as
// libfdisk names them ("W95 FAT32 (LBA)", "Linux", "EFI System"); "unknown
// type 0x42" / "unknown type <GUID>" for types it does not know.
std::string MbrTypeName(std::uint8_t type);
std::string GptTypeName(const std::string& guid);

}  // namespace media
