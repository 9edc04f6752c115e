/*
 * Holds the pointer to the host in charge, answers questions through the modal seam when no window
 * does, and turns stop signals into a flag that can be polled. Scopes swap the pointer and put it
 * back, while an install simply overwrites it. The signal handler does nothing but set the flag;
 * the work stops only where StopPending is looked at.
 */
#include "fileops/transfer_host.h"

#include <signal.h>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t stopSignalled = 0;
bool stopOnSignals = false;
// One shared set, so only one TStopOnSignals may be alive at a time; a second would save the first
// one's handlers over the originals.
struct sigaction previousActions[3];

void NoteStopSignal(int) { stopSignalled = 1; }

TTransferHost& Windowless() {
  static TTransferHost host;
  return host;
}

// Returns the pointer by reference so that callers can assign it; null means the windowless host
// answers.
TTransferHost*& InCharge() {
  static TTransferHost* host = nullptr;
  return host;
}

}  // namespace

vcl::ModalRequest ConfirmRequest(const std::string& Operation, const std::string& Text, int Mode) {
  vcl::ModalRequest r = vcl::MessageRequest(Operation + " " + Text, vcl::mtConfirmation,
                                            Mode == 1 ? vcl::mbYes | vcl::mbAll | vcl::mbNo | vcl::mbCancel
                                                      : vcl::mbYes | vcl::mbNo);
  r.caption = "Confirm " + Operation;
  r.name = "YesToAllDialog";
  return r;
}

int TTransferHost::Confirm(const std::string& Operation, const std::string& Text, int Mode) {
  const vcl::ModalRequest r = ConfirmRequest(Operation, Text, Mode);
  return vcl::ModalSeam::Run(r, [&] { return vcl::UnaskedAnswer(r); });
}

int TTransferHost::Message(const std::string& Text, vcl::TMsgDlgType Type, vcl::TMsgDlgButtons Buttons) {
  const vcl::ModalRequest r = vcl::MessageRequest(Text, Type, Buttons);
  return vcl::ModalSeam::Run(r, [&] { return vcl::UnaskedAnswer(r); });
}

TTransferHost& TransferHost() { return InCharge() ? *InCharge() : Windowless(); }

// The old host is saved before the body replaces it, so nested scopes must end in reverse order.
TTransferHostScope::TTransferHostScope(TTransferHost& Host) : previous_(InCharge()) { InCharge() = &Host; }

TTransferHostScope::~TTransferHostScope() { InCharge() = previous_; }

void InstallTransferHost(TTransferHost& Host) { InCharge() = &Host; }

TStopOnSignals::TStopOnSignals() {
  // Cleared before the handlers go in, so a signal arriving during setup is not lost.
  stopSignalled = 0;
  struct sigaction action = {};
  action.sa_handler = NoteStopSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &action, &previousActions[i]);
  stopOnSignals = true;
}

TStopOnSignals::~TStopOnSignals() {
  // Only this flag is reset: StopPending turns false, while Signalled can still tell the caller
  // that a signal came.
  stopOnSignals = false;
  for (int i = 0; i < 3; ++i) ::sigaction(kStopSignals[i], &previousActions[i], nullptr);
}

bool TStopOnSignals::Signalled() { return stopSignalled != 0; }

bool TStopOnSignals::StopPending() { return stopOnSignals && stopSignalled != 0; }
