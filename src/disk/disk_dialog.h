#pragma once
// What the disk dialogs share: their window set-up, the column of OK,
// Cancel and Help buttons, a label with its drop-down list, and the list
// of floppy drives.
#include <QString>
#include <functional>
#include <string>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

namespace disk_dialog {

// A fixed-size dialog of the program's font, named for the modal seam.
void SetUp(QDialog& dialog, const char* name, const char* caption, int width, int height);
// A label at (12, top) and its drop-down list at (136, top - 4).
QComboBox* LabelledCombo(QDialog& dialog, const char* caption, const char* name, int top, QLabel*& label);

struct Buttons {
  QPushButton* ok;
  QPushButton* cancel;
  QPushButton* help;
};
// OK (running onOk, guarded), Cancel (ends the dialog) and Help (the help
// file at the topic) one above the other at `left`.
Buttons AddButtons(QDialog& dialog, int left, std::function<void()> onOk, const std::string& helpTopic);

// Fills a list with the floppy drives, each as prefix + letter + ":",
// keeping the entry selected before when it is still there.
void FillFloppyDrives(QComboBox* combo, const QString& prefix);
// The drive number of a drive text ("Drive A:", "B:"): the letter before
// the colon; -1 when there is none.
int DriveOfText(const std::string& text);

}  // namespace disk_dialog
