// The control through WM_COPYDATA: a client and a frame window with the server, each on a thread of its
// own as two processes would be; the status text both ways; a window that is not ours and one that
// does not answer. Needs a window driver: the tests' Wine prefix uses the null one.
#include "platform/win32/ui/CopyDataControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/win32/ui/FrameWindow.h"

namespace murello::win32 {
namespace {

// One ControlStatus goes through StatusText and ParseStatusText in three shapes: full, with a list
// of monitor pictures, and as the shorter older text. The same back object receives each parse, so
// every comparison also shows that nothing of the parse before stays: the two monitor pictures
// read second must be gone after the older text is read third.
TEST(CopyDataStatus, TextBothWaysAndRefusals) {
    // The picture's name is split into two literals because a hex escape takes in every hex digit
    // after it: written as one, \x9F followed by e would be read as a single, longer escape. The
    // seconds are the largest 32-bit unsigned value, so the text has to carry the full range.
    const ControlStatus status{
        "C:\\Bilder\\Gr\xC3\xBC\xC3\x9F"
        "e.jpg",
        "C:\\Bilder",
        true,
        4294967295u,
        false,
        true,
        true,
        false,
        {},
        "no pictures in C:\\Bilder",
        2,
        true,
        true,
        100,
        99};
    ControlStatus back;
    ASSERT_TRUE(ParseStatusText(StatusText(status), back));
    EXPECT_EQ(back, status);
    ControlStatus perMonitor = status;
    perMonitor.monitorPictures = {"C:\\Bilder\\a.jpg", "C:\\Bilder\\b.jpg"};
    ASSERT_TRUE(ParseStatusText(StatusText(perMonitor), back));
    EXPECT_EQ(back, perMonitor);
    // The six lines of a program from before the monitor options: both off, and the history's too.
    ControlStatus older = status;
    older.perMonitor = false;
    older.problem.clear();
    older.order = 0;
    older.favourite = older.favouritesOnly = false;
    older.historyLength = older.historyBack = 0;
    ASSERT_TRUE(
        ParseStatusText("C:\\Bilder\\Gr\xC3\xBC\xC3\x9F"
                        "e.jpg\nC:\\Bilder\n1\n4294967295\n0\n1",
                        back));
    EXPECT_EQ(back, older);
    // Refusal is strict about form as well as values. Seven lines fall between the six of the
    // older text and the eight of a longer one; 99999999999 does not fit 32 bits; a flag of 2,
    // "yes" or "on" is not 0 or 1. The closing line of numbers fails with four instead of five,
    // and the last case fails for its trailing line break alone.
    for (const char* bad :
         {"", "a\nb\n1\n5\n0\n1\n0", "a\nb\n1\n5\n0\n1\n0\n1\n\n", "a\nb\nyes\n5\n0\n1\n0\n0",
          "a\nb\n1\n-5\n0\n1\n0\n0", "a\nb\n1\n\n0\n1\n0\n0", "a\nb\n1\n99999999999\n0\n1\n0\n0",
          "a\nb\n1\n5\n0\n1\non\n0", "a\nb\n1\n5\n0\n1\n0\n2", "a\nb\n1\n5\n0\n1\n0\n0\n\n1 2 0 3 1",
          "a\nb\n1\n5\n0\n1\n0\n0\n\nx 1 0 3 1", "a\nb\n1\n5\n0\n1\n0\n0\n\n1 1 0 3",
          "a\nb\n1\n5\n0\n1\n0\n0\n\n1 1 0 3 1\n"}) {
        EXPECT_FALSE(ParseStatusText(bad, back)) << bad;
    }
}

// The server's thread calls the overrides while the test's thread reads the results and sets the
// answers, hence the atomics. The shown flag is the answer of Next, Previous, NeverAgain and
// SetFavourite alike; the counters rise whatever the answer is.
class FakeTarget : public ControlTarget {
  public:
    bool Next() override {
        ++nexts;
        return shown;
    }
    void Pause() override { paused = true; }
    void Resume() override { paused = false; }
    // Only paused and favourite follow earlier commands; the other values are fixed, so a test can
    // compare the whole status. Order and favourite lie beyond the ten values in the braces and
    // are set by name.
    ControlStatus Status() override {
        ControlStatus status{"C:\\p\\a.jpg", "C:\\p", paused.load(), 42, true,
                             false,          false,   false,         {}, "no pictures in C:\\q"};
        status.order = 1;
        status.favourite = favourite.load();
        return status;
    }
    bool Previous() override {
        ++previous;
        return shown;
    }
    bool NeverAgain() override {
        ++neverAgain;
        return shown;
    }
    bool SetFavourite(bool on) override {
        favourite = on;
        return shown;
    }
    // A dialog stays open until the test lets it go: the caller must have had its answer by then.
    void OpenProperties() override { Dialog("Properties"); }
    void OpenAbout() override { Dialog("About"); }
    void SecondStart() override { Dialog("SecondStart"); }
    // Each dialog takes its 1-based place in opened and blocks until released reaches it: the
    // second waits for released >= 2. The wait gives up the mutex, so the test can look at opened
    // meanwhile. The server's message loop stands still until then, and so would the join in
    // ~ServerThread.
    void Dialog(const std::string& name) {
        std::unique_lock lock(mutex);
        opened.push_back(name);
        const std::size_t mine = opened.size();
        changed.notify_all();
        changed.wait(lock, [this, mine] { return released >= mine; });
    }
    // Guards opened and released. The one condition variable serves both directions: a dialog has
    // opened, and a dialog may close.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> opened;
    std::size_t released = 0;  // dialogs let go so far
    std::atomic<int> nexts{0};
    std::atomic<int> previous{0};
    std::atomic<int> neverAgain{0};
    std::atomic<bool> favourite{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> shown{true};
};

// The frame and its server on a thread of their own, pumping until told to stop; stalls on request.
class ServerThread {
  public:
    // The window is made on the new thread because Windows delivers a window's messages to the
    // thread that created it. The handle is handed over only after Publish, so no client can send
    // before the target is in place. With serve false the server exists but has no target.
    explicit ServerThread(bool serve = true) {
        std::promise<HWND> ready;
        auto handle = ready.get_future();
        thread_ = std::thread([this, serve, &ready] {
            FrameWindow frame(GetModuleHandleW(nullptr));
            CopyDataServer server(frame);
            if (serve) {
                server.Publish(target);
            }
            ready.set_value(frame.Handle());
            MSG message{};
            while (!stop_) {
                // While stalled the thread fetches no messages, so a message sent from another
                // thread stays undelivered and its sender waits. The stop flag is still looked at
                // every 50 ms.
                if (stall_) {
                    Sleep(50);
                    continue;
                }
                // A message sent from another thread, as WM_COPYDATA is, is handled inside
                // PeekMessageW itself; only posted messages come back to be dispatched.
                while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                    DispatchMessageW(&message);
                }
                // The 20 ms limit lets the loop notice the stop and stall flags when no message
                // arrives.
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            }
        });
        window = handle.get();
    }
    ~ServerThread() {
        // The flag must be set before the join, or the loop would never end. Joining here also
        // keeps target and the flags alive for as long as the thread uses them.
        stop_ = true;
        thread_.join();
    }
    void Stall(bool stall) { stall_ = stall; }

