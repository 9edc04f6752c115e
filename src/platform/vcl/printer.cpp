/*
 * Keeps one QPrinter that both dialogs work on and SpoolFile reads, so a printer picked in a
 * dialog is where the next job goes.
 */
#include "platform/vcl/printer.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"
#include "platform/win/process.h"

namespace vcl {

QPrinter& Printer() {
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

int ShowPrintDialog(const char* name) {
  QPrintDialog dialog(&Printer());
  dialog.setObjectName(name);
  return RunCommonDialog(name, &dialog, [](QWidget* d) {
    return static_cast<QPrintDialog*>(d)->exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
}

int ShowPrinterSetupDialog(const char* name) {
  QPageSetupDialog dialog(&Printer());
  dialog.setObjectName(name);
  return RunCommonDialog(name, &dialog, [](QWidget* d) {
    return static_cast<QPageSetupDialog*>(d)->exec() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  });
}

bool SpoolFile(const std::string& hostFile, int copies, std::string& error) {
  error.clear();
  std::vector<std::string> argv{"lp"};
  const std::string printer = FromQ(Printer().printerName());
  if (!printer.empty()) argv.insert(argv.end(), {"-d", printer});
  // Copies below 1 count as 1, and "--" ends the options, so a file name that starts with a dash
  // is still taken as a file.
  argv.insert(argv.end(), {"-n", std::to_string(std::max(1, copies)), "--", hostFile});
  ModalRequest r;
  r.kind = ModalRequest::Launch;
  r.argv = argv;
  r.text = "lp";
  // When a script answers, the lambda does not run: error stays empty and any answer but 0 counts
  // as queued.
  const int result = ModalSeam::Run(r, [&] {
    std::string output;
    const int status = win::RunToEnd(argv, output, 60000);
    if (status == 0) return 1;
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    // A negative status without output means lp did not run; otherwise its own output is the
    // reason, with a general sentence when that is empty.
    error = status < 0 && output.empty() ? "The printing system (CUPS lp) could not be run." : output;
    if (error.empty()) error = "The printing system did not take the job.";
    return 0;
  });
  return result != 0;
}

}  // namespace vcl
