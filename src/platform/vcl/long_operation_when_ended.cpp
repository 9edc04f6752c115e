// LongOperation::WhenEnded: the actions that wait for the long operations
// to end, handed to the event loop once they have.
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

#include "platform/vcl/long_operation.h"
#include "platform/vcl/long_operation_state.h"

namespace vcl {

namespace {

struct Waiting {
  QPointer<QObject> context;
  std::function<void()> action;
};

std::vector<Waiting>& WaitingActions() {
  static std::vector<Waiting> waiting;
  return waiting;
}

// Hands the waiting actions to the event loop: they run after the handler
// that ran the operation has returned, when nothing of it is on the stack.
void RunWaiting() {
  std::vector<Waiting> waiting = std::move(WaitingActions());
  WaitingActions().clear();
  for (Waiting& w : waiting) {
    if (!w.context) continue;
    QTimer::singleShot(0, w.context.data(), std::move(w.action));
  }
}

}  // namespace

void LongOperation::WhenEnded(QObject* Context, std::function<void()> Action) {
  SetWhenAllOperationsEnded(RunWaiting);
  WaitingActions().push_back({Context, std::move(Action)});
  if (!Running()) RunWaiting();
}

}  // namespace vcl
