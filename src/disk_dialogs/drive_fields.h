#pragma once
// What the disk dialogs share beyond the form base: their rows of a
// caption with its field, and the drop-down lists of floppy drives.
#include <QPoint>
#include <QSize>
#include <QString>
#include <initializer_list>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vcl {
class Form;
}

namespace drive_fields {

// A caption label at (12, top) and its field (the label's buddy) at
// (136, top - 4), 110 wide: the label as wide and high as its caption
// needs in the form's font (the field moves right of a wider one), the
// field at least 24 high. Returns the label.
QLabel* LabelledField(QWidget& form, const QString& caption, QWidget* field, int top);
// A new field of its type, with its object name, in such a row.
template <class Field>
Field* AddField(QWidget& form, const char* name, const QString& caption, int top, QLabel*& label) {
  auto* field = new Field(&form);
  field->setObjectName(name);
  label = LabelledField(form, caption, field, top);
  return field;
}

// Places the form's column of buttons (74 x 27, one below the other) from
// `first`, at least 12 pixels right of every other control, and fixes the
// form's client size around it all: the design size, grown by what the
// buttons and fields grew in the host's font.
void PlaceButtonColumn(vcl::Form& form, std::initializer_list<QPushButton*> buttons, QPoint first, QSize design);

// Shows a disk operation's progress window centred across the screen but
// raised by half its height and a question box's, so the boxes that ask
// for a disk (centred on the screen, stacked on it) cover its lower part
// instead of leaving it standing out below them; its title and status
// stay in view above them.
void ShowProgressAboveQuestions(QWidget& progress);

// Fills a list with the floppy drives, each as prefix + letter + ":",
// keeping the entry selected before when it is still there.
void FillFloppyDrives(QComboBox* combo, const QString& prefix);
// The same with the drives of `letters`.
void FillDrives(QComboBox* combo, const QString& prefix, const std::vector<char>& letters);
// The drive number of a drive text ("Drive A:", "B:"): the letter before
// the colon; -1 when there is none.
int DriveOfText(const std::string& text);

}  // namespace drive_fields
