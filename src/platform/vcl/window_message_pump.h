#pragma once

namespace vcl {

// Has the application's event loop deliver the platform's posted window
// messages (win::PostMessage): every post schedules a dispatch on the
// event loop, so the message loop and Application::ProcessMessages deliver
// them on the user-interface thread. Installing it again changes nothing.
void InstallWindowMessagePump();

}  // namespace vcl
