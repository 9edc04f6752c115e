#pragma once
#include <string>

class QDialog;
class QWidget;

namespace vcl {

// Shows a dialog form modally through the modal seam and returns its modal
// result (mrOk when accepted, mrCancel when rejected, or the result the
// form set with SetModalResult). The request carries the form's object
// name, so a test script can recognise it and fill it in.
int ShowModal(QDialog& form);

// Ends a form's modal loop with a result, as setting ModalResult does.
void SetModalResult(QDialog& form, int result);

// Opens a common dialog (open file, print, print setup) through the seam.
// `show` runs the real dialog and returns its result.
int RunCommonDialog(const std::string& name, QWidget* dialog, int (*show)(QWidget*));

}  // namespace vcl
