#include "fileops/transfer_host.h"

namespace {

TTransferHost& Windowless() {
  static TTransferHost host;
  return host;
}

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

TTransferHostScope::TTransferHostScope(TTransferHost& Host) : previous_(InCharge()) { InCharge() = &Host; }

TTransferHostScope::~TTransferHostScope() { InCharge() = previous_; }

void InstallTransferHost(TTransferHost& Host) { InCharge() = &Host; }
