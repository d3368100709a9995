#pragma once
// Control of the running program from outside it (the command line, scripts, panels): the program
// offers a ControlTarget through the platform's ControlServer; a second process reaches it through a
// ControlClient. Linux: an interface on the session bus; Windows: messages to the hidden window.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace murello {

struct ControlStatus {
    std::string picture;  // the source of the picture on show; empty before the first one
    std::string folder;   // StartPath
    bool paused = false;
    std::uint32_t secondsToNext = 0;  // of the interval; stands still while paused
    bool shuffle = false;
    bool allPictureTypes = false;
    bool perMonitor = false;  // "A picture per monitor"
    bool matchOrientation = false;
    // With a picture per monitor: the source on show on each monitor, in the monitors' order (those whose
    // picture could not be shown left out); empty otherwise.
    std::vector<std::string> monitorPictures;
    std::string problem;      // why nothing changes ("no pictures in FOLDER"); empty: none
    std::uint32_t order = 0;  // OrderCode
    bool favourite = false;   // the picture on show
    bool favouritesOnly = false;
    std::uint32_t historyLength = 0;  // changes remembered for Previous
    std::uint32_t historyBack = 0;    // how far Previous went back; 0: the latest is on show

    bool operator==(const ControlStatus&) const = default;
};

// The running program's side, called on the user-interface thread.
class ControlTarget {
  public:
    virtual ~ControlTarget() = default;
    // A change now, also while paused. False when the folder had no picture to show.
    virtual bool Next() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual ControlStatus Status() = 0;
    // The dialogs as the tray menu opens them (nothing more while one is open). Modal: a server calls
    // these from its event loop once the caller has had its answer, so that no caller waits for the user.
    virtual void OpenProperties() = 0;
    virtual void OpenAbout() = 0;
    // The program was started again: with no tray icon to be seen, Properties opens (a launcher's click
    // then does what the user meant); with one, nothing. Deferred as the dialogs are.
    virtual void SecondStart() = 0;
    // One change back; false when there is none further back to show.
    virtual bool Previous() = 0;
    // The picture on show leaves the rotation for good, and the next comes at once. False when no
    // picture is on show or it could not be kept out.
    virtual bool NeverAgain() = 0;
    // Marks the picture on show as a favourite or not; false when none is on show or it could not be
    // kept.
    virtual bool SetFavourite(bool favourite) = 0;
};

// Called on the user-interface thread: Publish before the message loop runs, Withdraw after it, the
// announcements from the loop's handlers. It calls its target on that thread too.
class ControlServer {
  public:
    virtual ~ControlServer() = default;
    // Offers target until Withdraw. False when it cannot (no bus, the name held by another program):
    // the program runs on without outside control.
    [[nodiscard]] virtual bool Publish(ControlTarget& target) = 0;
    virtual void Withdraw() = 0;
    // A new picture is on show, or the state seen through Status changed.
    virtual void PictureChanged(const ControlStatus& status) = 0;
    virtual void StatusChanged(const ControlStatus& status) = 0;
};

enum class Reach {
    Answered,
    NoInstance,  // nobody offers the interface
    NoAnswer,    // the call timed out
    Failed,      // no bus, or an answer that is not ours
};

// The other process's side, used by its one thread (the command line's). Each call waits at most timeout.
class ControlClient {
  public:
    virtual ~ControlClient() = default;
    virtual Reach Next(std::chrono::milliseconds timeout, bool& shown) = 0;
    virtual Reach Pause(std::chrono::milliseconds timeout) = 0;
    virtual Reach Resume(std::chrono::milliseconds timeout) = 0;
    virtual Reach Status(std::chrono::milliseconds timeout, ControlStatus& status) = 0;
    virtual Reach Properties(std::chrono::milliseconds timeout) = 0;
    virtual Reach About(std::chrono::milliseconds timeout) = 0;
    virtual Reach SecondStart(std::chrono::milliseconds timeout) = 0;
    // done: the target's answer (see ControlTarget).
    virtual Reach Previous(std::chrono::milliseconds timeout, bool& done) = 0;
    virtual Reach NeverAgain(std::chrono::milliseconds timeout, bool& done) = 0;
    virtual Reach SetFavourite(std::chrono::milliseconds timeout, bool favourite, bool& done) = 0;
    // What went wrong, for the one line the user sees (the bus's own message).
    virtual std::string LastError() const = 0;
};

}  // namespace murello
