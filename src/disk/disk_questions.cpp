/*
 * Turns each question into a modal request and runs it through the modal seam, handing over a
 * fallback that calls the installed shower. The shower is looked up when the fallback runs, so one
 * installed later serves the next question.
 */
#include "disk/disk_questions.h"

#include "platform/fat/dir_entry.h"

namespace {

TDiskQuestionShower& Shower() {
  // Local to the function, so it is constructed at first use, whatever the order of static
  // initialisation.
  static TDiskQuestionShower shower;
  return shower;
}

int Ask(const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons, int drive) {
  const vcl::ModalRequest r = vcl::MessageRequest(text, type, buttons);
  return vcl::ModalSeam::Run(r, [&] {
    if (Shower()) return Shower()(r, drive);
    return buttons == vcl::mbOK ? int(vcl::mrOk) : int(vcl::mrCancel);
  });
}

}  // namespace

int DiskMessage(const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons) {
  return Ask(text, type, buttons, -1);
}

int DiskInsertPrompt(const std::string& text, vcl::TMsgDlgButtons buttons, int drive) {
  return Ask(text, vcl::mtInformation, buttons, drive);
}

bool VolumeLabelAccepted(const std::string& label) {
  const std::string problem = fat::LabelProblem(label);
  if (!problem.empty()) DiskMessage(problem, vcl::mtError, vcl::mbOK);
  return problem.empty();
}

void SetDiskQuestionShower(TDiskQuestionShower shower) { Shower() = std::move(shower); }
