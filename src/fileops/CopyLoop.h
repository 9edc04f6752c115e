#pragma once
#include <cstdint>

namespace dos {
class FileStream;
}

// The chunk loop of a file copy: copies up to ChunkSize bytes at a time
// the fastest way the two streams allow (between host files the kernel
// copies, no buffer passing through the program; elsewhere each drive
// moves its own blocks), lets pending window messages be handled between
// chunks (at most every few milliseconds), and stops on a short chunk once Size bytes (the source's size when
// the copy began) have been copied. Returns the bytes copied. Read and
// write failures raise dos::EInOutError.
std::int64_t CopyChunks(dos::FileStream& In, dos::FileStream& Out, std::int64_t Size);

// Lets pending window messages be handled, unless that was done within the
// last few milliseconds: a copy of many small files would otherwise ask the
// event loop once per file, which costs more than copying a small file.
void LetMessagesThrough();
