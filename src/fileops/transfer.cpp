/*
 * Decides whether a dragged icon may land on a target, whether that copies or moves, and runs the
 * drop with the window answering the engine's questions. IsCopyDrop is the shared rule:
 * DragOverTarget picks the cursor by it, and DropOnTarget starts from it before looking at the
 * keys. Each drop puts its own host, holding the source's picture, in charge until it ends; the
 * host installed for the whole program has no picture.
 */
#include "fileops/transfer.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPointer>

#include "fileops/file_helpers.h"
#include "fileops/transfer_host.h"
#include "fileops/yes_to_all_dialog.h"
#include "platform/dos/dos_path.h"
#include "platform/vcl/application.h"
#include "platform/vcl/message_box.h"

namespace {

// The file operations' host in the window: the confirmation dialog with
// the source's picture, the class library's message boxes, window messages
// handled between chunks, and the hourglass.
class TWindowTransferHost final : public TTransferHost {
 public:
  explicit TWindowTransferHost(const QLabel* Picture = nullptr) : picture_(const_cast<QLabel*>(Picture)) {}

  int Confirm(const std::string& Operation, const std::string& Text, int Mode) override {
    // Not restored afterwards, unlike in Message: the engine turns the hourglass on again once its
    // questions are answered.
    vcl::Screen::SetCursor(vcl::crDefault);
    return AskConfirm(Operation, Text, Mode, picture_.data());
  }
  int Message(const std::string& Text, vcl::TMsgDlgType Type, vcl::TMsgDlgButtons Buttons) override {
    const vcl::TCursor was = vcl::Screen::Cursor();
    vcl::Screen::SetCursor(vcl::crDefault);
    const int r = vcl::MessageDlg(Text, Type, Buttons, 0);
    vcl::Screen::SetCursor(was);
    return r;
  }
  void LetMessagesThrough() override { vcl::Application::ProcessMessages(); }
  void SetBusy(bool Busy) override { vcl::Screen::SetCursor(Busy ? vcl::crHourGlass : vcl::crDefault); }
  // Read back from the cursor rather than a flag, so it is false while a question or box is open.
  bool Busy() const override { return vcl::Screen::Cursor() == vcl::crHourGlass; }

 private:
  // Messages are handled while files are copied: the source's picture may
  // go meanwhile.
  QPointer<QLabel> picture_;
};

}  // namespace

bool IsCopyDrop(const TIconEntries& S, const TIconEntries& T) {
  // A drive target has an empty Path, so its letter comes from Names. From C: to D: without keys
  // the indexes differ and the drop copies; with Shift it moves.
  const int target = dos::DriveIndexOf(!T.Path.empty() ? T.Path : T.Names), source = dos::DriveIndexOf(S.Path);
  if (target == source) return S.LastShift.testFlag(Qt::ControlModifier);
  return !S.LastShift.testFlag(Qt::ShiftModifier);
}

void SetDragCursor(bool Copy, const TIconEntries& S) {
  const bool several = S.NumSelect >= 2;
  vcl::Drag::SetDragCursor(Copy ? (several ? 2 : 1) : (several ? 4 : 3));
}

TDragOverAnswer DragOverTarget(const TIconEntries& S, const TIconEntries& T, TDropPlace Place,
                               vcl::TDragState State) {
  TDragOverAnswer answer;
  // These refusals return before the cursor is touched, with Accept false and the look unchanged.
  if (S.Kind == ikDrive || S.Kind == ikHome || IsInsideSource(S, T) || IsSourceDirectory(S, T) ||
      T.DriveKind == dkCDROM)
    return answer;
  SetDragCursor(IsCopyDrop(S, T), S);
  answer.Accept = true;
  // Names may be longer than the drive, so only its first two characters count: "D:" becomes
  // "D:\".
  const std::string P = Place == dpDrive ? T.Names.substr(0, 2) + "\\" : IconDirectory(T);
  if (!DirectoryExists(P))
    answer.Look = dlGhost;
  else if (State == vcl::dsDragEnter)
    answer.Look = dlOpen;
  else if (State == vcl::dsDragLeave)
    answer.Look = dlClosed;
  return answer;
}

void DropOnTarget(const TIconEntries& S, const TIconEntries& T, TDropPlace Place, bool KeysDecide,
                  TTransferAnswers& Answers, const QLabel* Picture,
                  const std::function<void(const std::string& Dir)>& DirUpdate) {
  bool copy = IsCopyDrop(S, T);
  if (KeysDecide) {
    // Asks for the keys' state at this moment, not that of the last event handled. Both keys or
    // neither leave IsCopyDrop's choice standing.
    const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
    const bool ctrl = keys & Qt::ControlModifier, shift = keys & Qt::ShiftModifier;
    if (ctrl != shift) copy = ctrl;
  }
  // Declared before the scope so that it is destroyed after it; the scope keeps only a pointer.
  TWindowTransferHost host(Picture);
  const TTransferHostScope inCharge(host);
  TransferToTarget(S, T, Place, !copy, Answers, DirUpdate);
}

void InstallWindowTransferHost() {
  // Static because InstallTransferHost stores its address for the rest of the program.
  static TWindowTransferHost host;
  InstallTransferHost(host);
}