    FakeTarget target;
    HWND window = nullptr;

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> stall_{false};
    std::thread thread_;
};

constexpr std::chrono::milliseconds kWait{2000};

TEST(CopyData, CommandsAndTheStatusReachTheProgram) {
    ServerThread server;
    ASSERT_NE(server.window, nullptr) << "no window driver in this Wine prefix";
    CopyDataClient client(server.window);
    bool shown = false;
    EXPECT_EQ(client.Next(kWait, shown), Reach::Answered);
    EXPECT_TRUE(shown);
    server.target.shown = false;
    EXPECT_EQ(client.Next(kWait, shown), Reach::Answered);
    EXPECT_FALSE(shown);  // nothing to show in the folder
    EXPECT_EQ(server.target.nexts, 2);
    EXPECT_EQ(client.Pause(kWait), Reach::Answered);
    EXPECT_TRUE(server.target.paused);
    ControlStatus status;
    ASSERT_EQ(client.Status(kWait, status), Reach::Answered) << client.LastError();
    // The outer parentheses keep the commas within the braces from splitting the macro's
    // arguments. Paused is expected true because of the Pause just before.
    EXPECT_EQ(status, ([] {
                  ControlStatus expected{"C:\\p\\a.jpg", "C:\\p", true,  42, true,
                                         false,          false,   false, {}, "no pictures in C:\\q"};
                  expected.order = 1;
                  return expected;
              }()));
    EXPECT_EQ(client.Resume(kWait), Reach::Answered);
    EXPECT_FALSE(server.target.paused);
}

TEST(CopyData, HistoryAndMarksReachTheProgramWithTheirAnswers) {
    ServerThread server;
    ASSERT_NE(server.window, nullptr);
    CopyDataClient client(server.window);
    for (const bool answer : {true, false}) {
        server.target.shown = answer;
        // Preset to the opposite of the expected answer, so that a call which leaves it untouched
        // fails the comparison.
        bool done = !answer;
        EXPECT_EQ(client.Previous(kWait, done), Reach::Answered);
        EXPECT_EQ(done, answer);
        done = !answer;
        EXPECT_EQ(client.NeverAgain(kWait, done), Reach::Answered);
        EXPECT_EQ(done, answer);
        done = !answer;
        EXPECT_EQ(client.SetFavourite(kWait, answer, done), Reach::Answered);
        EXPECT_EQ(done, answer);
        EXPECT_EQ(server.target.favourite, answer);
        ControlStatus status;
        ASSERT_EQ(client.Status(kWait, status), Reach::Answered);
        EXPECT_EQ(status.favourite, answer);
        EXPECT_EQ(status.order, 1u);
    }
    EXPECT_EQ(server.target.previous, 2);
    EXPECT_EQ(server.target.neverAgain, 2);
}

// The dialogs are modal: the caller is answered first, and the dialog opens from the frame's loop.
TEST(CopyData, DialogsOpenAfterTheCallerHasItsAnswer) {
    ServerThread server;
    ASSERT_NE(server.window, nullptr);
    CopyDataClient client(server.window);
    FakeTarget& target = server.target;
    std::size_t count = 0;
    for (const auto& [command, name] :
         {std::pair{&CopyDataClient::Properties, "Properties"}, std::pair{&CopyDataClient::About, "About"},
          std::pair{&CopyDataClient::SecondStart, "SecondStart"}}) {
        // The dialog cannot close before released is raised further down, so an answer within
        // kWait shows that the call did not wait for it.
        EXPECT_EQ((client.*command)(kWait), Reach::Answered) << name << ": " << client.LastError();
        ++count;
        std::unique_lock lock(target.mutex);
        ASSERT_TRUE(target.changed.wait_for(lock, std::chrono::seconds(10), [&] {
            return target.opened.size() == count;
        })) << name;
        EXPECT_EQ(target.opened.back(), name);
        // Raised under the mutex that the dialog's wait uses, so the wake-up cannot be missed. It
        // frees the server's loop for the next command.
        target.released = count;
        target.changed.notify_all();
    }
}

TEST(CopyData, AWindowThatIsNotOursOrDoesNotAnswer) {
    // The frame without the server: every command gives FALSE, as any other window would.
    {
        ServerThread foreign(false);
        ASSERT_NE(foreign.window, nullptr);
        CopyDataClient client(foreign.window);
        EXPECT_EQ(client.Pause(kWait), Reach::Failed);
        EXPECT_NE(client.LastError().find("not as Murello"), std::string::npos);
        EXPECT_EQ(foreign.target.nexts, 0);
    }
    ServerThread server;
    server.Stall(true);
    CopyDataClient client(server.window);
    const auto start = std::chrono::steady_clock::now();
    ControlStatus status;
    // The stall ends only after this call, so returning at all shows that the client's own 300 ms
    // limit ended the wait; the three seconds leave room for a slow machine.
    EXPECT_EQ(client.Status(std::chrono::milliseconds(300), status), Reach::NoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    server.Stall(false);
}

}  // namespace
}  // namespace murello::win32
