#include "fileops/CopyLoop.h"

#include <algorithm>
#include <chrono>

#include "fileops/FileCopy.h"
#include "platform/dos/file_system.h"
#include "platform/vcl/application.h"

namespace {

// Often enough that a user sees no difference.
constexpr auto kMessageInterval = std::chrono::milliseconds(10);
constexpr std::size_t kLargestChunk = std::size_t(64) << 20;

}  // namespace

void LetMessagesThrough() {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last{};
  const Clock::time_point now = Clock::now();
  if (now - last < kMessageInterval) return;
  vcl::Application::ProcessMessages();
  last = Clock::now();
}

std::int64_t CopyChunks(dos::FileStream& In, dos::FileStream& Out, std::int64_t Size) {
  using Clock = std::chrono::steady_clock;
  std::int64_t copied = 0;
  // A chunk grows while chunks take far less than the message interval (a
  // fast disk then copies a large file in few calls, as cp does) and
  // shrinks again when they take much longer, so messages keep coming
  // through on a slow one.
  std::size_t chunk = ChunkSize;
  for (;;) {
    // Asking for no more than is left ends a file that has not grown in
    // one call, where a full chunk would need a second to find the end.
    const std::int64_t left = Size - copied;
    const std::size_t want = left > 0 && left < std::int64_t(chunk) ? std::size_t(left) : chunk;
    const Clock::time_point began = Clock::now();
    const std::size_t n = Out.CopyFrom(In, want);
    const Clock::duration took = Clock::now() - began;
    copied += std::int64_t(n);
    LetMessagesThrough();
    StopPoint();
    if (n < want || (want < chunk && copied >= Size)) break;
    if (took < kMessageInterval / 4 && chunk < kLargestChunk)
      chunk *= 2;
    else if (took > kMessageInterval * 4 && chunk > ChunkSize)
      chunk /= 2;
  }
  return copied;
}
