// The long operations' state: which run and whether a stop is asked for.
// No Qt: the transfer engine polls it in programs without a window too.
#include "platform/vcl/long_operation.h"

#include <utility>
#include <vector>

#include "platform/vcl/long_operation_state.h"

namespace vcl {

namespace {

struct State {
  std::vector<std::string> running;  // outermost first
  bool stopRequested = false;
  void (*whenAllEnded)() = nullptr;
};

State& Operations() {
  static State state;
  return state;
}

}  // namespace

void SetWhenAllOperationsEnded(void (*action)()) { Operations().whenAllEnded = action; }

LongOperation::LongOperation(std::string What) { Operations().running.push_back(std::move(What)); }

LongOperation::~LongOperation() {
  State& s = Operations();
  s.running.pop_back();
  if (!s.running.empty()) return;
  s.stopRequested = false;
  if (s.whenAllEnded) s.whenAllEnded();
}

bool LongOperation::Running() { return !Operations().running.empty(); }

std::string LongOperation::What() { return Running() ? Operations().running.front() : std::string(); }

void LongOperation::RequestStop() {
  if (Running()) Operations().stopRequested = true;
}

bool LongOperation::StopRequested() { return Operations().stopRequested; }

}  // namespace vcl
