#pragma once

namespace vcl {

// Called each time the outermost long operation ends: the event loop's
// side (long_operation_when_ended.cpp) hands its waiting actions on then.
void SetWhenAllOperationsEnded(void (*action)());

}  // namespace vcl
