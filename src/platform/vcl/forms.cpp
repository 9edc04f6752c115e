#include "platform/vcl/forms.h"

#include <QCoreApplication>
#include <QDialog>
#include <QShowEvent>

#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

namespace vcl {

int ShowModal(QDialog& form) {
  ModalRequest r;
  r.kind = ModalRequest::Form;
  r.caption = FromQ(form.windowTitle());
  r.name = FromQ(form.objectName());
  r.widget = &form;
  // A scripted form is never put on the screen; it still gets the show
  // event its handlers fill it in from, as a real one does.
  if (ModalSeam::Scripted()) {
    QShowEvent shown;
    QCoreApplication::sendEvent(&form, &shown);
  }
  return ModalSeam::Run(r, [&] {
    const int code = form.exec();
    return code == QDialog::Accepted ? int(mrOk) : code == QDialog::Rejected ? int(mrCancel) : code;
  });
}

void SetModalResult(QDialog& form, int result) { form.done(result); }

int RunCommonDialog(const std::string& name, QWidget* dialog, int (*show)(QWidget*)) {
  ModalRequest r;
  r.kind = ModalRequest::CommonDialog;
  r.name = name;
  r.widget = dialog;
  return ModalSeam::Run(r, [&] { return show(dialog); });
}

}  // namespace vcl
