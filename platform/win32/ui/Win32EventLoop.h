#pragma once
// The thread's message loop, with the frame window's messages going to the connected FrameEvents.
#include "platform/win32/ui/FrameWindow.h"
#include "ports/EventLoop.h"

namespace murello::win32 {

class Win32EventLoop final : public EventLoop {
  public:
    explicit Win32EventLoop(FrameWindow& frame) : frame_(frame) {}

    TipSink& Tips() { return frame_.Tips(); }
    void Connect(FrameEvents* events) override { frame_.Connect(events); }
    // GetMessageW until WM_QUIT; its wParam is the status.
    int Run() override;

  private:
    FrameWindow& frame_;
};

}  // namespace murello::win32
