// The command line's decisions (arguments, messages, exit statuses) over a fake of the running program,
// and the composition as the target that the platform's server offers.
#include <gtest/gtest.h>

#include <sstream>

#include "app/CommandLine.h"
#include "app/Composition.h"
#include "tests/app/FakeInstance.h"
#include "tests/shell/FakeShellPorts.h"

namespace murello {
namespace {

using testing::ShellRig;

// Each row gives the arguments, the action expected and whether an error text must come with it. A
// refused command line also yields Run, so the action alone does not tell a plain start from a
// mistake: {} and {"--nxt"} both give Run, but only the second has an error.
TEST(CommandLine, ParsesOneCommandAndRefusesTheRest) {
    const struct {
        std::vector<std::string> args;
        CommandAction action;
        bool error;
    } cases[] = {
        {{}, CommandAction::Run, false},
        {{"--next"}, CommandAction::Next, false},
        {{"--pause"}, CommandAction::Pause, false},
        {{"--resume"}, CommandAction::Resume, false},
        {{"--status"}, CommandAction::Status, false},
        {{"--properties"}, CommandAction::Properties, false},
        {{"--about"}, CommandAction::About, false},
        {{"--about", "--properties"}, CommandAction::Run, true},
        {{"--help"}, CommandAction::Help, false},
        {{"--version"}, CommandAction::Version, false},
        {{"--previous"}, CommandAction::Previous, false},
        {{"--never-again"}, CommandAction::NeverAgain, false},
        {{"--favourite"}, CommandAction::Favourite, false},
        {{"--favorite"}, CommandAction::Run, true},
        {{"--previous", "--next"}, CommandAction::Run, true},
        {{"--pause", "--pause"}, CommandAction::Pause, false},  // repeated: once
        {{"--pause", "--resume"}, CommandAction::Run, true},    // mixed
        {{"--next", "--status", "--next"}, CommandAction::Run, true},
        {{"--nxt"}, CommandAction::Run, true},
        {{"-n"}, CommandAction::Run, true},
        {{""}, CommandAction::Run, true},
        {{"--next=1"}, CommandAction::Run, true},
        {{"--NEXT"}, CommandAction::Run, true},
        {{"/pics"}, CommandAction::Run, true},
    };
    for (const auto& c : cases) {
        const Invocation invocation = ParseCommandLine(c.args);
        // The rows have no names, so the printed arguments identify the one that failed.
        EXPECT_EQ(invocation.action, c.action) << ::testing::PrintToString(c.args);
        EXPECT_EQ(!invocation.error.empty(), c.error) << ::testing::PrintToString(c.args);
    }
    // What was typed is shown back, without the terminal's control characters.
    EXPECT_EQ(ParseCommandLine({"--x\x1b[2J"}).error, "unknown argument '--x?[2J'");
}

// The running program as the client reaches it, or does not.
class FakeClient : public ControlClient {
  public:
    // The one method that logs its timeout, which lets a test pin the 2000 ms passed by the
    // command line. As in the other methods with an out parameter, the value is filled in whatever
    // reach says.
    Reach Next(std::chrono::milliseconds timeout, bool& shownOut) override {
        calls.push_back("Next " + std::to_string(timeout.count()));
        shownOut = shown;
        return reach;
    }
    Reach Pause(std::chrono::milliseconds) override { return Call("Pause"); }
    Reach Resume(std::chrono::milliseconds) override { return Call("Resume"); }
    Reach Status(std::chrono::milliseconds, ControlStatus& out) override {
        calls.push_back("Status");
        out = status;
        return reach;
    }
    Reach Previous(std::chrono::milliseconds, bool& doneOut) override {
        calls.push_back("Previous");
        doneOut = done;
        return reach;
    }
    Reach NeverAgain(std::chrono::milliseconds, bool& doneOut) override {
        calls.push_back("NeverAgain");
        doneOut = done;
        return reach;
    }
    // The flag is logged as 1 or 0, so a test can see that --favourite marks the picture and does
    // not unmark it.
    Reach SetFavourite(std::chrono::milliseconds, bool favourite, bool& doneOut) override {
        calls.push_back(std::string("SetFavourite ") + (favourite ? "1" : "0"));
        doneOut = done;
        return reach;
    }
    Reach Properties(std::chrono::milliseconds) override { return Call("Properties"); }
    Reach About(std::chrono::milliseconds) override { return Call("About"); }
    Reach SecondStart(std::chrono::milliseconds) override { return Call("SecondStart"); }
    // The rows with Reach::Failed look for this text in the error output, which proves that the
    // client's own reason is passed on to the user.
    std::string LastError() const override { return "the bus said no"; }
    // Not part of the interface: it serves the methods that have no out value, logging the name
    // and returning the reach the test has set.
    Reach Call(const std::string& name) {
        calls.push_back(name);
        return reach;
    }

