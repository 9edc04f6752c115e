/*
 * Sends each modal question to one process-wide script when there is one, or to the caller's own
 * show function, and builds message requests and fallback answers.
 */
#include "platform/vcl/modal_seam.h"

namespace vcl {

namespace {
ModalSeam::Script& CurrentScript() {
  static ModalSeam::Script script;
  return script;
}
}  // namespace

ModalSeam::Script ModalSeam::SetScript(Script script) {
  // After the swap the parameter holds the previous script, so the caller can put it back later.
  std::swap(CurrentScript(), script);
  return script;
}

bool ModalSeam::Scripted() { return bool(CurrentScript()); }

ModalRequest MessageRequest(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext) {
  ModalRequest r;
  r.kind = ModalRequest::Message;
  switch (type) {
    case mtWarning: r.caption = "Warning"; break;
    case mtError: r.caption = "Error"; break;
    case mtInformation: r.caption = "Information"; break;
    case mtConfirmation: r.caption = "Confirm"; break;
    case mtCustom: break;
  }
  r.text = text;
  r.type = type;
  r.buttons = buttons ? buttons : TMsgDlgButtons(mbOK);
  r.helpContext = helpContext;
  return r;
}

int UnaskedAnswer(const ModalRequest& request) {
  if (request.buttons == mbOK) return mrOk;
  // Yes with No gives mrNo; Yes, No and Cancel gives mrCancel, and so does Abort, Retry, Ignore,
  // which offers neither No nor Cancel.
  if (!(request.buttons & mbCancel) && (request.buttons & mbNo)) return mrNo;
  return mrCancel;
}

int ModalSeam::Run(const ModalRequest& request, const std::function<int()>& show) {
  if (const Script& script = CurrentScript()) return script(request);
  return show();
}

}  // namespace vcl
