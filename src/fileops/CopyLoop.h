#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace dos {
class FileStream;
}

// The chunk loop of a file copy: reads up to ChunkSize bytes, writes them,
// lets pending window messages be handled, and stops on a short read.
// When both files are on host drives (their host paths given), the kernel
// copies each chunk (copy_file_range, 8 MiB at a time: no buffer passes
// through the program); otherwise the bytes go through the two streams. Returns the
// bytes copied. Read and write failures raise dos::EInOutError.
std::int64_t CopyChunks(dos::FileStream& In, dos::FileStream& Out, const std::optional<std::string>& HostIn,
                        const std::optional<std::string>& HostOut, std::int64_t Size);
