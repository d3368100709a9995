#pragma once
// A private session for one test process: temporary home and XDG folders, its own D-Bus session bus and,
// on request, its own X server. Everything started here is stopped here, by PID.
#include <string>

namespace murello::linuxdesktop::test {

class Session {
  public:
    static Session& Get();
    const std::string& Root() const { return root_; }
    // Starts Xvfb -noreset (once) and points DISPLAY at it; returns the display name.
    std::string StartX(int width = 320, int height = 240);
    // Ends the X server, so that a later StartX begins a new server lifetime.
    void StopX();
    void Start();
    void Stop();

  private:
    std::string root_;
    int busPid_ = -1;
    int xPid_ = -1;
    std::string display_;
};

}  // namespace murello::linuxdesktop::test
