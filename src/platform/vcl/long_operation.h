#pragma once
#include <functional>
#include <string>

class QObject;

namespace vcl {

// A long operation running inside an event handler, handling window
// messages at its fixed points (a file copy after every chunk). While one
// runs, nothing may close the window or free what it works on: a request
// to close asks it to stop instead, and the close itself waits until the
// operation has ended. Operations may nest (a copy started during
// another); "ended" means the outermost one has.
class LongOperation {
 public:
  // What the operation does, in a word the questions use ("copy", "move").
  explicit LongOperation(std::string What);
  ~LongOperation();
  LongOperation(const LongOperation&) = delete;
  LongOperation& operator=(const LongOperation&) = delete;

  static bool Running();
  // The outermost running operation's word; empty when none runs.
  static std::string What();

  // Asks the running operations to stop at their next safe point; they
  // poll StopRequested. Nothing happens when none runs. The request ends
  // with the operations.
  static void RequestStop();
  static bool StopRequested();

  // Runs Action from the event loop once no operation runs: soon when none
  // does, else after the last has ended (dropped when Context has gone by
  // then). Queued either way, so it never runs inside the handler that asks.
  // The one part that needs Qt (long_operation_when_ended.cpp); the rest
  // serves programs without a window too.
  static void WhenEnded(QObject* Context, std::function<void()> Action);
};

}  // namespace vcl
