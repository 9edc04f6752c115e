#include "platform/vcl/long_operation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <utility>
#include <vector>

namespace vcl {

namespace {

struct Waiting {
  QPointer<QObject> context;
  std::function<void()> action;
};

struct State {
  std::vector<std::string> running;  // outermost first
  bool stopRequested = false;
  std::vector<Waiting> waiting;
};

State& Operations() {
  static State state;
  return state;
}

// Hands the waiting actions to the event loop: they run after the handler
// that ran the operation has returned, when nothing of it is on the stack.
void RunWaiting() {
  std::vector<Waiting> waiting = std::move(Operations().waiting);
  Operations().waiting.clear();
  for (Waiting& w : waiting) {
    if (!w.context) continue;
    QTimer::singleShot(0, w.context.data(), std::move(w.action));
  }
}

}  // namespace

LongOperation::LongOperation(std::string What) { Operations().running.push_back(std::move(What)); }

LongOperation::~LongOperation() {
  State& s = Operations();
  s.running.pop_back();
  if (!s.running.empty()) return;
  s.stopRequested = false;
  RunWaiting();
}

bool LongOperation::Running() { return !Operations().running.empty(); }

std::string LongOperation::What() { return Running() ? Operations().running.front() : std::string(); }

void LongOperation::RequestStop() {
  if (Running()) Operations().stopRequested = true;
}

bool LongOperation::StopRequested() { return Operations().stopRequested; }

void LongOperation::WhenEnded(QObject* Context, std::function<void()> Action) {
  Operations().waiting.push_back({Context, std::move(Action)});
  if (!Running()) RunWaiting();
}

}  // namespace vcl
