#pragma once

namespace vcl {

// Turns SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl+C in a
// terminal) into closing every window through the event loop, so the
// program ends the way its Exit command ends it and saves what it saves
// then. A long operation running then is asked to stop and the windows
// close when it has ended. Call once, after the application object exists.
void CloseWindowsOnTerminationSignals();
// Whether a termination signal has arrived: the program is ending and no
// one is there to answer a box, so failures go to standard error.
bool TerminationSignalled();

}  // namespace vcl
