#pragma once
#include <string>

#include "platform/vcl/modal_seam.h"

// What the file operations ask of the program that runs them: their
// questions and warnings, the handling of window messages between chunks,
// and the busy cursor. The window's host shows its confirmation dialog and
// message boxes, lets messages through and shows the hourglass; the one in
// charge without a window asks every question as a message request of the
// modal seam (a script answers it: hvtool's --yes, a test), and shows no
// progress. Either way a question and its answer are the same values.
// How many items a question is about: Yes and No for one item (mode 0);
// Yes, Yes to all, No and Cancel for one of several (mode 1).
enum TConfirmMode : int { cmOneItem = 0, cmSeveralItems = 1 };

class TTransferHost {
 public:
  virtual ~TTransferHost() = default;

  // The copy, move, replace and delete question: "Confirm " + Operation,
  // the operation and Text, Yes / No (Mode 0, one item) or Yes / Yes to
  // all / No / Cancel (Mode 1, one of several). Returns mrYes, mrNo, mrAll
  // or mrCancel. Asked with the default cursor.
  virtual int Confirm(const std::string& Operation, const std::string& Text, int Mode);
  // A message box of the class library (a warning, an OK/Cancel question),
  // shown with the default cursor, the busy state kept. Returns the modal
  // result of the button pressed.
  virtual int Message(const std::string& Text, vcl::TMsgDlgType Type, vcl::TMsgDlgButtons Buttons);
  // A point between chunks of work where the window handles its messages.
  virtual void LetMessagesThrough() {}
  // The hourglass (true) or the default cursor.
  virtual void SetBusy(bool /*Busy*/) {}
  virtual bool Busy() const { return false; }
};

// The host in charge: the one installed last, else the one without a window.
TTransferHost& TransferHost();

// Puts Host in charge for the life of the object, then the one before.
class TTransferHostScope {
 public:
  explicit TTransferHostScope(TTransferHost& Host);
  ~TTransferHostScope();
  TTransferHostScope(const TTransferHostScope&) = delete;
  TTransferHostScope& operator=(const TTransferHostScope&) = delete;

 private:
  TTransferHost* previous_;
};

// Puts Host in charge for the rest of the program (the main window's at start).
void InstallTransferHost(TTransferHost& Host);

// For the life of the object, SIGINT, SIGTERM and SIGHUP ask the running
// transfer to stop at its next safe point, as closing the window does,
// rather than ending the program with a file half copied; the stopped
// transfer ends as a stop asked for by the window does. A program without
// a window (hvtool) holds one around a transfer; the window has its own
// handling of these signals. The handlers before come back afterwards.
class TStopOnSignals {
 public:
  TStopOnSignals();
  ~TStopOnSignals();
  TStopOnSignals(const TStopOnSignals&) = delete;
  TStopOnSignals& operator=(const TStopOnSignals&) = delete;
  // Whether one of the signals has come while an object was alive (until
  // the next one is made).
  static bool Signalled();
  // Whether a transfer running now is to stop: a signal has come and the
  // object is still alive.
  static bool StopPending();
};

// The confirmation question as a request of the seam: the form's name
// "YesToAllDialog", "Confirm " + Operation as caption, "Operation Text" as
// text (carriage returns as they are), and the buttons Mode offers.
vcl::ModalRequest ConfirmRequest(const std::string& Operation, const std::string& Text, int Mode);
