#pragma once
// The questions the disk code asks, without a window system of its own:
// each one is a message request of the modal seam (so tests and hvtool
// answer it), and the program installs the boxes that show them.
#include <functional>
#include <string>

#include "platform/vcl/modal_seam.h"

// A message box of the class library: the type's caption, the text and the
// buttons; the modal result of the button pressed.
int DiskMessage(const std::string& text, vcl::TMsgDlgType type, vcl::TMsgDlgButtons buttons);
// "Insert Source Disk" and the like: an information box whose window also
// lets the user put a disk image into `drive` before answering.
int DiskInsertPrompt(const std::string& text, vcl::TMsgDlgButtons buttons, int drive);

// Whether a typed volume label can be stored as typed (fat::LabelProblem);
// when it cannot, an error box names what it cannot hold.
bool VolumeLabelAccepted(const std::string& label);

// Shows a disk question on the screen: the request, and for an insert
// prompt the drive (-1 for any other question). Without one installed a
// question is answered OK when OK is its only button and Cancel otherwise.
using TDiskQuestionShower = std::function<int(const vcl::ModalRequest& request, int drive)>;
void SetDiskQuestionShower(TDiskQuestionShower shower);
