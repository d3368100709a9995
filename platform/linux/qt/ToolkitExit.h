#pragma once
// The toolkit ends the process with exit() when its display goes away (Qt when its X connection
// breaks, Xlib on an I/O error), from inside the event loop or from the QApplication's destructor.
// exit() would then run the libraries' static destructors while the worker may still be converting,
// and leave the QApplication half torn down. While the guard lives, such an exit on the
// user-interface thread instead ends the session cleanly (the connected events' OnEndSession: the
// worker stopped, settings and backup kept), says so in one line and ends the process as a kill
// would, with the status the toolkit gave (1).
#include "ports/EventLoop.h"

namespace murello::linuxqt {

class ToolkitExitGuard {
  public:
    // Create it on the user-interface thread, before the QApplication, so that it outlives it.
    ToolkitExitGuard();
    ~ToolkitExitGuard();
    ToolkitExitGuard(const ToolkitExitGuard&) = delete;
    ToolkitExitGuard& operator=(const ToolkitExitGuard&) = delete;

    // Whose OnEndSession a toolkit exit calls; nullptr while no session runs.
    static void SetSession(FrameEvents* events);
};

}  // namespace murello::linuxqt
