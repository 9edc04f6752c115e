#include "platform/vcl/printer.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <algorithm>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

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
  argv.insert(argv.end(), {"-n", std::to_string(std::max(1, copies)), "--", hostFile});
  ModalRequest r;
  r.kind = ModalRequest::Launch;
  r.argv = argv;
  r.text = "lp";
  const int result = ModalSeam::Run(r, [&] {
    QProcess lp;
    QStringList args;
    for (std::size_t i = 1; i < argv.size(); ++i) args << ToQ(argv[i]);
    lp.setProcessChannelMode(QProcess::MergedChannels);
    lp.start("lp", args);
    if (!lp.waitForStarted(10000)) {
      error = "The printing system (CUPS lp) is not installed.";
      return 0;
    }
    lp.waitForFinished(60000);
    if (lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0) return 1;
    error = FromQ(QString::fromLocal8Bit(lp.readAll()).trimmed());
    if (error.empty()) error = "The printing system did not take the job.";
    return 0;
  });
  return result != 0;
}

}  // namespace vcl
