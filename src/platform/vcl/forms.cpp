#include "platform/vcl/forms.h"

#include <QDialog>

#include "platform/vcl/modal_seam.h"
#include "platform/vcl/qt_strings.h"

namespace vcl {

int ShowModal(QDialog& form) {
  ModalRequest r;
  r.kind = ModalRequest::Form;
  r.caption = FromQ(form.windowTitle());
  r.name = FromQ(form.objectName());
  r.widget = &form;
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
