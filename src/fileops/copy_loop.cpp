/*
 * Copies a stream while keeping the window responsive between chunks, with a shared time stamp
 * limiting how often messages are handled.
 */
#include "fileops/copy_loop.h"

#include <chrono>

#include "fileops/file_copy.h"
#include "platform/dos/file_system.h"
#include "fileops/transfer_host.h"

namespace {

// Often enough that a user sees no difference.
constexpr auto kMessageInterval = std::chrono::milliseconds(10);

}  // namespace

void LetMessagesThrough() {
  using Clock = std::chrono::steady_clock;
  static Clock::time_point last{};
  const Clock::time_point now = Clock::now();
  if (now - last < kMessageInterval) return;
  TransferHost().LetMessagesThrough();
  // Read again after the handling, so a slow handler does not use up the interval before the next
  // call.
  last = Clock::now();
}

std::int64_t CopyChunks(dos::FileStream& In, dos::FileStream& Out, std::int64_t Size) {
  return dos::CopyStream(In, Out, Size, [] {
    LetMessagesThrough();
    StopPoint();
    return true;
  });
}
