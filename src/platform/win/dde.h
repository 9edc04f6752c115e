#pragma once
#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

// Dynamic data exchange messages, numbered as the platform numbers them
// (WM_DDE_FIRST is 0x03E0, 992).
enum : UINT {
  WM_DDE_INITIATE = 0x03E0,   // sent; wParam client, lParam (service atom, topic atom)
  WM_DDE_TERMINATE = 0x03E1,  // posted; wParam the sender
  WM_DDE_ADVISE = 0x03E2,
  WM_DDE_UNADVISE = 0x03E3,
  WM_DDE_ACK = 0x03E4,        // to an initiate: sent, lParam (service, topic); else posted, lParam (status, item)
  WM_DDE_DATA = 0x03E5,
  WM_DDE_REQUEST = 0x03E6,
  WM_DDE_POKE = 0x03E7,
  WM_DDE_EXECUTE = 0x03E8,    // posted; lParam high word the command block
};

// The status word of an acknowledgement: bit 15 set when the request was
// carried out (positive acknowledge), clear when it was refused.
constexpr std::uint16_t DDE_FACK = 0x8000;
constexpr std::uint16_t DDE_FBUSY = 0x4000;

}  // namespace win
