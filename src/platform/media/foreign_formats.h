#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace media {

// How many of an image's first bytes the format checks look at (enough for
// every header below and for an ISO 9660 descriptor at 32 KiB).
inline constexpr std::size_t kHeadBytes = 64 * 1024;

// Refuses the formats a raw-disk reader must not take for a disk: virtual
// machine images (qcow/qcow2, QED, VMDK, dynamic and differencing VHD,
// VHDX, VDI, Bochs, Parallels, DMG), whose message names the format and
// says that `qemu-img convert -O raw` makes a raw image of it (or, for a
// flat VMDK's descriptor, names the raw extent file to open instead); and
// compressed files and archives (gzip, xz, bzip2, zstd, lz4, zip, 7-Zip),
// whose message says to unpack them first.
//
// `head` is the image's first bytes (up to kHeadBytes, fewer for a small
// image), `tail` its last 512 bytes (empty when it has fewer). Throws
// MediaError for a refused format; returns when the bytes may be a disk.
void RefuseForeignFormat(const std::string& path, std::span<const std::uint8_t> head,
                         std::span<const std::uint8_t> tail);

// 512 when `tail` is a fixed VHD's footer ("conectix", disk type 2): those
// bytes are not disk and are never read or written as such. Else 0.
std::uint64_t FixedVhdFooterBytes(std::span<const std::uint8_t> tail);

// `path` quoted for a shell command line shown to the user (as it is when
// it needs no quotes).
std::string ShellQuoted(const std::string& path);

}  // namespace media