    // The defaults describe a running program that carries out what it is asked, so a test changes
    // only the field it is about.
    Reach reach = Reach::Answered;
    bool shown = true;
    bool done = true;
    // The first ten values are given by position and must follow the order of the fields in
    // ControlStatus; the rest are set by name. They can be recognised in the printed status: 42
    // becomes "seconds to next change: 42", order 1 becomes "by name", and 12 with 3 becomes "12
    // changes, 3 back".
    ControlStatus status = [] {
        ControlStatus s{"/pics/a.jpg", "/pics", true, 42, false, true, true, false, {}, ""};
        s.order = 1;
        s.favourite = true;
        s.historyLength = 12;
        s.historyBack = 3;
        return s;
    }();
    std::vector<std::string> calls;
};

// The two streams are kept apart so that a test can tell where a message went as well as what it
// said.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Parses and runs in one go, so a wrong argument shows as an exit status and a message. The name
// "murello" passed here is the one that comes back in "Usage: murello" and at the start of the
// messages.
Outcome RunCommand(const std::vector<std::string>& args, FakeClient& client) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunControlCommand(ParseCommandLine(args), "murello", client, out, err);
    return {status, out.str(), err.str()};
}

// Pins the exit statuses: 0 for a command that was answered and for help and version, 1 when no
// program runs or the call failed, 2 for wrong arguments, 3 when no answer came in time.
TEST(CommandLine, ExitStatusesAndMessages) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Help and version are paired with NoInstance to show that they succeed with no program
        // running. The wrong arguments are paired with Answered, so their status 2 cannot stem
        // from the client.
        Reach reach;
        int status;
        const char* outHas;
        const char* errHas;
    } cases[] = {
        {"next", {"--next"}, Reach::Answered, 0, "", ""},
        {"pause", {"--pause"}, Reach::Answered, 0, "", ""},
        {"previous", {"--previous"}, Reach::Answered, 0, "", ""},
        {"never again", {"--never-again"}, Reach::Answered, 0, "", ""},
        {"favourite", {"--favourite"}, Reach::Answered, 0, "", ""},
        {"previous, no program", {"--previous"}, Reach::NoInstance, 1, "", "not running"},
        {"never again, no answer", {"--never-again"}, Reach::NoAnswer, 3, "", "did not answer"},
        {"favourite, not ours", {"--favourite"}, Reach::Failed, 1, "", "the bus said no"},
        {"properties", {"--properties"}, Reach::Answered, 0, "", ""},
        {"about", {"--about"}, Reach::Answered, 0, "", ""},
        {"properties, no program", {"--properties"}, Reach::NoInstance, 1, "", "Murello is not running"},
        {"about, no answer", {"--about"}, Reach::NoAnswer, 3, "", "did not answer within 2 seconds"},
        {"properties, not ours", {"--properties"}, Reach::Failed, 1, "", "the bus said no"},
        {"no program", {"--next"}, Reach::NoInstance, 1, "", "Murello is not running"},
        {"no answer", {"--pause"}, Reach::NoAnswer, 3, "", "did not answer within 2 seconds"},
        {"not ours", {"--resume"}, Reach::Failed, 1, "", "the bus said no"},
        {"status, no program", {"--status"}, Reach::NoInstance, 1, "", "not running"},
        {"unknown", {"--bogus"}, Reach::Answered, 2, "", "Usage: murello"},
        {"mixed", {"--pause", "--next"}, Reach::Answered, 2, "", "one command at a time"},
        {"help", {"--help"}, Reach::NoInstance, 0, "--properties", ""},
        {"version", {"--version"}, Reach::NoInstance, 0, "Murello 1.400", ""},
    };
    for (const auto& c : cases) {
        // A new client for each row keeps the reach and the calls of one row out of the next.
        FakeClient client;
        client.reach = c.reach;
        const Outcome o = RunCommand(c.args, client);
        EXPECT_EQ(o.status, c.status) << c.name;
        EXPECT_NE(o.out.find(c.outHas), std::string::npos) << c.name << ": " << o.out;
        EXPECT_NE(o.err.find(c.errHas), std::string::npos) << c.name << ": " << o.err;
        // Searching for an empty text succeeds at position 0 in whatever was printed, so the
        // checks above prove nothing for such a row. An empty expectation therefore means that the
        // stream must be empty, and that needs its own comparison.
        if (*c.outHas == '\0') {
            EXPECT_EQ(o.out, "") << c.name;
        }
        if (*c.errHas == '\0') {
            EXPECT_EQ(o.err, "") << c.name;
        }
    }
    // Help, version and wrong arguments never reach for the program.
    FakeClient untouched;
    // One client serves all three commands, so a call made by one of them is enough to fail the
    // check at the end.
    RunCommand({"--help"}, untouched);
    RunCommand({"--version"}, untouched);
    RunCommand({"--x"}, untouched);
    EXPECT_TRUE(untouched.calls.empty());
}

