#pragma once
// Hard-disk image fixtures for tests, made with the tools that own each
// format (truncate, sfdisk, mkfs.fat, mtools, qemu-img), and byte helpers
// for the damaged and foreign cases written by hand.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/disk_image.h"
#include "platform/media/media_error.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace hvtest {

inline constexpr std::uint64_t kMiB = 1024 * 1024;

// Runs a tool (no shell); its exit status, with its output in `out`.
inline int Tool(const std::vector<std::string>& argv, std::string* out = nullptr,
                const std::string& stdinPath = "/dev/null") {
  ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
  const ProgramResult r = RunProgram(argv, true, stdinPath);
  if (out) *out = r.output;
  return r.exitCode;
}

// The message DiskImage::Open refuses `path` with; empty when it opens.
inline std::string Refusal(const std::string& path) {
  try {
    media::DiskImage::Open(path);
  } catch (const media::MediaError& e) {
    return e.what();
  }
  return {};
}

// A sparse file of `bytes` zeros, made with truncate.
inline void Truncated(const std::string& path, std::uint64_t bytes) {
  ASSERT_EQ(Tool({"truncate", "-s", std::to_string(bytes), path}), 0);
}

// Writes a partition table with sfdisk from its script (sfdisk's input
// format, one partition a line).
inline void Sfdisk(const std::string& image, const std::string& script) {
  const std::string scriptPath = image + ".sfdisk";
  TempDir::WriteTo(scriptPath, script);
  std::string out;
  ASSERT_EQ(Tool({"sfdisk", "--no-reread", "--no-tell-kernel", "-q", image}, &out, scriptPath), 0) << out;
}

// One partition as `sfdisk --json` lists it (sectors of 512 bytes).
struct SfdiskEntry {
  int number = 0;
  std::uint64_t start = 0, size = 0;
  std::string type;  // "c", "83" (MBR) or the GPT type GUID
  bool bootable = false;
};

// The value after `"key":` in `object` (a number, or a string without its
// quotes); empty when the key is not there.
inline std::string JsonField(const std::string& object, const std::string& key) {
  std::size_t at = object.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  at = object.find_first_not_of(" ", at + key.size() + 3);
  if (object[at] == '"') return object.substr(at + 1, object.find('"', at + 1) - at - 1);
  return object.substr(at, object.find_first_of(",}\n", at) - at);
}

inline std::vector<SfdiskEntry> SfdiskJson(const std::string& image) {
  std::string out;
  EXPECT_EQ(Tool({"sfdisk", "--json", image}, &out), 0) << out;
  std::vector<SfdiskEntry> entries;
  // Each partition is one flat object {"node": "...N", "start": S, "size": Z, "type": "T", ...}
  // (over several lines).
  for (std::size_t at = out.find("\"node\":"); at != std::string::npos; at = out.find("\"node\":", at + 1)) {
    const std::string object = out.substr(at, out.find('}', at) - at + 1);
    const std::string node = JsonField(object, "node");
    SfdiskEntry e;
    e.number = std::stoi(node.substr(node.find_last_not_of("0123456789") + 1));
    e.start = std::stoull(JsonField(object, "start"));
    e.size = std::stoull(JsonField(object, "size"));
    e.type = JsonField(object, "type");
    e.bootable = JsonField(object, "bootable") == "true";
    entries.push_back(e);
  }
  return entries;
}

// Formats sectors [start, start + sectors) of an image as FAT (mkfs.fat
// --offset, the partition's start as its hidden sectors), with pinned serial.
inline void MkfsFatAt(const std::string& image, std::uint64_t start, std::uint64_t sectors,
                      std::vector<std::string> extra = {}) {
  std::vector<std::string> argv{"mkfs.fat", "--invariant", "--offset=" + std::to_string(start),
                                "-h", std::to_string(start)};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(image);
  argv.push_back(std::to_string(sectors / 2));  // mkfs.fat counts 1 KiB blocks
  std::string out;
  ASSERT_EQ(Tool(argv, &out), 0) << out;
}

// A file's bytes [offset, offset + n) (fewer at its end).
inline std::string BytesAt(const std::string& path, std::uint64_t offset, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(std::streamoff(offset));
  std::string bytes(n, '\0');
  in.read(bytes.data(), std::streamsize(n));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

// Writes bytes into a file at `offset`, keeping the rest of it.
inline void PutBytes(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(io.good()) << path;
  io.seekp(std::streamoff(offset));
  io.write(bytes.data(), std::streamsize(bytes.size()));
  ASSERT_TRUE(io.good());
}

inline std::string Le32(std::uint32_t v) {
  return {char(v & 0xFF), char(v >> 8 & 0xFF), char(v >> 16 & 0xFF), char(v >> 24 & 0xFF)};
}

inline std::string Be32(std::uint32_t v) {
  return {char(v >> 24 & 0xFF), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
}

// Writes MBR/EBR entry `slot` of the table in `sector` by hand (LBA fields
// only, CHS zero), as a damaged table would have it.
inline void PutMbrEntry(const std::string& image, std::uint64_t sector, int slot, std::uint8_t type,
                        std::uint32_t first, std::uint32_t sectors, std::uint8_t boot = 0) {
  std::string entry(16, '\0');
  entry[0] = char(boot);
  entry[4] = char(type);
  entry.replace(8, 4, Le32(first));
  entry.replace(12, 4, Le32(sectors));
  PutBytes(image, sector * 512 + 446 + std::uint64_t(slot) * 16, entry);
}

// Moves a file's modification time one second on, so that a change made
// within the file system's time granularity is still seen.
inline void TouchLater(const std::string& path) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 1;
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The test image: 40 MiB, an MBR with a FAT16 primary (1, sectors
// 2048-34815, formatted "PRIMARY"), a Linux primary (3), and an extended
// partition (2) holding a FAT16 logical (5, formatted "LOGICAL") and a
// Linux logical (6).
inline constexpr std::uint64_t kMixedBytes = 40 * kMiB;
inline void MakeMixedMbr(const std::string& image) {
  Truncated(image, kMixedBytes);
  Sfdisk(image,
         "label: dos\n"
         "start=2048, size=32768, type=e\n"
         "start=34816, size=40960, type=5\n"
         "start=75776, size=6144, type=83\n"
         "start=36864, size=20480, type=6\n"
         "start=59392, size=14336, type=83\n");
  MkfsFatAt(image, 2048, 32768, {"-F", "16", "-n", "PRIMARY"});
  MkfsFatAt(image, 36864, 20480, {"-F", "16", "-n", "LOGICAL"});
}

}  // namespace hvtest
