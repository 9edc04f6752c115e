#pragma once
#include <cstdint>

namespace dos {
class FileStream;
}

// The chunk loop of a file copy (dos::CopyStream), with pending window
// messages let through between chunks (LetMessagesThrough, by the
// TransferHost in charge) and a stop
// asked for taken there (StopPoint). Returns the bytes copied. Read and
// write failures raise dos::EInOutError.
std::int64_t CopyChunks(dos::FileStream& In, dos::FileStream& Out, std::int64_t Size);

// Lets pending window messages be handled, unless that was done within the
// last few milliseconds: a copy of many small files would otherwise ask the
// event loop once per file, which costs more than copying a small file.
void LetMessagesThrough();
