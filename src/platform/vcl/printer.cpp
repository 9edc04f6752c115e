#include "platform/vcl/printer.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/vcl/forms.h"
#include "platform/vcl/modal_seam.h"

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

}  // namespace vcl
