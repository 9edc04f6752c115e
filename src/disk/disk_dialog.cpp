/*
 * Builds the parts that disk dialogs share, placed at fixed pixel positions in a window that
 * cannot be resized. The widgets get the dialog as parent, so Qt deletes them with it and callers
 * only borrow the pointers. Drive lists and their reading belong together: the letter written
 * before the colon is what DriveOfText later turns back into a drive number.
 */
#include "disk/disk_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "disk/disk_slots.h"
#include "fileops/Helpfile.h"
#include "platform/vcl/application.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"
#include "platform/vcl/modal_seam.h"

namespace disk_dialog {

void SetUp(QDialog& dialog, const char* name, const char* caption, int width, int height) {
  dialog.setObjectName(name);
  dialog.setWindowTitle(caption);
  dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  dialog.setFont(vcl::DialogFont());
  dialog.setFixedSize(width, height);
}

QComboBox* LabelledCombo(QDialog& dialog, const char* caption, const char* name, int top, QLabel*& label) {
  label = new QLabel(caption, &dialog);
  label->setGeometry(12, top, 120, 16);
  auto* combo = new QComboBox(&dialog);
  combo->setObjectName(name);
  // Four pixels higher and eight taller than the label, so both share a centre line: with top 20
  // it is y = 28.
  combo->setGeometry(136, top - 4, 110, 24);
  label->setBuddy(combo);
  return combo;
}

Buttons AddButtons(QDialog& dialog, int left, std::function<void()> onOk, const std::string& helpTopic) {
  Buttons b{new QPushButton("OK", &dialog), new QPushButton("Cancel", &dialog), new QPushButton("Help", &dialog)};
  b.ok->setGeometry(left, 8, 74, 27);
  b.ok->setDefault(true);
  b.cancel->setGeometry(left, 42, 74, 27);
  b.help->setGeometry(left, 76, 74, 27);
  QDialog* d = &dialog;
  // The handler keeps its own copy of onOk, which outlives this call. OK sets no modal result
  // here; closing the dialog is left to onOk.
  QObject::connect(b.ok, &QPushButton::clicked, d, [onOk] { vcl::Application::Guarded(onOk); });
  QObject::connect(b.cancel, &QPushButton::clicked, d, [d] { vcl::SetModalResult(*d, vcl::mrCancel); });
  QObject::connect(b.help, &QPushButton::clicked, d,
                   [d, helpTopic] { vcl::Application::Guarded([&] { ShowHelpTopic(d, helpTopic); }); });
  return b;
}

void FillFloppyDrives(QComboBox* combo, const QString& prefix) {
  const QString previous = combo->currentText();
  combo->clear();
  for (char letter : FloppyDriveLetters()) combo->addItem(prefix + QChar(letter) + ":");
  // A drive that is gone gives -1, raised to 0 to select the first entry.
  combo->setCurrentIndex(std::max(0, combo->findText(previous)));
}

// Only the character before the first colon counts: "B:" gives 1, while a lower-case letter gives
// -1.
int DriveOfText(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return -1;
  const char letter = text[colon - 1];
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

}  // namespace disk_dialog