// An empty folder is an answer and not a failure, hence status 0. The reply to Next says only that
// nothing was shown, so a Status call has to follow to learn the folder named in the message.
TEST(CommandLine, NextOnAnEmptyFolderSaysSoAndSucceeds) {
    FakeClient client;
    client.shown = false;
    const Outcome o = RunCommand({"--next"}, client);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "murello: no picture to show in /pics\n");
    EXPECT_EQ(client.calls, (std::vector<std::string>{"Next 2000", "Status"}));
}

// Here the program is reached but reports that it did nothing. That still counts as success, and
// the user gets an explanation on the normal output.
TEST(CommandLine, CommandsTheProgramRefusesSaySoAndSucceed) {
    const struct {
        std::vector<std::string> args;
        const char* call;
        const char* out;
    } cases[] = {
        {{"--previous"}, "Previous", "murello: no earlier picture to show\n"},
        {{"--never-again"}, "NeverAgain", "murello: no picture on show to leave out"},
        {{"--favourite"}, "SetFavourite 1", "murello: no picture on show to mark"},
    };
    for (const auto& c : cases) {
        FakeClient client;
        client.done = false;
        const Outcome o = RunCommand(c.args, client);
        EXPECT_EQ(o.status, 0) << c.call;
        // A search backwards from position 0 can match only at the start, so this tests for a
        // prefix. The last two texts stop before the end of their line and leave the remaining
        // words open.
        EXPECT_EQ(o.out.rfind(c.out, 0), 0u) << o.out;
        // Exactly one call: unlike --next, a refusal here needs no Status call for its message.
        EXPECT_EQ(client.calls, std::vector<std::string>{c.call});
    }
}

TEST(CommandLine, StatusPrintsOneValuePerLine) {
    FakeClient client;
    const Outcome o = RunCommand({"--status"}, client);
    EXPECT_EQ(o.status, 0);
    // The whole text is compared, so a line added, renamed or moved fails here. The monitor list
    // and the problem are empty at this point and must print no line at all.
    EXPECT_EQ(o.out,
              "picture: /pics/a.jpg\nfolder: /pics\npaused: yes\nseconds to next change: 42\nshuffle: off\n"
              "all picture types: on\na picture per monitor: on\nmatch orientation: off\norder: by name\n"
              "favourite: yes\nfavourites only: off\nhistory: 12 changes, 3 back\n");

    // With a picture per monitor, each monitor's after the others.
    client.status.monitorPictures = {"/pics/a.jpg", "/pics/b.jpg"};
    // Monitors are numbered from 1 in the output, so the element at index 0 is printed as monitor
    // 1.
    EXPECT_TRUE(RunCommand({"--status"}, client)
                    .out.ends_with("history: 12 changes, 3 back\npicture on monitor 1: /pics/a.jpg\n"
                                   "picture on monitor 2: /pics/b.jpg\n"));
    // A folder with nothing to show: one more line, the last, says so.
    client.status.problem = "no pictures in /pics";
    // The monitor pictures set above are still in place, which also pins that the problem comes
    // after them.
    EXPECT_TRUE(RunCommand({"--status"}, client)
                    .out.ends_with("picture on monitor 2: /pics/b.jpg\nproblem: no pictures in /pics\n"));
}

// Records what the composition tells the platform's server.
class FakeServer : public ControlServer {
  public:
    // The target is kept even when the answer is false, so the test can drive the frame through it
    // in both of its rounds.
    bool Publish(ControlTarget& t) override {
        target = &t;
        calls.push_back("Publish");
        return publishes;
    }
    void Withdraw() override {
        calls.push_back("Withdraw");
        // Forgets the target, which belongs to the composition, so that it is not used after the
        // withdrawal.
        target = nullptr;
    }
    void PictureChanged(const ControlStatus& s) override { calls.push_back("PictureChanged " + s.picture); }
    // Logs just the paused flag, which is enough to tell a pause from a resume in the expected
    // list.
    void StatusChanged(const ControlStatus& s) override {
        calls.push_back(std::string("StatusChanged paused=") + (s.paused ? "1" : "0"));
    }
    ControlTarget* target = nullptr;
    bool publishes = true;
    std::vector<std::string> calls;
};

