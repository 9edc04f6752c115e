#include "fileops/CopyLoop.h"

#include <algorithm>
#include <chrono>

#include "fileops/FileCopy.h"
#include "platform/dos/file_system.h"
#include "platform/vcl/application.h"

namespace {

// Often enough that a user sees no difference.
constexpr auto kMessageInterval = std::chrono::milliseconds(10);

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
  std::int64_t copied = 0;
  for (;;) {
    // Asking for no more than is left ends a file that has not grown in
    // one call, where a full chunk would need a second to find the end.
    const std::int64_t left = Size - copied;
    const std::size_t want = left > 0 && left < std::int64_t(ChunkSize) ? std::size_t(left) : ChunkSize;
    const std::size_t n = Out.CopyFrom(In, want);
    copied += std::int64_t(n);
    LetMessagesThrough();
    StopPoint();
    if (n < want || (want < ChunkSize && copied >= Size)) break;
  }
  return copied;
}
