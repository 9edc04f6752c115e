/*
 * Lays out the rows and button column of the disk dialogs, places their progress window, and
 * converts between drive numbers and the texts in the drive lists. Dialogs add their fields first
 * and call PlaceButtonColumn last, because it measures the controls already on the form.
 * DriveOfText reads back the texts that FillDrives makes.
 */
#include "disk_dialogs/drive_fields.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "disk/disk_slots.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/look.h"

namespace drive_fields {

QLabel* LabelledField(QWidget& form, const QString& caption, QWidget* field, int top) {
  auto* label = new QLabel(caption, &form);
  const QSize text = vcl::FitSize(*label, {120, 16});
  label->setGeometry(12, top, text.width(), text.height());
  // A caption 120 wide leaves the field at 136, while one 130 wide moves it to 12 + 130 + 4 = 146.
  const int fieldLeft = std::max(136, label->x() + text.width() + 4);
  field->setGeometry(fieldLeft, top - 4, 110, std::max(24, field->sizeHint().height()));
  label->setBuddy(field);
  return label;
}

void PlaceButtonColumn(vcl::Form& form, std::initializer_list<QPushButton*> buttons, QPoint first, QSize design) {
  constexpr QSize kButton{74, 27};
  // The gap right of the buttons in the design, kept when the column moves: 346 - (262 + 74) = 10.
  const int rightMargin = design.width() - (first.x() + kButton.width());
  int fieldsRight = 0, fieldsBottom = 0;
  for (const QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The buttons are children of the form too; measuring them would push the column away from its
    // own old position.
    if (std::find(buttons.begin(), buttons.end(), w) != buttons.end()) continue;
    fieldsRight = std::max(fieldsRight, w->x() + w->width());
    fieldsBottom = std::max(fieldsBottom, w->y() + w->height());
  }
  first.setX(std::max(first.x(), fieldsRight + 12));
  const QRect column = vcl::Form::PlaceButtons(buttons, first, kButton, {0, 34});
  form.SetClientSize(std::max(design.width(), column.x() + column.width() + rightMargin),
                     std::max({design.height(), column.y() + column.height() + 8, fieldsBottom + 8}));
}

void ShowProgressAboveQuestions(QWidget& progress) {
  // About the height of a question box with one line and its buttons.
  constexpr int kQuestionHalfHeight = 60;
  progress.show();
  vcl::CentreOnScreen(progress);
  const QScreen* screen = progress.screen();
  const int top = screen ? screen->availableGeometry().top() : 0;
  // The title must not go above the usable screen area.
  progress.move(progress.x(), std::max(top, progress.y() - progress.height() / 2 - kQuestionHalfHeight));
}

void FillFloppyDrives(QComboBox* combo, const QString& prefix) { FillDrives(combo, prefix, FloppyDriveLetters()); }

void FillDrives(QComboBox* combo, const QString& prefix, const std::vector<char>& letters) {
  const QString previous = combo->currentText();
  vcl::PopupInComboFont(*combo);
  combo->clear();
  for (char letter : letters) combo->addItem(prefix + QChar(letter) + ":");
  // The old text was read before the list was cleared; if it is gone, findText gives -1 and the
  // first drive is chosen.
  combo->setCurrentIndex(std::max(0, combo->findText(previous)));
}

int DriveOfText(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return -1;
  // "Drive B:" gives 'B' and so drive 1; a lower-case letter gives -1.
  const char letter = text[colon - 1];
  return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
}

}  // namespace drive_fields