// The composition takes an image library among its ports, but the test below gives it no worker to
// prepare pictures, so fixed answers are enough.
class NoImages : public ImageLibrary {
  public:
    ImageObject InitImageObject(const char*, void*, int, int) override { return nullptr; }
    int ChangeImageFormat(ImageObject, int) override { return 1; }
    int GetWidth(ImageObject) override { return 0; }
    int GetHeight(ImageObject) override { return 0; }
    int Stretch(ImageObject, int, int) override { return 1; }
    int Crop(ImageObject, int, int, int, int) override { return 1; }
    int Save(ImageObject, const char*, int) override { return 1; }
    void DeleteImageObject(ImageObject) override {}
};

// Run plays the script once and returns, so what the script does happens while the loop counts as
// running.
class ScriptLoop : public EventLoop {
  public:
    void Connect(FrameEvents* target) override { events = target; }
    int Run() override {
        if (script) {
            // The target is used without a check, so Connect must have supplied one before Run.
            script(*events);
        }
        return 0;
    }
    std::function<void(FrameEvents&)> script;
    FrameEvents* events = nullptr;
};

// Drives the frame from both sides, through the server's target and through the platform's events,
// and compares all that the server was told. Publish must come before the script and Withdraw
// after it. In between, a real change is reported once, while a repeated pause or a tick of the
// timer is not.
TEST(CompositionControl, TheServerOffersTheFrameWhileTheLoopRuns) {
    for (const bool publishes : {true, false}) {
        ShellRig rig;
        testing::FakeInstance instance;
        NoImages images;
        ScriptLoop loop;
        FakeServer server;
        server.publishes = publishes;  // a name held by another program changes nothing here
        Composition composition(PlatformPorts{instance, rig.hive, rig.ui, rig.tray, rig.desktop, rig.autoRun,
                                              rig.paths, rig.links, rig.threads, rig.tips, images, loop},
                                [](WorkerPorts) { return std::unique_ptr<WorkerControl>(); });
        // Comes before Run because the script needs the server's target from its first line.
        composition.Serve(&server);
        loop.script = [&](FrameEvents& events) {
            // A failure here leaves only the script: Run still returns and the checks after it are
            // still made.
            ASSERT_NE(server.target, nullptr);
            ControlTarget& target = *server.target;
            EXPECT_EQ(target.Status().folder, "/home/me/Pictures");
            target.Pause();
            target.Pause();  // a second pause: no news
            EXPECT_TRUE(target.Status().paused);
            // The pause came through the server, yet the tray's menu must show its check mark too.
            EXPECT_EQ(rig.tray.checks.at(res::ID_PAUSE), true);
            // The event outlives a round, so a signal left from before is cleared; otherwise the
            // Poll below could succeed without Next having done anything.
            TickEvent().Reset();
            // The program is still paused here, so this also shows that a pause does not block an
            // explicit request for the next picture.
            EXPECT_TRUE(target.Next());
            EXPECT_TRUE(TickEvent().Poll());
            // The worker's tip after a picture: the picture is news.
            const_cast<SharedSettings&>(composition.App().MainWnd()->Shared()).SetShownPicture("/p/a.jpg");
            events.OnTrayTip("Wallpaper - a.jpg");
            events.OnCommand(res::ID_PAUSE);  // from the tray
            events.OnTimer(IDT_INTERVAL);     // the seconds alone are no news
            // Together with the tray's command above this gives a single paused=0 in the expected
            // list: one of the two ends the pause, and the other changes nothing and is no news.
            target.Resume();
        };
        composition.Run();
        // The same list is expected in both rounds, so Withdraw is called even when Publish
        // returned false.
        EXPECT_EQ(server.calls,
                  (std::vector<std::string>{"Publish", "StatusChanged paused=1", "PictureChanged /p/a.jpg",
                                            "StatusChanged paused=0", "Withdraw"}))
            << publishes;
        // The pause is kept in the profile as well, and after the resume the stored value must be
        // back at 0.
        EXPECT_EQ(rig.hive.GetDword("Software\\Murello\\murello\\Options", "Paused"), 0u);
    }
}

}  // namespace
}  // namespace murello
