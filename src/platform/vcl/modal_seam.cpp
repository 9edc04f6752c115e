#include "platform/vcl/modal_seam.h"

namespace vcl {

namespace {
ModalSeam::Script& CurrentScript() {
  static ModalSeam::Script script;
  return script;
}
}  // namespace

ModalSeam::Script ModalSeam::SetScript(Script script) {
  std::swap(CurrentScript(), script);
  return script;
}

bool ModalSeam::Scripted() { return bool(CurrentScript()); }

int ModalSeam::Run(const ModalRequest& request, const std::function<int()>& show) {
  if (const Script& script = CurrentScript()) return script(request);
  return show();
}

}  // namespace vcl
